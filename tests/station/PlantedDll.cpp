// A DLL that an attacker would plant in the station's folder under the name of a DLL the
// program uses (comctl32.dll). Loaded into a process, it leaves the file
// planted-dll-ran.txt in that process's current folder, the station's; the station
// tests check that Tarvik.exe never loads it.
//
// It exports InitCommonControlsEx, as a real planted DLL would (forwarding the rest), so
// that a program importing comctl32 statically would start with it rather than fail.

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID);
extern "C" __declspec(dllexport) BOOL WINAPI InitCommonControlsEx(const void*);

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        HANDLE marker = ::CreateFileA("planted-dll-ran.txt", GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (marker != INVALID_HANDLE_VALUE)
            ::CloseHandle(marker);
    }
    return TRUE;
}

extern "C" __declspec(dllexport) BOOL WINAPI InitCommonControlsEx(const void*)
{
    return TRUE;
}
