#pragma once
// CWnd: one of our objects standing for one window (m_hWnd).
//
// A CWnd is attached to its window by subclassing: the window's procedure becomes
// CWnd::WndProc, which finds the object again through a window property, searches the
// object's message map and calls the handler, inside the guard around message handlers
// (HandlerGuard.h). Messages no entry claims go to the procedure the window had before
// (m_pfnSuper), which is the default handling: for a dialog the system's dialog
// procedure, for a control its class's procedure.
//
// A Unicode window (the dialogs are made with CreateDialogParamW) is subclassed through
// the W functions, so that its messages reach it as UTF-16 and no character typed or
// pasted into an edit is turned into "?" on the way; the handlers take no text from
// their messages, so they are the same for both kinds.
//
// Invariants: m_hWnd is null or a window whose property points back at this object and
// whose procedure is (or was, until someone subclassed it further) CWnd::WndProc.
// When the window is destroyed (WM_NCDESTROY) the object lets go of it: m_hWnd becomes
// null and, for the main window, the application's m_pMainWnd too. The object never
// destroys its window itself, except that CDialog::DoModal destroys the dialog it made.

#include "MessageMap.h"
#include "MessageOwner.h"
#include "Win32.h"

#include "text/CString.h"

#include <string>

class CWnd : public IMessageOwner {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The object attached to window, or null.
    static CWnd* FromHandlePermanent(HWND window);

    // Attaches this object to an existing window (a dialog's control). Raises
    // CInvalidArgException for a null window, one already attached, or a refusal.
    void SubclassWindow(HWND window);
    // Gives the window its previous procedure back and lets go of it; returns it.
    HWND UnsubclassWindow();

    // Shows a message box owned by this window: text and caption NUL-terminated in code
    // page 936, as the station's texts are stored (IMessageOwner), converted exactly to
    // UTF-16 and shown with MessageBoxW, so that they read the same whatever the system's
    // ANSI code page (WideMessageBox.h); a null caption is the application's name; type
    // is MB_... flags. Returns the button pressed (IDOK ...).
    int MessageBox(const char* text, const char* caption = nullptr, unsigned type = MB_OK) override;

    // Window handles, not objects: compare them, or pass them to Win32. The control
    // with id in this dialog, or null.
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    // The window with the keyboard focus on this thread, or null.
    static HWND GetFocus() { return ::GetFocus(); }

    // A window timer: id as given, elapse in milliseconds, no callback (WM_TIMER reaches
    // the message map). Arming a pending id restarts it. Returns 0 on failure.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC callback = nullptr)
    {
        return ::SetTimer(m_hWnd, id, elapseMs, callback);
    }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

    // The window's system menu, or null; revert TRUE restores the default menu.
    HMENU GetSystemMenu(BOOL revert) const { return ::GetSystemMenu(m_hWnd, revert); }
    // WM_SETICON: big TRUE for ICON_BIG, FALSE for ICON_SMALL; returns the previous icon.
    HICON SetIcon(HICON icon, BOOL big);
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    // Client rectangle in client pixels: left and top are 0.
    void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
    void GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }

    // A device context for the client area, to be given back with ReleaseDC on this same
    // window; null on failure. CClientDC owns one for a scope.
    HDC GetDC() { return ::GetDC(m_hWnd); }
    int ReleaseDC(HDC dc) { return ::ReleaseDC(m_hWnd, dc); }

    // The window's whole text (bytes in the ANSI code page).
    void GetWindowText(CString& text) const;
    // The window's text as the system holds it, UTF-16, before any conversion to the
    // ANSI code page (AnsiText.h converts it without losing a character unnoticed).
    std::wstring GetWindowTextWide() const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }

    // Moves the window, keeping its size, over the middle of its owner's window, or of
    // the work area of its monitor when it has no (visible, not minimised) owner; then
    // back inside that work area (Centring.h).
    void CenterWindow();

    // Called by a modal loop for each message to this window (or, for a dialog, one of
    // its controls) before it is translated and dispatched. TRUE: the message was dealt
    // with and is neither translated nor dispatched. The base returns FALSE.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // The window procedure of every attached window.
    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    static const MessageMap s_messageMap;

protected:
    virtual const MessageMap* GetMessageMap() const { return &s_messageMap; }

    // Finds the handler in the message maps and calls it, or gives the message its
    // default handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default handling: the window's previous procedure.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default handling of the message now being handled, with its own arguments.
    LRESULT Default();

    // Handlers of the base: each passes its message on to the default handling.
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    void OnTimer(UINT_PTR id);
    HCURSOR OnQueryDragIcon();

    // Lets go of the window when it is destroyed (see the invariants above).
    void OnWindowGone();

private:
    WNDPROC m_pfnSuper = nullptr;  // the procedure the window had before us
    bool m_unicode = false;        // m_pfnSuper takes W messages (IsWindowUnicode)
    // The message being handled (for Default); nested messages save and restore it.
    UINT m_currentMessage = 0;
    WPARAM m_currentWParam = 0;
    LPARAM m_currentLParam = 0;

    friend class CurrentMessageScope;
};
