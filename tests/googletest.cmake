# GoogleTest and GoogleMock for the tests: Debian's libraries (libgtest-dev,
# libgmock-dev) where installed, else compiled here from the sources of Debian's
# googletest package (/usr/src/googletest; nothing is downloaded).
find_package(GTest CONFIG QUIET)
if(GTest_FOUND AND TARGET GTest::gmock)
  return()
endif()
set(APPGEN_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources, used where its libraries are missing")
if(NOT EXISTS ${APPGEN_GOOGLETEST_SOURCES}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest is missing: packaging/install_tools.sh test installs it "
                      "(Debian's googletest), or set APPGEN_GOOGLETEST_SOURCES to its sources")
endif()
message(STATUS "GoogleTest: compiled from ${APPGEN_GOOGLETEST_SOURCES}")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${APPGEN_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
