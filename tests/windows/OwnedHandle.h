#pragma once
// A Win32 file handle that the test owns: closed when it goes out of scope, so a failed
// assertion never leaves a file held open for the cases after it.

#include <windows.h>

class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : m_handle(handle) {}
    ~OwnedHandle()
    {
        if (IsValid())
            ::CloseHandle(m_handle);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    bool IsValid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;  // INVALID_HANDLE_VALUE when the open failed
};

// Opens an existing file as another program would, with the access and share mode given.
// The error of a failed open is in GetLastError.
inline OwnedHandle OpenAsOther(const char* name, DWORD access, DWORD share)
{
    return OwnedHandle(
        ::CreateFileA(name, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}
