# The program is built as one library per folder of src/, a layer.  A layer
# sees only its own folder and the folders of the layers it is given (and
# theirs): its include path is a directory of links to exactly those
# folders, so an include that runs up or sideways fails to compile.
#
#   kvr_layer(NAME [DEPS layer...] [EXCLUDE file...])
#
# globs src/NAME/ and its subfolders for .cpp files (a folder with no files
# yet is a valid, empty layer) and puts every header of them in the layer's
# header set, which CMake compiles on its own (VERIFY_INTERFACE_HEADER_SETS,
# built with the layer), so a header that reaches too far is caught in its
# own layer, not only where it is used.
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

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  foreach(ex IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${name}/${ex})
  endforeach()
  # The headers as the layer's include path shows them, so that compiling one
  # on its own sees only what the layer may see.
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src
       ${CMAKE_SOURCE_DIR}/src/${name}/*.hpp)
  list(TRANSFORM headers PREPEND ${inc}/)

  set(target kvr_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PRIVATE ${inc})
    foreach(dep IN LISTS L_DEPS)
      target_link_libraries(${target} PUBLIC kvr_${dep})
    endforeach()
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    foreach(dep IN LISTS L_DEPS)
      target_link_libraries(${target} INTERFACE kvr_${dep})
    endforeach()
    set(scope INTERFACE)
    # Nothing else of the layer says the language its headers are in.
    set_source_files_properties(${headers} PROPERTIES LANGUAGE CXX)
  endif()
  if(headers)
    target_sources(${target} ${scope} FILE_SET HEADERS BASE_DIRS ${inc} FILES ${headers})
    set_target_properties(${target} PROPERTIES VERIFY_INTERFACE_HEADER_SETS ON)
    # CMake leaves the check out of the default build; the layer brings it in.
    add_custom_target(${target}_headers ALL)
    add_dependencies(${target}_headers ${target}_verify_interface_header_sets)
  endif()
  set_property(GLOBAL APPEND PROPERTY KVR_LAYERS ${name})
endfunction()

# A target that uses a layer's include path (programs, probes).
function(kvr_use_layer target name)
  get_property(inc GLOBAL PROPERTY KVR_LAYER_INCLUDE_${name})
  target_include_directories(${target} PRIVATE ${inc})
  target_link_libraries(${target} PRIVATE kvr_${name})
endfunction()
