# The browser tests of the web edition. They need emscripten (emcc, emcmake),
# node 20, Debian's chromium (and firefox-esr for its own run) and the test's
# npm packages (npm ci in tests/web):
# packaging/install_tools.sh test installs them; where one is missing the test
# is reported as skipped, naming what is missing.
add_executable(appgen_web_fixtures ${CMAKE_SOURCE_DIR}/tests/web/tools/web_fixtures.cpp)
target_link_libraries(appgen_web_fixtures PRIVATE appgen_core GTest::gtest)
# The screen read as words, for the web page's screen readers.
if(TARGET test_web)
  target_sources(test_web PRIVATE ${CMAKE_SOURCE_DIR}/platform/web/screen_reading.cpp)
endif()
target_include_directories(appgen_web_fixtures PRIVATE ${CMAKE_SOURCE_DIR}/tests)

# The browser: real time, so not in the sanitizer or fuzzing builds.
if(APPGEN_SANITIZE OR APPGEN_FUZZ)
  return()
endif()
# Looked for at every configure (not cached), so installing them is seen.
find_program(APPGEN_EMCMAKE emcmake NO_CACHE)
find_program(APPGEN_NODE node NO_CACHE)
# The scenarios run in Chromium's headless shell, the captured mouse's in
# the full browser (web_test.js's launchBrowser says why).
find_program(APPGEN_CHROMIUM chromium-headless-shell NO_CACHE)
find_program(APPGEN_CHROMIUM_FULL chromium NO_CACHE)
set(missing "")
foreach(tool emcmake:APPGEN_EMCMAKE node:APPGEN_NODE chromium-headless-shell:APPGEN_CHROMIUM
             chromium:APPGEN_CHROMIUM_FULL)
  string(REPLACE ":" ";" tool ${tool})
  list(GET tool 0 name)
  list(GET tool 1 variable)
  if(NOT ${variable})
    list(APPEND missing ${name})
  endif()
endforeach()
# playwright-core, as the lock file pins it, needs Node.js 20 or later.
if(APPGEN_NODE)
  execute_process(COMMAND ${APPGEN_NODE} --version OUTPUT_VARIABLE node_version
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "^v([0-9]+).*" "\\1" node_major "${node_version}")
  if(NOT node_major GREATER_EQUAL 20)
    list(APPEND missing "Node.js 20 or later (node is ${node_version})")
  endif()
endif()
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/tests/web/node_modules/playwright-core)
  list(APPEND missing "tests/web/node_modules (npm ci --prefix tests/web)")
endif()
# Firefox's run: the page as the others build it, in Debian's firefox-esr.
find_program(APPGEN_FIREFOX firefox-esr NO_CACHE)
set(firefox_missing ${missing})
if(NOT APPGEN_FIREFOX)
  list(APPEND firefox_missing firefox-esr)
endif()
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/tests/web/node_modules/puppeteer-core)
  list(APPEND firefox_missing "tests/web/node_modules/puppeteer-core (npm ci --prefix tests/web)")
endif()
if(firefox_missing)
  list(JOIN firefox_missing ", " firefox_missing)
  message(STATUS "Web edition test in Firefox skipped, missing: ${firefox_missing}")
  appgen_skipped_test(web_firefox "web;e2e" "the browser test in Firefox needs ${firefox_missing}")
endif()
if(missing)
  list(JOIN missing ", " missing)
  message(STATUS "Web edition tests skipped, missing: ${missing}")
  appgen_skipped_test(web_edition "web;e2e" "the browser tests need ${missing}")
  return()
endif()

# The build's check that the page's modules import each other in no loop.
add_test(NAME web_module_loops COMMAND ${APPGEN_NODE} ${CMAKE_SOURCE_DIR}/tests/web/module_loops_test.js)
set_tests_properties(web_module_loops PROPERTIES LABELS web)

# The page, built as make web builds it, in a tree of its own: only when asked
# for, by its target or by the browser tests (through the web_page test before
# them), so that building the program and its other tests runs no emscripten.
set(APPGEN_WEB_TREE ${CMAKE_BINARY_DIR}/web)
add_custom_target(appgen_web_page
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
          ${APPGEN_EMCMAKE} ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${APPGEN_WEB_TREE}
          -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=Release
          "-DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}" > /dev/null
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
          ${CMAKE_COMMAND} --build ${APPGEN_WEB_TREE} --target appgen_web
  COMMENT "Building the web edition (emscripten)"
  VERBATIM)

# The page's build keeps every core busy: it takes them all, at a low
# priority, so that the real-terminal runs beside it, which take no core
# (they mostly wait for the terminal), still answer their terminal in time.
add_test(NAME web_page COMMAND nice -n 10 ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}
                               --target appgen_web_page)
set_tests_properties(web_page PROPERTIES LABELS "web;e2e" TIMEOUT 1800 FIXTURES_SETUP web_page
  RESOURCE_GROUPS cpu:${APPGEN_CORES} COST 2000)

# Each browser scenario is a test of its own, web_edition.ID (web_firefox.ID
# in Firefox), each ID as the script's --list prints it, so that a scenario
# added to the scripts is a test at the next build. Most of them pass the
# intro (their pages reduce motion) and wait for the page: each takes a
# browser slot (test_resources.json), so that several run at once. One timed against the real clock ("alone") runs
# with nothing beside it, as the menu's timing is measured. The scenarios' files: configure again when one
# changes.
file(GLOB web_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/web/*.js)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${web_scripts})
# SCRIPT, the ctest name's PREFIX, its ENVIRONMENT: a test of each scenario.
function(appgen_browser_scenarios script prefix environment)
  execute_process(COMMAND ${APPGEN_NODE} ${CMAKE_SOURCE_DIR}/tests/web/${script} --list
                  OUTPUT_VARIABLE listed ERROR_VARIABLE error RESULT_VARIABLE status)
  string(REGEX MATCHALL "[^\n]+" lines "${listed}")
  if(NOT status EQUAL 0 OR NOT lines)
    # A script that cannot list its scenarios is a failing test, saying why.
    message(WARNING "node tests/web/${script} --list failed: ${error}")
    add_test(NAME ${prefix} COMMAND sh -c "\"$0\" \"$1\" --list; echo 'no scenarios listed'; exit 1"
                                      ${APPGEN_NODE} ${CMAKE_SOURCE_DIR}/tests/web/${script})
    set_tests_properties(${prefix} PROPERTIES LABELS "web;e2e")
    return()
  endif()
  foreach(line ${lines})
    string(REGEX MATCH "^[a-z0-9_]+" id "${line}")
    # Below the real-terminal runs in priority, as the page's build is; one
    # timed against the real clock runs alone, so its priority costs nothing.
    add_test(NAME ${prefix}.${id}
      COMMAND nice -n 10 ${APPGEN_NODE} ${CMAKE_SOURCE_DIR}/tests/web/${script}
              --page ${APPGEN_WEB_TREE}/appgen.html
              --fixtures $<TARGET_FILE:appgen_web_fixtures>
              --work ${CMAKE_BINARY_DIR}/${prefix}/${id} --scenario ${id})
    set_tests_properties(${prefix}.${id} PROPERTIES LABELS "web;e2e" TIMEOUT 600
      FIXTURES_REQUIRED web_page ENVIRONMENT "${environment}")
    if(line MATCHES " alone$")
      set_tests_properties(${prefix}.${id} PROPERTIES RUN_SERIAL TRUE)
    else()
      set_tests_properties(${prefix}.${id} PROPERTIES RESOURCE_GROUPS browser:1)
    endif()
    # The longest (the intro in real time, many pages at once) start first,
    # so that the others fill the time beside them.
    if(line MATCHES " long$")
      set_tests_properties(${prefix}.${id} PROPERTIES COST 100)
    endif()
  endforeach()
endfunction()

appgen_browser_scenarios(web_test.js web_edition
  "APPGEN_CHROMIUM=${APPGEN_CHROMIUM};APPGEN_CHROMIUM_FULL=${APPGEN_CHROMIUM_FULL}")
if(NOT firefox_missing)
  appgen_browser_scenarios(firefox_test.js web_firefox "APPGEN_FIREFOX=${APPGEN_FIREFOX}")
endif()
