#include "CurrentFolder.h"

#include "Win32.h"

std::wstring CurrentFolder()
{
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0)
        return std::wstring();
    std::wstring folder(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, folder.data());
    if (length == 0 || length >= size)
        return std::wstring();
    folder.resize(length);
    return folder;
}
