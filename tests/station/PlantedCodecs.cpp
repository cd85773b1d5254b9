// A WindowsCodecs.dll that an attacker would plant beside tarvik-label.exe, which station
// scripts run elevated. Loaded into a process, it leaves the file planted-codecs-ran.txt
// in that process's current folder; the station tests check that tarvik-label.exe never
// loads it, neither at start nor when decode reads a PNG through WIC.
//
// It exports WICConvertBitmapSource, as a real planted DLL would, so that a program
// importing it at load time would start with this one rather than fail to start.

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID);
extern "C" __declspec(dllexport) HRESULT WINAPI WICConvertBitmapSource(const void*, void*, void**);

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        HANDLE marker = ::CreateFileA("planted-codecs-ran.txt", GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (marker != INVALID_HANDLE_VALUE)
            ::CloseHandle(marker);
    }
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI WICConvertBitmapSource(const void*, void*, void**)
{
    return E_NOTIMPL;
}
