# libqrencode for the Windows build: the very release the Linux build links (Debian's
# libqrencode-dev), built from Debian's source package with our toolchain file, so that
# both builds encode a payload into the same symbol.
#
# The library is built once, at configure time, into a folder that every Windows build
# tree shares (TARVIK_DEPS_DIR, build/deps by default), and only rebuilt when it is
# missing or is not the release Debian has installed. Nothing is vendored: the source
# comes from `apt-get source`, which needs a deb-src entry (scripts/setup adds one).
#
# Debian's source archives that the library was built from stay beside it, in
# <prefix>/source: scripts/release ships every archive found there under TARVIK_DEPS_DIR
# with the release's source, as the LGPL asks of a program linked with the library.
#
# Defines the imported target qrencode::qrencode.

set(TARVIK_DEPS_DIR "${CMAKE_SOURCE_DIR}/build/deps" CACHE PATH
    "Libraries built for the Windows build, shared by all Windows build trees")

set(_qr_prefix "${TARVIK_DEPS_DIR}/qrencode-mingw")
set(_qr_stamp "${_qr_prefix}/debian-version.txt")

# The Debian release wanted: that of the installed libqrencode-dev, so the two builds
# match. Without it (a machine that only builds for Windows) the newest source will do.
execute_process(
  COMMAND dpkg-query -W "-f=\${source:Version}" libqrencode-dev
  OUTPUT_VARIABLE _qr_version
  RESULT_VARIABLE _qr_query
  ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _qr_query EQUAL 0)
  set(_qr_version "")
endif()

function(_tarvik_qrencode_is_current result)
  set(current FALSE)
  file(GLOB archives "${_qr_prefix}/source/qrencode_*.orig.tar.*")
  if(EXISTS "${_qr_prefix}/lib/libqrencode.a" AND EXISTS "${_qr_prefix}/include/qrencode.h"
     AND EXISTS "${_qr_stamp}" AND archives)
    file(READ "${_qr_stamp}" built)
    string(STRIP "${built}" built)
    if(_qr_version STREQUAL "" OR built STREQUAL _qr_version)
      set(current TRUE)
    endif()
  endif()
  set(${result} ${current} PARENT_SCOPE)
endfunction()

function(_tarvik_run what)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "libqrencode for Windows: ${what} failed (${status}):\n${out}")
  endif()
endfunction()

function(_tarvik_build_qrencode)
  set(work "${TARVIK_DEPS_DIR}/qrencode-mingw.work")
  set(staging "${_qr_prefix}.staging")
  file(REMOVE_RECURSE "${work}" "${staging}")
  file(MAKE_DIRECTORY "${work}/download")

  if(_qr_version STREQUAL "")
    set(wanted qrencode)
  else()
    set(wanted "qrencode=${_qr_version}")
  endif()
  message(STATUS "libqrencode for Windows: fetching Debian's source of ${wanted}")
  _tarvik_run("apt-get source (is there a deb-src entry? scripts/setup adds one)"
    apt-get source --tar-only ${wanted}
    WORKING_DIRECTORY "${work}/download")
  file(GLOB tarballs "${work}/download/qrencode_*.orig.tar.*")
  list(LENGTH tarballs count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "libqrencode for Windows: expected one source tarball, found: ${tarballs}")
  endif()
  file(ARCHIVE_EXTRACT INPUT "${tarballs}" DESTINATION "${work}/src")
  file(GLOB source "${work}/src/qrencode-*")

  # The library alone: no command-line tool, no tests, so neither libpng nor iconv.
  message(STATUS "libqrencode for Windows: building ${source}")
  _tarvik_run("configure"
    ${CMAKE_COMMAND} -S "${source}" -B "${work}/build" -G "${CMAKE_GENERATOR}"
      "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}"
      -DCMAKE_BUILD_TYPE=Release
      "-DCMAKE_INSTALL_PREFIX=${staging}"
      -DCMAKE_INSTALL_LIBDIR=lib
      -DBUILD_SHARED_LIBS=OFF
      -DWITH_TOOLS=OFF
      -DWITH_TESTS=OFF
      -DWITHOUT_PNG=ON
      -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
      -DCMAKE_DISABLE_FIND_PACKAGE_Iconv=ON)
  _tarvik_run("build" ${CMAKE_COMMAND} --build "${work}/build" --parallel 2)
  _tarvik_run("install" ${CMAKE_COMMAND} --install "${work}/build")
  if(_qr_version STREQUAL "")
    get_filename_component(built "${source}" NAME)
    string(REPLACE "qrencode-" "" built "${built}")
  else()
    set(built "${_qr_version}")
  endif()
  file(WRITE "${staging}/debian-version.txt" "${built}\n")
  file(RENAME "${work}/download" "${staging}/source")

  # Put in place in one step, so that an interrupted build is never taken for a
  # finished one.
  file(REMOVE_RECURSE "${_qr_prefix}")
  file(RENAME "${staging}" "${_qr_prefix}")
  file(REMOVE_RECURSE "${work}")
endfunction()

_tarvik_qrencode_is_current(_qr_current)
if(NOT _qr_current)
  # Two build trees configured at once must not build into the same folder.
  file(MAKE_DIRECTORY "${TARVIK_DEPS_DIR}")
  file(LOCK "${TARVIK_DEPS_DIR}/qrencode-mingw.lock" GUARD PROCESS TIMEOUT 1800
       RESULT_VARIABLE _qr_lock)
  if(NOT _qr_lock STREQUAL "0")
    message(FATAL_ERROR "libqrencode for Windows: cannot lock ${TARVIK_DEPS_DIR}: ${_qr_lock}")
  endif()
  _tarvik_qrencode_is_current(_qr_current)  # the other one may have built it meanwhile
  if(NOT _qr_current)
    _tarvik_build_qrencode()
  endif()
  file(LOCK "${TARVIK_DEPS_DIR}/qrencode-mingw.lock" RELEASE)
endif()

# libqrencode guards its shared tables with a pthread mutex (winpthread here).
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

add_library(qrencode::qrencode STATIC IMPORTED GLOBAL)
set_target_properties(qrencode::qrencode PROPERTIES
  IMPORTED_LOCATION "${_qr_prefix}/lib/libqrencode.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_qr_prefix}/include"
  INTERFACE_LINK_LIBRARIES Threads::Threads)
