# The web edition: one self-contained page, build-web/appgen.html, made by
# Debian's emscripten (make web). The program's layers are the same as for
# the terminal; only the host and the entry point differ. Both are compiled
# into the page itself (not a library) so that every function the page's
# script calls stays in it.
file(GLOB APPGEN_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/*.cpp)
add_executable(appgen_web ${APPGEN_WEB_SOURCES})
appgen_layer_links(web_host appgen_web)
appgen_layer_links(web_main appgen_web)
set_target_properties(appgen_web PROPERTIES OUTPUT_NAME appgen SUFFIX .html)

# Exceptions go through JavaScript: -fwasm-exceptions does not go with ASYNCIFY.
# (Every layer links the platform core's, and takes the option from it.)
target_compile_options(appgen_platform PUBLIC -fexceptions)
target_compile_options(appgen_images PRIVATE -fexceptions)
set(APPGEN_WEB_PAGE ${CMAKE_SOURCE_DIR}/platform/web/page.html)
# The page's script, a file per concern, joined in this order into the page.
# (SHELL: keeps the repeated --pre-js from being merged into one.)
# pc_keys.js, keys.js's table, is written from the program's key table.
set(APPGEN_WEB_KEYS_JS ${CMAKE_BINARY_DIR}/generated/web/pc_keys.js)
set(APPGEN_WEB_SCRIPTS)
set(APPGEN_WEB_PRE_JS)
foreach(part letters pc_keys keys ime pointer storage tabs journal restore display beeps panels send open_file touch intro live lens page)
  set(script ${CMAKE_SOURCE_DIR}/platform/web/${part}.js)
  if(part STREQUAL "pc_keys")
    set(script ${APPGEN_WEB_KEYS_JS})
  endif()
  list(APPEND APPGEN_WEB_SCRIPTS ${script})
  list(APPEND APPGEN_WEB_PRE_JS "SHELL:--pre-js ${script}")
endforeach()
target_link_options(appgen_web PRIVATE
  -fexceptions
  -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=65536
  -sSINGLE_FILE=1
  -sMINIFY_HTML=0
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString
  -sFORCE_FILESYSTEM=1
  --shell-file ${APPGEN_WEB_PAGE}
  ${APPGEN_WEB_PRE_JS})
set_property(TARGET appgen_web APPEND PROPERTY LINK_DEPENDS ${APPGEN_WEB_PAGE} ${APPGEN_WEB_SCRIPTS})

# The build's tools run under node and use the disk (node's own fetch would
# take the WebAssembly for a download): the image compiler, and the writer
# of the page's key table.
find_program(APPGEN_NODE node REQUIRED)
add_executable(appgen_keys_js ${CMAKE_SOURCE_DIR}/platform/web/tools/keys_js.cpp)
target_include_directories(appgen_keys_js PRIVATE ${CMAKE_SOURCE_DIR})
foreach(tool appgen_imagegen appgen_keys_js)
  if(TARGET ${tool})
    target_link_options(${tool} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node)
    set_target_properties(${tool} PROPERTIES
      CROSSCOMPILING_EMULATOR "${APPGEN_NODE};--no-experimental-fetch")
  endif()
endforeach()
add_custom_command(
  OUTPUT ${APPGEN_WEB_KEYS_JS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/web
  COMMAND appgen_keys_js --output ${APPGEN_WEB_KEYS_JS}
  DEPENDS appgen_keys_js
  COMMENT "Writing the page's key table"
  VERBATIM)
add_custom_target(appgen_web_keys DEPENDS ${APPGEN_WEB_KEYS_JS})
add_dependencies(appgen_web appgen_web_keys)
