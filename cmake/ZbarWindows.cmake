# zbar for the Windows build, which `tarvik-label decode` reads symbols with: the very
# release the Linux build links (Debian's libzbar-dev), built from Debian's source
# package, its patches applied (among them the fixes for CVE-2023-40889 and -40890 in
# the QR decoder), with our MinGW-w64 toolchain.
#
# Only the library, with only the QR decoder: no X, video, JPEG, ImageMagick, GTK, Qt,
# Python, Java, D-Bus or NLS, static. Built once, at configure time, into the folder
# that every Windows build tree shares (TARVIK_DEPS_DIR, see QrencodeWindows.cmake), and
# rebuilt only when it is missing or is not the release Debian has installed. The
# source comes from `apt-get source` (a deb-src entry, added by scripts/setup); it has
# no configure script, so autoreconf makes one (autoconf, automake, libtool, autopoint).
#
# Defines the imported target zbar::zbar.

include_guard(GLOBAL)

set(_zb_prefix "${TARVIK_DEPS_DIR}/zbar-mingw")
set(_zb_stamp "${_zb_prefix}/debian-version.txt")

execute_process(
  COMMAND dpkg-query -W "-f=\${source:Version}" libzbar-dev
  OUTPUT_VARIABLE _zb_version
  RESULT_VARIABLE _zb_query
  ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _zb_query EQUAL 0)
  set(_zb_version "")
endif()

function(_tarvik_zbar_is_current result)
  set(current FALSE)
  file(GLOB archives "${_zb_prefix}/source/zbar_*.orig.tar.*")
  if(EXISTS "${_zb_prefix}/lib/libzbar.a" AND EXISTS "${_zb_prefix}/include/zbar.h"
     AND EXISTS "${_zb_stamp}" AND archives)
    file(READ "${_zb_stamp}" built)
    string(STRIP "${built}" built)
    if(_zb_version STREQUAL "" OR built STREQUAL _zb_version)
      set(current TRUE)
    endif()
  endif()
  set(${result} ${current} PARENT_SCOPE)
endfunction()

function(_tarvik_zbar_run what)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "zbar for Windows: ${what} failed (${status}):\n${out}")
  endif()
endfunction()

function(_tarvik_build_zbar)
  set(work "${TARVIK_DEPS_DIR}/zbar-mingw.work")
  set(staging "${_zb_prefix}.staging")
  file(REMOVE_RECURSE "${work}" "${staging}")
  file(MAKE_DIRECTORY "${work}/download")

  if(_zb_version STREQUAL "")
    set(wanted zbar)
  else()
    set(wanted "zbar=${_zb_version}")
  endif()
  # The whole source package, not only the upstream tarball: dpkg-source unpacks it
  # and applies Debian's patches, so both builds decode with the same code.
  message(STATUS "zbar for Windows: fetching Debian's source of ${wanted}")
  _tarvik_zbar_run("apt-get source (is there a deb-src entry? scripts/setup adds one)"
    apt-get source ${wanted}
    WORKING_DIRECTORY "${work}/download")
  file(GLOB source LIST_DIRECTORIES true "${work}/download/zbar-*")
  list(LENGTH source count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "zbar for Windows: expected one unpacked source tree, found: ${source}")
  endif()
  get_filename_component(source_name "${source}" NAME)

  message(STATUS "zbar for Windows: building ${source_name} (autoreconf, configure, make; "
                 "some minutes)")
  _tarvik_zbar_run("autoreconf" autoreconf -fi WORKING_DIRECTORY "${source}")
  # The compiler named as the toolchain names it: configure's own guess from --host
  # would take the win32-threads variant.
  get_filename_component(cc "${CMAKE_C_COMPILER}" NAME)
  # Build paths do not leak into the library: they would name this machine's folders.
  set(cflags "-O2 -ffile-prefix-map=${source}=${source_name}")
  # MinGW-w64 has no iconv; zbar needs it only for text it converts, which binary mode
  # never does (see zbar-iconv/iconv.h). The header is enough here; the functions are
  # linked from tarvik_zbar_iconv.
  set(cppflags "-I${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zbar-iconv")
  _tarvik_zbar_run("configure"
    env "CC=${cc}" "CFLAGS=${cflags}" "CPPFLAGS=${cppflags}"
      ./configure --host=x86_64-w64-mingw32 "--prefix=${staging}"
      --enable-static --disable-shared --enable-codes=qrcode
      --disable-video --disable-pthread --disable-doc --disable-nls
      --without-x --without-xshm --without-xv --without-jpeg --without-imagemagick
      --without-graphicsmagick --without-gtk --without-gir --without-qt --without-qt5
      --without-python --without-java --without-dbus --without-npapi --without-directshow
    WORKING_DIRECTORY "${source}")
  _tarvik_zbar_run("build" make -j2 -C zbar libzbar.la WORKING_DIRECTORY "${source}")

  # The library and its public headers only: `make install` would also build the
  # translations and the tools' parts that are not wanted.
  file(MAKE_DIRECTORY "${staging}/lib" "${staging}/include")
  file(COPY "${source}/zbar/.libs/libzbar.a" DESTINATION "${staging}/lib")
  file(COPY "${source}/include/zbar.h" "${source}/include/zbar" DESTINATION "${staging}/include")
  file(COPY "${source}/COPYING" "${source}/LICENSE.md" DESTINATION "${staging}/share")
  if(_zb_version STREQUAL "")
    string(REPLACE "zbar-" "" built "${source_name}")
  else()
    set(built "${_zb_version}")
  endif()
  file(WRITE "${staging}/debian-version.txt" "${built}\n")
  # Debian's source archives the library was built from stay beside it, in
  # <prefix>/source: scripts/release ships them with the release's source, as the LGPL
  # asks of a program linked with the library.
  file(GLOB archives "${work}/download/zbar_*")
  file(MAKE_DIRECTORY "${staging}/source")
  file(COPY ${archives} DESTINATION "${staging}/source")

  file(REMOVE_RECURSE "${_zb_prefix}")
  file(RENAME "${staging}" "${_zb_prefix}")
  file(REMOVE_RECURSE "${work}")
endfunction()

_tarvik_zbar_is_current(_zb_current)
if(NOT _zb_current)
  file(MAKE_DIRECTORY "${TARVIK_DEPS_DIR}")
  file(LOCK "${TARVIK_DEPS_DIR}/zbar-mingw.lock" GUARD PROCESS TIMEOUT 1800
       RESULT_VARIABLE _zb_lock)
  if(NOT _zb_lock STREQUAL "0")
    message(FATAL_ERROR "zbar for Windows: cannot lock ${TARVIK_DEPS_DIR}: ${_zb_lock}")
  endif()
  _tarvik_zbar_is_current(_zb_current)  # another build tree may have built it meanwhile
  if(NOT _zb_current)
    _tarvik_build_zbar()
  endif()
  file(LOCK "${TARVIK_DEPS_DIR}/zbar-mingw.lock" RELEASE)
endif()

# The iconv functions zbar's QR decoder opens (see zbar-iconv/iconv.h).
add_library(tarvik_zbar_iconv STATIC "${CMAKE_CURRENT_LIST_DIR}/zbar-iconv/iconv.c")

add_library(zbar::zbar STATIC IMPORTED GLOBAL)
set_target_properties(zbar::zbar PROPERTIES
  IMPORTED_LOCATION "${_zb_prefix}/lib/libzbar.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_zb_prefix}/include"
  INTERFACE_LINK_LIBRARIES tarvik_zbar_iconv)
