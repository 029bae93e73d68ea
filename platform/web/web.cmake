# The web edition: one self-contained page, build-web/appgen.html, made by
# Debian's emscripten (make web). The program's modules are the same as for
# the terminal; only the host and the entry point differ.
file(GLOB APPGEN_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/*.cpp)
add_executable(appgen_web ${APPGEN_WEB_SOURCES})
target_link_libraries(appgen_web PRIVATE appgen_core)
set_target_properties(appgen_web PROPERTIES OUTPUT_NAME appgen SUFFIX .html)

# Exceptions go through JavaScript: -fwasm-exceptions does not go with ASYNCIFY.
target_compile_options(appgen_core PUBLIC -fexceptions)
set(APPGEN_WEB_PAGE ${CMAKE_SOURCE_DIR}/platform/web/page.html)
# The page's script, a file per concern, joined in this order into the page.
# (SHELL: keeps the repeated --pre-js from being merged into one.)
set(APPGEN_WEB_SCRIPTS)
set(APPGEN_WEB_PRE_JS)
foreach(part letters keys pointer storage tabs journal restore display beeps panels open_file touch intro live lens page)
  list(APPEND APPGEN_WEB_SCRIPTS ${CMAKE_SOURCE_DIR}/platform/web/${part}.js)
  list(APPEND APPGEN_WEB_PRE_JS "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/platform/web/${part}.js")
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

# The image compiler runs under node at build time and reads the art files
# from the disk (node's own fetch would take the WebAssembly for a download).
if(TARGET appgen_imagegen)
  find_program(APPGEN_NODE node REQUIRED)
  target_link_options(appgen_imagegen PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node)
  set_target_properties(appgen_imagegen PROPERTIES
    CROSSCOMPILING_EMULATOR "${APPGEN_NODE};--no-experimental-fetch")
endif()
