# libqrencode for the Windows build: the very release the Linux build links (Debian's
# libqrencode-dev), built from Debian's source package with our toolchain file, so that
# both builds encode a payload into the same symbol.
#
# Built once, at configure time, into the folder that every Windows build tree shares,
# with the source archives beside it (DebianSourceLibrary.cmake). Nothing is vendored:
# the source comes from `apt-get source`, which needs a deb-src entry (scripts/setup
# adds one).
#
# Defines the imported target qrencode::qrencode.

include(${CMAKE_CURRENT_LIST_DIR}/DebianSourceLibrary.cmake)

set(_qr_label "libqrencode for Windows")
set(_qr_prefix "${TARVIK_DEPS_DIR}/qrencode-mingw")
tarvik_installed_source_version(libqrencode-dev _qr_version)

function(_tarvik_build_qrencode)
  set(work "${TARVIK_DEPS_DIR}/qrencode-mingw.work")
  set(staging "${_qr_prefix}.staging")
  file(REMOVE_RECURSE "${work}" "${staging}")
  file(MAKE_DIRECTORY "${work}/download")

  tarvik_fetch_debian_source("${_qr_label}" qrencode "${_qr_version}" "${work}/download" TAR_ONLY)
  file(GLOB tarballs "${work}/download/qrencode_*.orig.tar.*")
  list(LENGTH tarballs count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${_qr_label}: expected one source tarball, found: ${tarballs}")
  endif()
  file(ARCHIVE_EXTRACT INPUT "${tarballs}" DESTINATION "${work}/src")
  file(GLOB source "${work}/src/qrencode-*")

  # The library alone: no command-line tool, no tests, so neither libpng nor iconv.
  message(STATUS "${_qr_label}: building ${source}")
  tarvik_library_step("${_qr_label}" "configure"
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
  tarvik_library_step("${_qr_label}" "build" ${CMAKE_COMMAND} --build "${work}/build" --parallel 2)
  tarvik_library_step("${_qr_label}" "install" ${CMAKE_COMMAND} --install "${work}/build")
  file(RENAME "${work}/download" "${staging}/source")
  tarvik_put_library_in_place("${staging}" "${_qr_prefix}" "${work}" "${_qr_version}" "${source}")
endfunction()

tarvik_build_library_once("${_qr_label}" _tarvik_build_qrencode "${_qr_prefix}" "${_qr_version}"
  "qrencode_*.orig.tar.*" lib/libqrencode.a include/qrencode.h)

# libqrencode guards its shared tables with a pthread mutex (winpthread here).
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

add_library(qrencode::qrencode STATIC IMPORTED GLOBAL)
set_target_properties(qrencode::qrencode PROPERTIES
  IMPORTED_LOCATION "${_qr_prefix}/lib/libqrencode.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_qr_prefix}/include"
  INTERFACE_LINK_LIBRARIES Threads::Threads)
