#pragma once
// POSIX only: a system library that a command loads when it first needs it, kept to the
// process's end (what it hands out may live in its memory until then), so that no other
// command pays for loading it. The readers of pictures load zbar and libpng this way.

#include <dlfcn.h>

#include <string>

// The library soname, loaded now; null, with why saying so and naming the Debian package
// that provides it, when it cannot be.
inline void* OpenSharedLibrary(const char* soname, const char* what, const char* package,
                               std::string& why)
{
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = ::dlerror();
        why = std::string(what) + " cannot be loaded (Debian package " + package +
              "): " + (error ? error : soname);
    }
    return library;
}

// Function set to library's symbol name; false when the library lacks it.
template <typename Function>
bool FindSymbol(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}
