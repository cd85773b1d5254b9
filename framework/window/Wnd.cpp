/*
 * Ties a window to a CWnd object and routes the window's messages through that object's message
 * maps. SubclassWindow stores the object in a window property and swaps in WndProc. From then on
 * each message goes from WndProc, under a guard, to WindowProc, which calls the matching map entry
 * or falls back to DefWindowProc and the earlier procedure. The message in progress is kept in the
 * object, so a handler can call Default() without passing arguments. WM_NCDESTROY ends the
 * attachment; the remaining methods are thin helpers over Win32 for text, icons and placement.
 */
#include "Wnd.h"

#include "Centring.h"
#include "Exceptions.h"
#include "HandlerGuard.h"
#include "WideMessageBox.h"
#include "WinApp.h"

namespace {

// The window property through which WndProc finds a window's object.
constexpr char kObjectProperty[] = "Tarvik.CWnd";

// The code page of the texts IMessageOwner is given: the station's own.
constexpr UINT kStationCodePage = CException::stationCodePage;

}  // namespace

// Records the message being handled for Default(), and puts the outer one back when a
// nested message (sent from inside a handler) is done.
class CurrentMessageScope {
public:
    // The initialisers copy the outer message out of wnd before the body overwrites it, so the two
    // steps cannot be swapped.
    CurrentMessageScope(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam)
        : m_wnd(wnd), m_message(wnd.m_currentMessage), m_wParam(wnd.m_currentWParam),
          m_lParam(wnd.m_currentLParam)
    {
        wnd.m_currentMessage = message;
        wnd.m_currentWParam = wParam;
        wnd.m_currentLParam = lParam;
    }
    // Writes to the CWnd after the handler has returned, so a handler must not delete the object
    // whose message it is handling.
    ~CurrentMessageScope()
    {
        m_wnd.m_currentMessage = m_message;
        m_wnd.m_currentWParam = m_wParam;
        m_wnd.m_currentLParam = m_lParam;
    }
    CurrentMessageScope(const CurrentMessageScope&) = delete;
    CurrentMessageScope& operator=(const CurrentMessageScope&) = delete;

private:
    CWnd& m_wnd;
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
};

const MessageMap CWnd::s_messageMap = msgmap::Chain(nullptr);

// The first match wins, starting with the most derived map, so a derived entry hides a base entry
// for the same message. WM_COMMAND must also match in both halves of wParam: a click on button 5
// arrives as 0x00000005, code 0 (BN_CLICKED) and id 5. Other messages match on their number alone.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, WPARAM wParam)
{
    const UINT code = HIWORD(wParam);
    const UINT id = LOWORD(wParam);
    for (; map; map = map->base) {
        for (std::size_t i = 0; i < map->count; ++i) {
            const MessageMapEntry& entry = map->entries[i];
            if (entry.message != message)
                continue;
            if (message == WM_COMMAND && (entry.code != code || entry.id != id))
                continue;
            return &entry;
        }
    }
    return nullptr;
}

CWnd::~CWnd()
{
    if (m_hWnd)
        UnsubclassWindow();
    // Compared separately because UnsubclassWindow leaves m_pMainWnd alone, and the object may
    // have been detached already.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    // The cast back from void* is valid because SubclassWindow stores a CWnd*, not a pointer to a
    // derived class.
    return window ? static_cast<CWnd*>(::GetPropA(window, kObjectProperty)) : nullptr;
}

void CWnd::SubclassWindow(HWND window)
{
    if (!window || m_hWnd || FromHandlePermanent(window))
        throw CInvalidArgException(CString("The window cannot be attached to a second object."));
    if (!::SetPropA(window, kObjectProperty, this))
        throw CInvalidArgException(CString("The window cannot be attached."));
    // The property, m_hWnd and m_unicode are all set before the procedure is swapped, so the first
    // message to reach WndProc finds a usable object.
    m_hWnd = window;
    ::SetLastError(0);
    m_unicode = ::IsWindowUnicode(window) != FALSE;
    const auto procedure = reinterpret_cast<LONG_PTR>(&CWnd::WndProc);
    const LONG_PTR previous = m_unicode ? ::SetWindowLongPtrW(window, GWLP_WNDPROC, procedure)
                                        : ::SetWindowLongPtrA(window, GWLP_WNDPROC, procedure);
    // Zero can be a legitimate previous value, so failure also needs a nonzero last error; that is
    // why the error is cleared beforehand. On failure the property and m_hWnd are undone, leaving
    // the object free to attach again.
    if (previous == 0 && ::GetLastError() != 0) {
        ::RemovePropA(window, kObjectProperty);
        m_hWnd = nullptr;
        throw CInvalidArgException(CString("The window cannot be attached."));
    }
    m_pfnSuper = reinterpret_cast<WNDPROC>(previous);
}

HWND CWnd::UnsubclassWindow()
{
    HWND window = m_hWnd;
    if (!window)
        return nullptr;
    // Only our own procedure is replaced: a window subclassed again after us keeps the
    // later procedure (which will pass messages to ours, which passes them on unhandled).
    const LONG_PTR current = m_unicode ? ::GetWindowLongPtrW(window, GWLP_WNDPROC)
                                       : ::GetWindowLongPtrA(window, GWLP_WNDPROC);
    if (current == reinterpret_cast<LONG_PTR>(&CWnd::WndProc)) {
        const auto super = reinterpret_cast<LONG_PTR>(m_pfnSuper);
        if (m_unicode)
            ::SetWindowLongPtrW(window, GWLP_WNDPROC, super);
        else
            ::SetWindowLongPtrA(window, GWLP_WNDPROC, super);
    }
    ::RemovePropA(window, kObjectProperty);
    m_hWnd = nullptr;
    return window;
}

void CWnd::OnWindowGone()
{
    UnsubclassWindow();
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
}

int CWnd::MessageBox(const char* text, const char* caption, unsigned type)
{
    // The station's texts in their code page, the application's name (the executable's,
    // read in the ANSI code page) in that page; both shown through MessageBoxW.
    if (caption)
        return ShowWideMessageBox(m_hWnd, text, kStationCodePage, caption, kStationCodePage, type);
    return ShowWideMessageBox(m_hWnd, text, kStationCodePage, AfxGetAppName(), CP_ACP, type);
}

HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL,
                                                  reinterpret_cast<LPARAM>(icon)));
}

void CWnd::GetWindowText(CString& text) const
{
    // The reported length may exceed the real one, so the count actually copied sets the final
    // length. A length of 5 asks for 6 bytes, the extra one for the NUL; an empty window or a
    // failed call leaves text empty.
    const int length = ::GetWindowTextLengthA(m_hWnd);
    char* buffer = text.GetBuffer(length + 1);
    const int copied = length > 0 ? ::GetWindowTextA(m_hWnd, buffer, length + 1) : 0;
    text.ReleaseBuffer(copied);
}

std::wstring CWnd::GetWindowTextWide() const
{
    const int length = ::GetWindowTextLengthW(m_hWnd);
    if (length <= 0)
        return std::wstring();
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(m_hWnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

void CWnd::CenterWindow()
{
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    // A hidden or minimised owner has no useful position on screen, so the window is then centred
    // on its own monitor instead.
    if (owner && (!::IsWindowVisible(owner) || ::IsIconic(owner)))
        owner = nullptr;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoA(::MonitorFromWindow(owner ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST),
                      &monitor);
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    RECT centreOn = monitor.rcWork;
    if (owner)
        ::GetWindowRect(owner, &centreOn);
    const auto box = [](const RECT& r) { return CentringBox{r.left, r.top, r.right, r.bottom}; };
    const CentringPoint origin = CentredOrigin(box(window), box(centreOn), box(monitor.rcWork));
    ::SetWindowPos(m_hWnd, nullptr, origin.x, origin.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

LRESULT CALLBACK CWnd::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = FromHandlePermanent(window);
    if (!wnd)
        // Not ours (any more).
        return ::IsWindowUnicode(window) ? ::DefWindowProcW(window, message, wParam, lParam)
                                         : ::DefWindowProcA(window, message, wParam, lParam);
    LRESULT result = 0;
    {
        // The inner block ends the scope before the paint and destroy steps below. Those use the
        // window parameter, since a handler that destroys the window leaves m_hWnd null.
        CurrentMessageScope scope(*wnd, message, wParam, lParam);
        result = GuardHandler(window, LRESULT(0),
                              [&] { return wnd->WindowProc(message, wParam, lParam); });
    }
    if (message == WM_PAINT && ::GetUpdateRect(window, nullptr, FALSE)) {
        // A paint handler that failed before it validated: without this the system
        // would send WM_PAINT again at once, and the error box with it, for ever.
        ::ValidateRect(window, nullptr);
    }
    // Done after the handler, so the earlier procedure still receives WM_NCDESTROY, the last
    // message a window gets, through an attached object.
    if (message == WM_NCDESTROY)
        wnd->OnWindowGone();
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (const MessageMapEntry* entry = FindMessageEntry(GetMessageMap(), message, wParam))
        return entry->handler(*this, wParam, lParam);
    return DefWindowProc(message, wParam, lParam);
}

// The earlier procedure may be a handle rather than a plain address, so it has to go through
// CallWindowProc, in the A or W form it was fetched with.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_unicode)
        return m_pfnSuper ? ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam)
                          : ::DefWindowProcW(m_hWnd, message, wParam, lParam);
    return m_pfnSuper ? ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam)
                      : ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// If a WM_TIMER handler sends another message to this window, the saved values are back by the
// time that call returns, so Default() still passes on WM_TIMER.
LRESULT CWnd::Default()
{
    return DefWindowProc(m_currentMessage, m_currentWParam, m_currentLParam);
}

// The parameters are unnamed because Default() uses the stored message; a derived handler that
// passes changed values here does not alter what the system sees.
void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}

void CWnd::OnPaint()
{
    Default();
}

void CWnd::OnTimer(UINT_PTR)
{
    Default();
}

HCURSOR CWnd::OnQueryDragIcon()
{
    return reinterpret_cast<HCURSOR>(Default());
}
