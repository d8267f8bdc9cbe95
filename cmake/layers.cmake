# The program is built as one library per folder of src/, a layer.  A layer
# sees only its own folder and the folders of the layers it is given (and
# theirs): its include path is a directory of links to exactly those
# folders, so an include that runs up or sideways fails to compile.
#
#   kvr_layer(NAME [DEPS layer...] [EXCLUDE file...])
#
# globs src/NAME/*.cpp (a folder with no files yet is a valid, empty layer)
# and compiles every header of the folder on its own, so a header that
# reaches too far is caught in its own layer, not only where it is used.
set(KVR_LAYER_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/layer-include)

function(kvr_layer name)
  cmake_parse_arguments(L "" "" "DEPS;EXCLUDE" ${ARGN})
  set(sees ${name})
  foreach(dep IN LISTS L_DEPS)
    get_property(known GLOBAL PROPERTY KVR_LAYER_SEES_${dep} SET)
    if(NOT known)
      message(FATAL_ERROR "layer ${name}: layer ${dep} must be declared before it")
    endif()
    get_property(dep_sees GLOBAL PROPERTY KVR_LAYER_SEES_${dep})
    list(APPEND sees ${dep_sees})
  endforeach()
  list(REMOVE_DUPLICATES sees)
  set_property(GLOBAL PROPERTY KVR_LAYER_SEES_${name} ${sees})

  set(inc ${KVR_LAYER_INCLUDE_ROOT}/${name})
  file(REMOVE_RECURSE ${inc})
  file(MAKE_DIRECTORY ${inc})
  foreach(folder IN LISTS sees)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${inc}/${folder} SYMBOLIC)
  endforeach()
  set_property(GLOBAL PROPERTY KVR_LAYER_INCLUDE_${name} ${inc})

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  foreach(ex IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${name}/${ex})
  endforeach()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.hpp)
  set(header_tus)
  foreach(h IN LISTS headers)
    get_filename_component(stem ${h} NAME_WE)
    set(tu ${CMAKE_BINARY_DIR}/layer-headers/${name}/${stem}.cpp)
    file(CONFIGURE OUTPUT ${tu} CONTENT "#include \"${name}/${stem}.hpp\"\n")
    list(APPEND header_tus ${tu})
  endforeach()

  set(target kvr_${name})
  if(sources OR header_tus)
    add_library(${target} STATIC ${sources} ${header_tus})
    target_include_directories(${target} PRIVATE ${inc})
    foreach(dep IN LISTS L_DEPS)
      target_link_libraries(${target} PUBLIC kvr_${dep})
    endforeach()
  else()
    add_library(${target} INTERFACE)
    foreach(dep IN LISTS L_DEPS)
      target_link_libraries(${target} INTERFACE kvr_${dep})
    endforeach()
  endif()
  set_property(GLOBAL APPEND PROPERTY KVR_LAYERS ${name})
endfunction()

# A target that uses a layer's include path (programs, probes).
function(kvr_use_layer target name)
  get_property(inc GLOBAL PROPERTY KVR_LAYER_INCLUDE_${name})
  target_include_directories(${target} PRIVATE ${inc})
  target_link_libraries(${target} PRIVATE kvr_${name})
endfunction()
