# The web edition: one self-contained page, build-web/appgen.html, made by
# Debian's emscripten and esbuild (make web). The program's layers are the same as for
# the terminal; only the host and the entry point differ. Both are compiled
# into the page itself (not a library) so that every function the page's
# script calls stays in it.
appgen_layer_sources(web_host APPGEN_WEB_HOST_SOURCES)
appgen_layer_sources(web_main APPGEN_WEB_MAIN_SOURCES)
add_executable(appgen_web ${APPGEN_WEB_HOST_SOURCES} ${APPGEN_WEB_MAIN_SOURCES})
appgen_layer_links(web_host appgen_web)
appgen_layer_links(web_main appgen_web)
set_target_properties(appgen_web PROPERTIES OUTPUT_NAME appgen SUFFIX .html)

# Exceptions go through JavaScript: -fwasm-exceptions does not go with ASYNCIFY.
# (Every layer links the platform core's, and takes the option from it.)
target_compile_options(appgen_platform PUBLIC -fexceptions)
target_compile_options(appgen_images PRIVATE -fexceptions)
set(APPGEN_WEB_PAGE ${CMAKE_SOURCE_DIR}/platform/web/page.html)
# The page's script: ES modules, a file per concern, page.js the one it
# starts from and program.js the one that touches the WebAssembly. Two are
# written from the program's C++ at build time (pc_keys.js, the key table;
# page_protocol.js, the numbers the host and the page pass each other); the
# others are copied beside them, and Debian's esbuild bundles them into one
# script (its global appgenPage, page.js's exports, for the tests) that the
# program's loader runs first (--pre-js). tools/module_loops.js fails the
# build when the modules import each other in a loop.
set(APPGEN_WEB_MODULES_DIR ${CMAKE_BINARY_DIR}/generated/web)
set(APPGEN_WEB_KEYS_JS ${APPGEN_WEB_MODULES_DIR}/pc_keys.js)
set(APPGEN_WEB_PROTOCOL_JS ${APPGEN_WEB_MODULES_DIR}/page_protocol.js)
set(APPGEN_WEB_BUNDLE ${CMAKE_BINARY_DIR}/generated/page_script.js)
find_program(APPGEN_ESBUILD esbuild REQUIRED)
find_program(APPGEN_NODE node REQUIRED)
file(GLOB APPGEN_WEB_MODULE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/*.js)
set(APPGEN_WEB_MODULES)
foreach(source ${APPGEN_WEB_MODULE_SOURCES})
  get_filename_component(name ${source} NAME)
  set(copy ${APPGEN_WEB_MODULES_DIR}/${name})
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND APPGEN_WEB_MODULES ${copy})
endforeach()
add_custom_command(
  OUTPUT ${APPGEN_WEB_BUNDLE}
  COMMAND ${APPGEN_ESBUILD} ${APPGEN_WEB_MODULES_DIR}/page.js --bundle --format=iife
          --global-name=appgenPage --charset=utf8 --log-level=warning
          --metafile=${CMAKE_BINARY_DIR}/generated/page_script.meta.json
          --outfile=${APPGEN_WEB_BUNDLE}
  COMMAND ${APPGEN_NODE} ${CMAKE_SOURCE_DIR}/platform/web/tools/module_loops.js
          ${CMAKE_BINARY_DIR}/generated/page_script.meta.json
  DEPENDS ${APPGEN_WEB_MODULES} ${APPGEN_WEB_KEYS_JS} ${APPGEN_WEB_PROTOCOL_JS}
          ${CMAKE_SOURCE_DIR}/platform/web/tools/module_loops.js
  COMMENT "Bundling the page's script"
  VERBATIM)
add_custom_target(appgen_web_script DEPENDS ${APPGEN_WEB_BUNDLE})
add_dependencies(appgen_web appgen_web_script)
# What page.js and program.js take of the program: the exported functions and
# runtime methods, and no other name of emscripten's (the loader's own
# variables change between its versions).
set(APPGEN_WEB_EXPORTED_FUNCTIONS _main _malloc _free _appgen_web_tick _appgen_web_skip_intro
    _appgen_web_plain_letters _appgen_web_draw_cells _appgen_web_read_application
    _appgen_web_visible_name _appgen_web_max_application_size)
set(APPGEN_WEB_EXPORTED_RUNTIME FS UTF8ToString HEAPU8)
list(JOIN APPGEN_WEB_EXPORTED_FUNCTIONS "," exported_functions)
list(JOIN APPGEN_WEB_EXPORTED_RUNTIME "," exported_runtime)
# The program links as appgen.js and appgen.wasm; tools/page_html.js makes
# the one self-contained page of them and page.html.
set_target_properties(appgen_web PROPERTIES OUTPUT_NAME appgen SUFFIX .js)
target_link_options(appgen_web PRIVATE
  -fexceptions
  -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=${exported_functions}
  -sEXPORTED_RUNTIME_METHODS=${exported_runtime}
  -sFORCE_FILESYSTEM=1
  --pre-js ${APPGEN_WEB_BUNDLE})
set_property(TARGET appgen_web APPEND PROPERTY LINK_DEPENDS ${APPGEN_WEB_PAGE} ${APPGEN_WEB_BUNDLE})
add_custom_command(TARGET appgen_web POST_BUILD
  COMMAND ${APPGEN_NODE} ${CMAKE_SOURCE_DIR}/platform/web/tools/page_html.js
          --page ${APPGEN_WEB_PAGE} --loader $<TARGET_FILE:appgen_web>
          --wasm $<TARGET_FILE_DIR:appgen_web>/appgen.wasm
          --uses "wasmBinary,preRun,${exported_functions},${exported_runtime}"
          --output $<TARGET_FILE_DIR:appgen_web>/appgen.html
  COMMENT "Making the page, appgen.html"
  VERBATIM)

# The build's tools run under node and use the disk (node's own fetch would
# take the WebAssembly for a download): the image compiler, and the writers
# of the page's key table and of the numbers the host and the page share.
add_executable(appgen_keys_js ${CMAKE_SOURCE_DIR}/platform/web/tools/keys_js.cpp)
target_include_directories(appgen_keys_js PRIVATE ${CMAKE_SOURCE_DIR})
add_executable(appgen_protocol_js ${CMAKE_SOURCE_DIR}/platform/web/tools/protocol_js.cpp)
target_include_directories(appgen_protocol_js PRIVATE ${CMAKE_SOURCE_DIR})
foreach(tool appgen_imagegen appgen_keys_js appgen_protocol_js)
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
add_custom_command(
  OUTPUT ${APPGEN_WEB_PROTOCOL_JS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/web
  COMMAND appgen_protocol_js --output ${APPGEN_WEB_PROTOCOL_JS}
  DEPENDS appgen_protocol_js
  COMMENT "Writing the numbers the web host and the page share"
  VERBATIM)
