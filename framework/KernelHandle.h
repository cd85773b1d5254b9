#pragma once
// A kernel object's handle (file, mutex, file mapping, process) owned here: closed when
// the owner goes. Either failure value of the Win32 calls (null, INVALID_HANDLE_VALUE)
// is kept as null, so that one test tells an owner with a handle from one without.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <utility>

class CKernelHandle {
public:
    CKernelHandle() = default;
    explicit CKernelHandle(HANDLE handle)
        : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle)
    {
    }
    ~CKernelHandle()
    {
        if (m_handle)
            ::CloseHandle(m_handle);  // nothing to report from a destructor
    }
    CKernelHandle(CKernelHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr))
    {
    }
    CKernelHandle& operator=(CKernelHandle&& other) noexcept
    {
        if (this != &other) {
            if (m_handle)
                ::CloseHandle(m_handle);
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    CKernelHandle(const CKernelHandle&) = delete;
    CKernelHandle& operator=(const CKernelHandle&) = delete;

    HANDLE Get() const { return m_handle; }
    // Hands the handle to the caller, who closes it.
    HANDLE Release() { return std::exchange(m_handle, nullptr); }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HANDLE m_handle = nullptr;  // null or a handle owned here
};
