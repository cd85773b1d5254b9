#pragma once
// The boxes and dialogs of ours that are open over the main dialog (a message box, the
// About box): the dialog-class windows of this thread that show, other than the main
// dialog itself.

#include "Win32.h"

#include <cstring>

// Tells each of those boxes that button (IDOK, IDCANCEL) was pressed: sent, so that each
// has taken it before this returns, or posted, so that it comes after what is already
// queued. Either way the loop that runs a box ends it once the handler that called this
// returns, and the handler that opened the box goes on as after that answer.
inline void PressOnOwnBoxes(HWND mainDialog, int button, bool send)
{
    struct Press {
        HWND mainDialog;
        WPARAM command;
        bool send;
    } press{mainDialog, MAKEWPARAM(button, BN_CLICKED), send};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            const auto& p = *reinterpret_cast<const Press*>(data);
            char name[16] = {};
            if (window != p.mainDialog && ::IsWindowVisible(window) &&
                ::GetClassNameA(window, name, sizeof name) && std::strcmp(name, "#32770") == 0) {
                if (p.send)
                    ::SendMessageW(window, WM_COMMAND, p.command, 0);
                else
                    ::PostMessageW(window, WM_COMMAND, p.command, 0);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&press));
}
