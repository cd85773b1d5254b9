#pragma once
// The one way the window layer includes the Win32 headers.
//
// The program is built for the multibyte character set: every call it makes is the ANSI
// form (MessageBoxA, AppendMenuA, ShellExecuteA), named outright. windows.h maps many
// names to those forms by macro; our classes keep the framework's method names, so the
// macro for MessageBox is taken away here: CWnd::MessageBox overrides
// IMessageOwner::MessageBox, which the label code declares without windows.h, and both
// must carry the same name.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>

#undef MessageBox
