# What --version says the programs were built from: the git description of
# the source tree (or, without git, the source version) and the build type.
# Included, it makes build/version/built_from.hpp (KVR_VERSION_NOTES) at every build, rewritten
# only when it changes, for the programs that print it; run with -P, it writes
# the header.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND git -C "${SOURCE_DIR}" describe --tags --always --dirty
                  OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR described STREQUAL "")
    set(built_from "source ${VERSION}")
  else()
    set(built_from "git ${described}")
  endif()
  if(BUILD_TYPE STREQUAL "")
    set(BUILD_TYPE "default")
  endif()
  # The lines after the first of --version, as GNU tools print them.
  string(REPLACE "\"" "\\\"" built_from "${built_from}")
  file(WRITE "${OUT}.new"
       "// Made by cmake/version.cmake.\n"
       "#define KVR_VERSION_NOTES \\\n"
       "  \"Built from ${built_from}, ${BUILD_TYPE} build.\\n\" \\\n"
       "  \"Copyright (C) 2026 The KVR-350/S service software developers.\\n\" \\\n"
       "  \"License MIT <https://opensource.org/licenses/MIT>.\\n\" \\\n"
       "  \"This is free software: you are free to change and redistribute it.\\n\" \\\n"
       "  \"There is NO WARRANTY, to the extent permitted by law.\\n\"\n")
  file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUT}.new")
  return()
endif()

set(KVR_VERSION_DIR ${CMAKE_BINARY_DIR}/version)
add_custom_target(
  kvr_built_from
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
          -DBUILD_TYPE=${CMAKE_BUILD_TYPE} -DOUT=${KVR_VERSION_DIR}/built_from.hpp
          -P ${CMAKE_CURRENT_LIST_FILE}
  BYPRODUCTS ${KVR_VERSION_DIR}/built_from.hpp
  COMMENT "What the programs are built from"
  VERBATIM)
file(MAKE_DIRECTORY ${KVR_VERSION_DIR})
foreach(program kvr350 kvr350-radiosim)
  add_dependencies(${program} kvr_built_from)
  target_include_directories(${program} PRIVATE ${KVR_VERSION_DIR})
endforeach()
