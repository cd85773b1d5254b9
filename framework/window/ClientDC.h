#pragma once
// A device context for a window's client area, held for one scope: GetDC on the window
// on construction, ReleaseDC against that same window on destruction.

#include "Wnd.h"

class CClientDC {
public:
    explicit CClientDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd), m_hDC(::GetDC(m_hWnd)) {}
    ~CClientDC()
    {
        if (m_hDC)
            ::ReleaseDC(m_hWnd, m_hDC);
    }
    CClientDC(const CClientDC&) = delete;
    CClientDC& operator=(const CClientDC&) = delete;

    // Null when the system gave no context.
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

private:
    HWND m_hWnd;
    HDC m_hDC;
};
