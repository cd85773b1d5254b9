#pragma once
// Puts a function of ours in front of a Win32 function for the code of this program.
//
// The program's calls to a DLL's function go through its import table; the hook
// replaces the function's entry there and puts the original back when it goes. Calls
// from inside system DLLs are not affected. The replacement usually records the call
// and then calls Original(), so the program still gets the real function's work.

#include <windows.h>

class ImportHook {
public:
    // dll: the imported module's name as the import table spells it, compared without
    // regard to case ("user32.dll"). Fails the test (and hooks nothing) when this
    // program does not import the function.
    ImportHook(const char* dll, const char* function, void* replacement);
    ~ImportHook();
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;

    template <class F>
    F Original() const
    {
        return reinterpret_cast<F>(m_original);
    }

private:
    void** m_slot = nullptr;     // the import table entry, or null
    void* m_original = nullptr;  // what it held before
};
