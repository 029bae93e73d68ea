# How cmake/layers.cmake's table becomes targets and the check of every build.

# The checks' scripts, beside this file.
set(APPGEN_LAYER_TOOLS ${CMAKE_CURRENT_LIST_DIR})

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
  set(APPGEN_LAYER_${name}_PATHS ${LAYER_PATHS} PARENT_SCOPE)
  # The files the table names one by one, which their folders' layers leave
  # (gathered here first: a PARENT_SCOPE set leaves this scope's copy as it was).
  set(named ${APPGEN_LAYER_NAMED_FILES})
  foreach(path ${LAYER_PATHS})
    if(NOT path MATCHES "/$")
      list(APPEND named ${path})
    endif()
  endforeach()
  set(APPGEN_LAYER_NAMED_FILES ${named} PARENT_SCOPE)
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

# Into Out: the sources (.cpp) of layer Name as the table gives them: those of
# each of its folders, but the files the table names for a layer of their
# own, and each file it names.
function(appgen_layer_sources name out)
  set(sources)
  foreach(path ${APPGEN_LAYER_${name}_PATHS})
    if(path MATCHES "/$")
      file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${path}*.cpp)
      foreach(file ${found})
        file(RELATIVE_PATH module ${CMAKE_SOURCE_DIR} ${file})
        string(REGEX REPLACE "\\.cpp$" "" module ${module})
        if(NOT module IN_LIST APPGEN_LAYER_NAMED_FILES)
          list(APPEND sources ${file})
        endif()
      endforeach()
    elseif(EXISTS ${CMAKE_SOURCE_DIR}/${path}.cpp)
      list(APPEND sources ${CMAKE_SOURCE_DIR}/${path}.cpp)
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# The library appgen_NAME of layer Name, from its sources as the table gives
# them.
function(appgen_layer_target name)
  appgen_layer_sources(${name} sources)
  appgen_layer_library(${name} ${sources})
endfunction()

# After the table: the check of the includes, run before any layer compiles
# and again whenever a source file or the table changes, over every file
# under the top folders of the table's paths; and, once every layer's library
# is made, the check of their calls.
macro(appgen_layer_check)
  set(APPGEN_LAYER_RULES_FILE ${CMAKE_BINARY_DIR}/layers.txt)
  file(CONFIGURE OUTPUT ${APPGEN_LAYER_RULES_FILE} CONTENT "${APPGEN_LAYER_RULES}" @ONLY)
  set(APPGEN_LAYER_GLOBS)
  foreach(layer ${APPGEN_LAYERS})
    foreach(path ${APPGEN_LAYER_${layer}_PATHS})
      string(REGEX REPLACE "/.*$" "" top ${path})
      list(APPEND APPGEN_LAYER_GLOBS ${CMAKE_SOURCE_DIR}/${top}/*.h ${CMAKE_SOURCE_DIR}/${top}/*.cpp)
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES APPGEN_LAYER_GLOBS)
  file(GLOB_RECURSE APPGEN_LAYER_FILES CONFIGURE_DEPENDS ${APPGEN_LAYER_GLOBS})
  set(APPGEN_LAYER_CHECK ${APPGEN_LAYER_TOOLS}/check_layers.sh)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/layers.checked
    COMMAND sh ${APPGEN_LAYER_CHECK} ${APPGEN_LAYER_RULES_FILE} ${CMAKE_SOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers.checked
    DEPENDS ${APPGEN_LAYER_CHECK} ${APPGEN_LAYER_TOOLS}/layer_rules.awk ${APPGEN_LAYER_RULES_FILE}
            ${APPGEN_LAYER_FILES}
    COMMENT "Checking the includes against the layers"
    VERBATIM)
  add_custom_target(appgen_layer_check DEPENDS ${CMAKE_BINARY_DIR}/layers.checked)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL appgen_layer_calls_check)
endmacro()

# The check of the calls (cmake/check_layer_calls.sh): every layer library
# this build makes, read with nm once they are built, before any program
# links them. Each program that links a layer waits for it, so a layer that
# calls one it does not use stops the build with the two layers named, not
# at a stray undefined reference, or not at all where a program links both.
function(appgen_layer_calls_check)
  set(libraries)
  set(pairs)
  foreach(layer ${APPGEN_LAYERS})
    if(TARGET appgen_${layer})
      get_target_property(type appgen_${layer} TYPE)
    else()
      set(type NONE)
    endif()
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND libraries appgen_${layer})
      list(APPEND pairs "${layer}=$<TARGET_FILE:appgen_${layer}>")
    endif()
  endforeach()
  set(stamp ${CMAKE_BINARY_DIR}/layer_calls.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND sh ${APPGEN_LAYER_TOOLS}/check_layer_calls.sh ${APPGEN_LAYER_RULES_FILE} ${CMAKE_NM} ${pairs}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${APPGEN_LAYER_TOOLS}/check_layer_calls.sh ${APPGEN_LAYER_TOOLS}/layer_rules.awk
            ${APPGEN_LAYER_RULES_FILE} ${libraries}
    COMMENT "Checking the layers' calls"
    VERBATIM)
  add_custom_target(appgen_layer_calls ALL DEPENDS ${stamp})
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(linked ${target} LINK_LIBRARIES)
    if(type STREQUAL "EXECUTABLE" AND linked MATCHES "(^|;)appgen_")
      add_dependencies(${target} appgen_layer_calls)
    endif()
  endforeach()
endfunction()
