#pragma once
// Message maps: which member handles which message, as plain static tables. The
// builders below are noexcept, so building a table at start-up cannot throw.
//
// A class with handlers declares, in its body,
//     static const MessageMapEntry s_messageEntries[];
//     static const MessageMap s_messageMap;
//     const MessageMap* GetMessageMap() const override { return &s_messageMap; }
// and defines both tables in its .cpp, the entries in the order they are to be searched:
//     const MessageMapEntry CMyDlg::s_messageEntries[] = {
//         msgmap::OnWmPaint<&CMyDlg::OnPaint>(),
//         msgmap::OnBnClicked<IDC_GO, &CMyDlg::OnGo>(),
//     };
//     const MessageMap CMyDlg::s_messageMap =
//         msgmap::Chain(&CDialogEx::s_messageMap, s_messageEntries);
// A class without handlers of its own chains an empty map:
//     const MessageMap CMyDlg::s_messageMap = msgmap::Chain(&CDialogEx::s_messageMap);
// The window procedure searches the most derived map first, entry by entry, then each
// base map in turn; the first match handles the message. Unmatched messages get the
// default handling (CWnd::DefWindowProc).

#include "Win32.h"

#include <cstddef>

class CWnd;

// Calls the member behind an entry: the window is the object the entry's class handles.
using MessageHandler = LRESULT (*)(CWnd& wnd, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    UINT message;  // WM_...
    UINT code;     // WM_COMMAND only: the notification code (BN_CLICKED); else 0
    UINT id;       // WM_COMMAND only: the control or command id; else 0
    MessageHandler handler;
};

struct MessageMap {
    const MessageMap* base;          // null for CWnd's own map
    const MessageMapEntry* entries;  // count of them; null when count is 0
    std::size_t count;
};

// The first entry for message (and, for WM_COMMAND, the code and id in wParam) in map
// or one of its bases; null if none.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, WPARAM wParam);

namespace msgmap {

// The class that declares a member function.
template <class M>
struct ClassOf;
template <class T, class R, class... A>
struct ClassOf<R (T::*)(A...)> {
    using type = T;
};

template <auto M>
using Target = typename ClassOf<decltype(M)>::type;

// Adapters from the window procedure's arguments to each handler signature.
template <auto M>
LRESULT CallNoArguments(CWnd& wnd, WPARAM, LPARAM)
{
    (static_cast<Target<M>&>(wnd).*M)();
    return 0;
}

template <auto M>
LRESULT CallSysCommand(CWnd& wnd, WPARAM wParam, LPARAM lParam)
{
    (static_cast<Target<M>&>(wnd).*M)(static_cast<UINT>(wParam), lParam);
    return 0;
}

template <auto M>
LRESULT CallTimer(CWnd& wnd, WPARAM wParam, LPARAM)
{
    (static_cast<Target<M>&>(wnd).*M)(static_cast<UINT_PTR>(wParam));
    return 0;
}

template <auto M>
LRESULT CallDpiChanged(CWnd& wnd, WPARAM wParam, LPARAM lParam)
{
    // The new DPI is in both words of wParam (x and y are always the same); lParam points
    // at the window rectangle the system suggests for it, in screen pixels.
    (static_cast<Target<M>&>(wnd).*M)(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
    return 0;
}

template <auto M>
LRESULT CallReturningHandle(CWnd& wnd, WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>((static_cast<Target<M>&>(wnd).*M)());
}

template <auto M>
LRESULT CallCopyData(CWnd& wnd, WPARAM wParam, LPARAM lParam)
{
    return (static_cast<Target<M>&>(wnd).*M)(reinterpret_cast<HWND>(wParam),
                                             reinterpret_cast<const COPYDATASTRUCT*>(lParam));
}

template <auto M>
LRESULT CallEndSession(CWnd& wnd, WPARAM wParam, LPARAM)
{
    (static_cast<Target<M>&>(wnd).*M)(static_cast<BOOL>(wParam));
    return 0;
}

// WM_ENDSESSION: void OnEndSession(BOOL ending); the process may end once it returns.
template <auto M>
constexpr MessageMapEntry OnWmEndSession() noexcept
{
    return {WM_ENDSESSION, 0, 0, &CallEndSession<M>};
}

// WM_SYSCOMMAND: void OnSysCommand(UINT id, LPARAM lParam)
template <auto M>
constexpr MessageMapEntry OnWmSysCommand() noexcept
{
    return {WM_SYSCOMMAND, 0, 0, &CallSysCommand<M>};
}

// WM_PAINT: void OnPaint()
template <auto M>
constexpr MessageMapEntry OnWmPaint() noexcept
{
    return {WM_PAINT, 0, 0, &CallNoArguments<M>};
}

// WM_QUERYDRAGICON: HCURSOR OnQueryDragIcon()
template <auto M>
constexpr MessageMapEntry OnWmQueryDragIcon() noexcept
{
    return {WM_QUERYDRAGICON, 0, 0, &CallReturningHandle<M>};
}

// WM_TIMER: void OnTimer(UINT_PTR id)
template <auto M>
constexpr MessageMapEntry OnWmTimer() noexcept
{
    return {WM_TIMER, 0, 0, &CallTimer<M>};
}

// WM_COPYDATA: LRESULT OnCopyData(HWND sender, const COPYDATASTRUCT* data), whose result
// is what the sender's SendMessage returns. The data is the system's copy, valid until
// the handler returns.
template <auto M>
constexpr MessageMapEntry OnWmCopyData() noexcept
{
    return {WM_COPYDATA, 0, 0, &CallCopyData<M>};
}

// WM_DPICHANGED (0x02E0; the headers name it only for newer targets), sent to a
// per-monitor-aware top-level window when its DPI changes: void OnDpiChanged(UINT dpi,
// const RECT* suggested)
inline constexpr UINT kWmDpiChanged = 0x02E0;
template <auto M>
constexpr MessageMapEntry OnWmDpiChanged() noexcept
{
    return {kWmDpiChanged, 0, 0, &CallDpiChanged<M>};
}

// A message of the program's own (WM_APP and up), its parameters unused: void OnX()
template <UINT Message, auto M>
constexpr MessageMapEntry OnMessage() noexcept
{
    static_assert(Message >= WM_APP, "the system's messages have builders of their own");
    return {Message, 0, 0, &CallNoArguments<M>};
}

// WM_COMMAND with the given notification code from the given control: void OnX()
template <UINT Code, UINT Id, auto M>
constexpr MessageMapEntry OnControl() noexcept
{
    return {WM_COMMAND, Code, Id, &CallNoArguments<M>};
}

// BN_CLICKED from a button: void OnX()
template <UINT Id, auto M>
constexpr MessageMapEntry OnBnClicked() noexcept
{
    return OnControl<BN_CLICKED, Id, M>();
}

// A command (menu, accelerator or button click, all code 0 = BN_CLICKED): void OnX()
template <UINT Id, auto M>
constexpr MessageMapEntry OnCommand() noexcept
{
    return OnControl<0, Id, M>();
}

template <std::size_t N>
constexpr MessageMap Chain(const MessageMap* base, const MessageMapEntry (&entries)[N]) noexcept
{
    return MessageMap{base, entries, N};
}

constexpr MessageMap Chain(const MessageMap* base) noexcept
{
    return MessageMap{base, nullptr, 0};
}

}  // namespace msgmap
