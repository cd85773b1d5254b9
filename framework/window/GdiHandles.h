#pragma once
// Owners of GDI handles: each frees its handle when it goes.

#include "Win32.h"

// A GDI object (bitmap, brush, pen, font): DeleteObject. T is the handle type.
template <class T>
class UniqueGdiObject {
public:
    UniqueGdiObject() = default;
    explicit UniqueGdiObject(T handle) : m_handle(handle) {}
    ~UniqueGdiObject() { Reset(); }
    UniqueGdiObject(const UniqueGdiObject&) = delete;
    UniqueGdiObject& operator=(const UniqueGdiObject&) = delete;

    T Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    void Reset(T handle = nullptr)
    {
        if (m_handle)
            ::DeleteObject(m_handle);
        m_handle = handle;
    }

private:
    T m_handle = nullptr;  // null or owned
};

using UniqueBitmap = UniqueGdiObject<HBITMAP>;

// A memory device context with one object selected into it: CreateCompatibleDC and
// SelectObject on construction; on destruction the previous object is selected back
// and the context deleted. The selected object stays owned by the caller and must
// outlive this.
class MemoryDCSelection {
public:
    explicit MemoryDCSelection(HGDIOBJ object) : m_hDC(::CreateCompatibleDC(nullptr))
    {
        if (m_hDC)
            m_previous = ::SelectObject(m_hDC, object);
    }
    ~MemoryDCSelection()
    {
        if (!m_hDC)
            return;
        if (m_previous)
            ::SelectObject(m_hDC, m_previous);
        ::DeleteDC(m_hDC);
    }
    MemoryDCSelection(const MemoryDCSelection&) = delete;
    MemoryDCSelection& operator=(const MemoryDCSelection&) = delete;

    // Null when no context could be made.
    HDC Get() const { return m_hDC; }

private:
    HDC m_hDC;
    HGDIOBJ m_previous = nullptr;
};
