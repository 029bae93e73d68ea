# How cmake/layers.cmake's table becomes targets and the check of every build.

# appgen_layer(NAME PATHS path... [USES layer...]): declares a layer.
function(appgen_layer name)
  cmake_parse_arguments(LAYER "" "" "PATHS;USES" ${ARGN})
  foreach(used ${LAYER_USES})
    if(NOT used IN_LIST APPGEN_LAYERS)
      message(FATAL_ERROR "layer ${name} uses ${used}, which is not declared above it")
    endif()
  endforeach()
  set(APPGEN_LAYERS ${APPGEN_LAYERS} ${name} PARENT_SCOPE)
  set(APPGEN_LAYER_${name}_USES ${LAYER_USES} PARENT_SCOPE)
  list(JOIN LAYER_PATHS " " paths)
  list(JOIN LAYER_USES " " uses)
  string(APPEND APPGEN_LAYER_RULES "layer ${name} paths ${paths} uses ${uses}\n")
  set(APPGEN_LAYER_RULES "${APPGEN_LAYER_RULES}" PARENT_SCOPE)
endfunction()

# Makes Target take the libraries of the layers that layer Name uses, and wait
# for the check. A used layer this build leaves out (png without libpng) is
# stood in for by the layers it uses in turn, so Target still links every
# layer whose headers it may include, whichever optional layers are made.
function(appgen_layer_links name target)
  appgen_layer_used_libraries(${name} libraries)
  if(libraries)
    target_link_libraries(${target} PUBLIC ${libraries})
  endif()
  add_dependencies(${target} appgen_layer_check)
endfunction()

# Into Out: the libraries of the layers that layer Name uses, each left-out
# layer replaced by the libraries of those it uses.
function(appgen_layer_used_libraries name out)
  set(libraries)
  foreach(used ${APPGEN_LAYER_${name}_USES})
    if(TARGET appgen_${used})
      list(APPEND libraries appgen_${used})
    else()
      appgen_layer_used_libraries(${used} below)
      list(APPEND libraries ${below})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES libraries)
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# The library appgen_NAME of layer Name, from Sources.
function(appgen_layer_library name)
  add_library(appgen_${name} STATIC ${ARGN})
  target_include_directories(appgen_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  appgen_layer_links(${name} appgen_${name})
endfunction()

# The library appgen_NAME of layer Name from the sources of Folder (under the
# source tree), leaving out those that match the regular expression EXCLUDE.
function(appgen_layer_folder name folder)
  cmake_parse_arguments(LAYER "" "EXCLUDE" "" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(LAYER_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${LAYER_EXCLUDE}")
  endif()
  appgen_layer_library(${name} ${sources})
endfunction()

# After the table: the check, run before any layer compiles and again
# whenever a source file or the table changes.
macro(appgen_layer_check)
  set(APPGEN_LAYER_RULES_FILE ${CMAKE_BINARY_DIR}/layers.txt)
  file(CONFIGURE OUTPUT ${APPGEN_LAYER_RULES_FILE} CONTENT "${APPGEN_LAYER_RULES}" @ONLY)
  file(GLOB_RECURSE APPGEN_LAYER_FILES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/platform/*.h ${CMAKE_SOURCE_DIR}/platform/*.cpp
    ${CMAKE_SOURCE_DIR}/images/*.h ${CMAKE_SOURCE_DIR}/images/*.cpp
    ${CMAKE_SOURCE_DIR}/screen/*.h ${CMAKE_SOURCE_DIR}/screen/*.cpp
    ${CMAKE_SOURCE_DIR}/fields/*.h ${CMAKE_SOURCE_DIR}/fields/*.cpp
    ${CMAKE_SOURCE_DIR}/forms/*.h ${CMAKE_SOURCE_DIR}/forms/*.cpp
    ${CMAKE_SOURCE_DIR}/shell/*.h ${CMAKE_SOURCE_DIR}/shell/*.cpp)
  set(APPGEN_LAYER_CHECK ${CMAKE_SOURCE_DIR}/cmake/check_layers.sh)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/layers.checked
    COMMAND sh ${APPGEN_LAYER_CHECK} ${APPGEN_LAYER_RULES_FILE} ${CMAKE_SOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers.checked
    DEPENDS ${APPGEN_LAYER_CHECK} ${APPGEN_LAYER_RULES_FILE} ${APPGEN_LAYER_FILES}
    COMMENT "Checking the includes against the layers"
    VERBATIM)
  add_custom_target(appgen_layer_check DEPENDS ${CMAKE_BINARY_DIR}/layers.checked)
endmacro()
