#pragma once
// DLLs from the system folder only.
//
// Tarvik.exe runs with administrator rights in the station's folder, which operators and
// station scripts write to. Windows looks for a DLL that is not one of its known DLLs in
// the application's folder first, so a DLL of that name planted there would run inside
// the elevated process. The program therefore imports only known DLLs, loads any other
// one through CSystemLibrary, and narrows the search for every later load (the shell's
// own, for ShellExecuteA) with RestrictDllSearchToSystem.

#include "Win32.h"

// Narrows the process's DLL search to the system folder: SetDefaultDllDirectories
// (LOAD_LIBRARY_SEARCH_SYSTEM32), looked up at run time, since a Windows 7 without its
// update lacks it and a static import would keep the program from starting there. Where
// it is missing, SetDllDirectoryA("") at least takes the current folder out of the
// search. Called first thing in WinMain.
void RestrictDllSearchToSystem();

// One DLL of the system folder, loaded for the object's lifetime (a library that
// registers window classes must outlive the windows of those classes). The folder of
// the application and the current folder are never searched.
class CSystemLibrary {
public:
    // name: the DLL's file name without a folder ("comctl32.dll"). Loaded with
    // LOAD_LIBRARY_SEARCH_SYSTEM32; where the system knows no such flag, by its full
    // path in the system folder. Not found: the object holds nothing (Loaded() false).
    explicit CSystemLibrary(const char* name);
    ~CSystemLibrary();
    CSystemLibrary(const CSystemLibrary&) = delete;
    CSystemLibrary& operator=(const CSystemLibrary&) = delete;

    bool Loaded() const { return m_module != nullptr; }

    // The function of that name as type F (a function pointer), or null when the
    // library is not loaded or does not export it.
    template <class F>
    F Proc(const char* function) const
    {
        // Through void (*)(): a cast between unrelated function types otherwise warns.
        return m_module ? reinterpret_cast<F>(
                              reinterpret_cast<void (*)()>(::GetProcAddress(m_module, function)))
                        : nullptr;
    }

private:
    HMODULE m_module;  // null: not loaded
};
