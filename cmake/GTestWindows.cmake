# GoogleTest for the Windows test programs, compiled with our MinGW toolchain from the
# sources Debian's googletest package puts in /usr/src/googletest (Debian ships no
# Windows build of it). Provides GTest::gtest and GTest::gtest_main, as the Linux
# build's find_package(GTest) does.

set(TARVIK_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's sources, built for the Windows test programs")
if(NOT EXISTS "${TARVIK_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "No GoogleTest sources in ${TARVIK_GOOGLETEST_SOURCE_DIR} "
                      "(Debian package googletest; scripts/setup installs it)")
endif()

# Only gtest itself: no gmock, nothing installed.
set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
set(gtest_build_tests OFF)
set(gtest_build_samples OFF)

# SYSTEM: its headers are included as system headers, so a warning inside them is not
# reported against our tests. Built only as far as the test programs need it.
add_subdirectory("${TARVIK_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest"
                 EXCLUDE_FROM_ALL SYSTEM)

# GoogleTest compiles itself with its own warning flags; what they find in its code is
# for its maintainers, not for us.
foreach(_gtest_target gtest gtest_main)
  target_compile_options(${_gtest_target} PRIVATE -w)
endforeach()

if(NOT TARGET GTest::gtest OR NOT TARGET GTest::gtest_main)
  message(FATAL_ERROR "GoogleTest from ${TARVIK_GOOGLETEST_SOURCE_DIR} defines no GTest:: targets")
endif()
