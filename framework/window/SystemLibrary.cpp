#include "SystemLibrary.h"

#include <string>

void RestrictDllSearchToSystem()
{
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    // kernel32 is a known DLL and loaded in every process: no search is involved here.
    HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    const auto setDefault =
        kernel ? reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void (*)()>(
                     ::GetProcAddress(kernel, "SetDefaultDllDirectories")))
               : nullptr;
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return;
    // The older way: the current folder (the station's) leaves the search order. The
    // application's folder stays in it, which only the call above can take out.
    ::SetDllDirectoryA("");
}

CSystemLibrary::CSystemLibrary(const char* name)
    : m_module(::LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
{
    if (m_module || ::GetLastError() != ERROR_INVALID_PARAMETER)
        return;
    // A system without the search flags: the system folder's copy by its full path. The
    // altered search order looks for that DLL's own imports in the system folder too.
    char folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;  // no system folder to be had: the library stays unloaded
    const std::string path = std::string(folder, length) + "\\" + name;
    m_module = ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

CSystemLibrary::~CSystemLibrary()
{
    if (m_module)
        ::FreeLibrary(m_module);
}
