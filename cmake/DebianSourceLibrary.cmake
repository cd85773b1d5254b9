# What the libraries the Windows build makes from Debian's source packages have in
# common (QrencodeWindows.cmake, ZbarWindows.cmake): which release to build, fetching
# its source, building it once into the folder that every Windows build tree shares,
# and putting a finished build in place in one step.
#
# A library's folder under TARVIK_DEPS_DIR holds what its build installed, the Debian
# source archives it was built from (in source/: scripts/release ships them with the
# release's source, as the LGPL asks of a program linked with the library) and
# debian-version.txt, the release built. It is rebuilt only when it is missing, is not
# whole, or is not the release Debian has installed.

include_guard(GLOBAL)

set(TARVIK_DEPS_DIR "${CMAKE_SOURCE_DIR}/build/deps" CACHE PATH
    "Libraries built for the Windows build, shared by all Windows build trees")

# The Debian release wanted: that of the installed development package (package), so
# that the Linux and the Windows builds match. Without it (a machine that only builds for
# Windows) result is empty, and the newest source will do.
function(tarvik_installed_source_version package result)
  execute_process(
    COMMAND dpkg-query -W "-f=\${source:Version}" ${package}
    OUTPUT_VARIABLE version
    RESULT_VARIABLE status
    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    set(version "")
  endif()
  set(${result} "${version}" PARENT_SCOPE)
endfunction()

# Runs one step of a library's build (the arguments after `what` are execute_process's);
# a failure stops the configure, saying which library (label), which step and its output.
function(tarvik_library_step label what)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${label}: ${what} failed (${status}):\n${out}")
  endif()
endfunction()

# Fetches Debian's source of package, of release version (any, when empty), into folder.
# TAR_ONLY: the archives alone, unpacked by the caller; otherwise dpkg-source unpacks
# the package and applies Debian's patches.
function(tarvik_fetch_debian_source label package version folder)
  cmake_parse_arguments(PARSE_ARGV 4 arg "TAR_ONLY" "" "")
  set(wanted "${package}")
  if(NOT version STREQUAL "")
    set(wanted "${package}=${version}")
  endif()
  set(only "")
  if(arg_TAR_ONLY)
    set(only --tar-only)
  endif()
  message(STATUS "${label}: fetching Debian's source of ${wanted}")
  tarvik_library_step("${label}" "apt-get source (is there a deb-src entry? scripts/setup adds one)"
    apt-get source ${only} ${wanted}
    WORKING_DIRECTORY "${folder}")
endfunction()

# Whether prefix holds a finished build of release version (any, when empty): the files
# named after archive_glob (paths below prefix), a source archive matching archive_glob
# in source/, and the stamp.
function(tarvik_library_is_current result prefix version archive_glob)
  set(current FALSE)
  set(stamp "${prefix}/debian-version.txt")
  file(GLOB archives "${prefix}/source/${archive_glob}")
  if(EXISTS "${stamp}" AND archives)
    set(current TRUE)
    foreach(file IN LISTS ARGN)
      if(NOT EXISTS "${prefix}/${file}")
        set(current FALSE)
      endif()
    endforeach()
    file(READ "${stamp}" built)
    string(STRIP "${built}" built)
    if(NOT version STREQUAL "" AND NOT built STREQUAL version)
      set(current FALSE)
    endif()
  endif()
  set(${result} ${current} PARENT_SCOPE)
endfunction()

# Calls build_function (a function without arguments) unless prefix already holds the
# release wanted (tarvik_library_is_current, with the same version, archive_glob and
# files). Two build trees configured at once must not build into the same folder: they
# take turns under a lock, and the second finds the first one's build.
function(tarvik_build_library_once label build_function prefix version archive_glob)
  tarvik_library_is_current(current "${prefix}" "${version}" "${archive_glob}" ${ARGN})
  if(current)
    return()
  endif()
  file(MAKE_DIRECTORY "${TARVIK_DEPS_DIR}")
  file(LOCK "${prefix}.lock" GUARD FUNCTION TIMEOUT 1800 RESULT_VARIABLE lock)
  if(NOT lock STREQUAL "0")
    message(FATAL_ERROR "${label}: cannot lock ${TARVIK_DEPS_DIR}: ${lock}")
  endif()
  tarvik_library_is_current(current "${prefix}" "${version}" "${archive_glob}" ${ARGN})
  if(NOT current)
    cmake_language(CALL ${build_function})
  endif()
  file(LOCK "${prefix}.lock" RELEASE)
endfunction()

# Stamps a finished build in staging with the release built (version, or when that is
# empty the one the unpacked source folder names: qrencode-4.1.1 gives 4.1.1) and puts
# it in prefix's place in one step, so that an interrupted build is never taken for a
# finished one; then removes the work folder.
function(tarvik_put_library_in_place staging prefix work version source)
  set(built "${version}")
  if(built STREQUAL "")
    get_filename_component(built "${source}" NAME)
    string(REGEX REPLACE "^[^-]*-" "" built "${built}")
  endif()
  file(WRITE "${staging}/debian-version.txt" "${built}\n")
  file(REMOVE_RECURSE "${prefix}")
  file(RENAME "${staging}" "${prefix}")
  file(REMOVE_RECURSE "${work}")
endfunction()
