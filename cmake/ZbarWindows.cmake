# zbar for the Windows build, which `tarvik-label decode` reads symbols with: the very
# release the Linux build links (Debian's libzbar-dev), built from Debian's source
# package, its patches applied (among them the fixes for CVE-2023-40889 and -40890 in
# the QR decoder), with our MinGW-w64 toolchain.
#
# Only the library, with only the QR decoder: no X, video, JPEG, ImageMagick, GTK, Qt,
# Python, Java, D-Bus or NLS, static. Built once, at configure time, into the folder
# that every Windows build tree shares (DebianSourceLibrary.cmake). The source comes
# from `apt-get source` (a deb-src entry, added by scripts/setup); it has no configure
# script, so autoreconf makes one (autoconf, automake, libtool, autopoint).
#
# Defines the imported target zbar::zbar.

include_guard(GLOBAL)

include(${CMAKE_CURRENT_LIST_DIR}/DebianSourceLibrary.cmake)

set(_zb_label "zbar for Windows")
set(_zb_prefix "${TARVIK_DEPS_DIR}/zbar-mingw")
tarvik_installed_source_version(libzbar-dev _zb_version)

function(_tarvik_build_zbar)
  set(work "${TARVIK_DEPS_DIR}/zbar-mingw.work")
  set(staging "${_zb_prefix}.staging")
  file(REMOVE_RECURSE "${work}" "${staging}")
  file(MAKE_DIRECTORY "${work}/download")

  # The whole source package, not only the upstream tarball: dpkg-source unpacks it
  # and applies Debian's patches, so both builds decode with the same code.
  tarvik_fetch_debian_source("${_zb_label}" zbar "${_zb_version}" "${work}/download")
  file(GLOB source LIST_DIRECTORIES true "${work}/download/zbar-*")
  list(LENGTH source count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${_zb_label}: expected one unpacked source tree, found: ${source}")
  endif()
  get_filename_component(source_name "${source}" NAME)

  message(STATUS "${_zb_label}: building ${source_name} (autoreconf, configure, make; "
                 "some minutes)")
  tarvik_library_step("${_zb_label}" "autoreconf" autoreconf -fi WORKING_DIRECTORY "${source}")
  # The compiler named as the toolchain names it: configure's own guess from --host
  # would take the win32-threads variant.
  get_filename_component(cc "${CMAKE_C_COMPILER}" NAME)
  # Build paths do not leak into the library: they would name this machine's folders.
  set(cflags "-O2 -ffile-prefix-map=${source}=${source_name}")
  # MinGW-w64 has no iconv; zbar needs it only for text it converts, which binary mode
  # never does (see zbar-iconv/iconv.h). The header is enough here; the functions are
  # linked from tarvik_zbar_iconv.
  set(cppflags "-I${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zbar-iconv")
  tarvik_library_step("${_zb_label}" "configure"
    env "CC=${cc}" "CFLAGS=${cflags}" "CPPFLAGS=${cppflags}"
      ./configure --host=x86_64-w64-mingw32 "--prefix=${staging}"
      --enable-static --disable-shared --enable-codes=qrcode
      --disable-video --disable-pthread --disable-doc --disable-nls
      --without-x --without-xshm --without-xv --without-jpeg --without-imagemagick
      --without-graphicsmagick --without-gtk --without-gir --without-qt --without-qt5
      --without-python --without-java --without-dbus --without-npapi --without-directshow
    WORKING_DIRECTORY "${source}")
  tarvik_library_step("${_zb_label}" "build" make -j2 -C zbar libzbar.la WORKING_DIRECTORY "${source}")

  # The library and its public headers only: `make install` would also build the
  # translations and the tools' parts that are not wanted.
  file(MAKE_DIRECTORY "${staging}/lib" "${staging}/include")
  file(COPY "${source}/zbar/.libs/libzbar.a" DESTINATION "${staging}/lib")
  file(COPY "${source}/include/zbar.h" "${source}/include/zbar" DESTINATION "${staging}/include")
  file(COPY "${source}/COPYING" "${source}/LICENSE.md" DESTINATION "${staging}/share")
  # Debian's source archives stay beside the library (DebianSourceLibrary.cmake).
  file(GLOB archives "${work}/download/zbar_*")
  file(MAKE_DIRECTORY "${staging}/source")
  file(COPY ${archives} DESTINATION "${staging}/source")
  tarvik_put_library_in_place("${staging}" "${_zb_prefix}" "${work}" "${_zb_version}" "${source}")
endfunction()

tarvik_build_library_once("${_zb_label}" _tarvik_build_zbar "${_zb_prefix}" "${_zb_version}"
  "zbar_*.orig.tar.*" lib/libzbar.a include/zbar.h)

# The iconv functions zbar's QR decoder opens (see zbar-iconv/iconv.h).
add_library(tarvik_zbar_iconv STATIC "${CMAKE_CURRENT_LIST_DIR}/zbar-iconv/iconv.c")

add_library(zbar::zbar STATIC IMPORTED GLOBAL)
set_target_properties(zbar::zbar PROPERTIES
  IMPORTED_LOCATION "${_zb_prefix}/lib/libzbar.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_zb_prefix}/include"
  INTERFACE_LINK_LIBRARIES tarvik_zbar_iconv)
