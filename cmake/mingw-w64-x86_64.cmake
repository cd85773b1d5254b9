# Cross build for 64-bit Windows with Debian's MinGW-w64 (x86_64-w64-mingw32).
#
# The posix-threads variant of the compilers: its libstdc++ has std::thread and
# std::mutex, which GoogleTest and our own code may use; the win32 variant has neither.
# Every program is linked statically (libgcc, libstdc++, winpthread, libqrencode), so an
# .exe is one self-contained file that a station copies, and it never looks a DLL up in
# the station's folder.
#
# Test programs run on this machine through Wine: CMAKE_CROSSCOMPILING_EMULATOR is the
# wrapper scripts/wine-run, which ctest puts in front of every Windows program.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVIK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVIK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVIK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVIK_MINGW_TRIPLET}-windres)
# Named outright: CMake cannot derive the binutils prefix from a compiler name with a
# "-posix" suffix, and the build machine's own ar may not read PE objects.
set(CMAKE_AR ${TARVIK_MINGW_TRIPLET}-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${TARVIK_MINGW_TRIPLET}-ranlib CACHE FILEPATH "Archive indexer")

# Headers and libraries come from the MinGW-w64 tree only, never from the Linux system;
# programs (compilers, generators) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TARVIK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime for every program, the test programs and libqrencode's own checks too.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

get_filename_component(TARVIK_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${TARVIK_WINE_RUN}")
