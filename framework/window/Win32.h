#pragma once
// The one way the window layer includes the Win32 headers.
//
// The program is built for the multibyte character set: the calls it makes are the ANSI
// forms (MessageBoxA, AppendMenuA, ShellExecuteA), named outright. The exceptions are
// where text typed by the user travels: the dialogs are Unicode windows with a W modal
// loop (Dialog.cpp, Wnd.cpp), and the serial number is read as UTF-16 (AnsiText.h), so
// that a character outside the ANSI code page is refused rather than turned into "?". windows.h
// maps many names to those forms by macro; our classes keep the framework's method names, so the
// macro for MessageBox is taken away here: CWnd::MessageBox overrides
// IMessageOwner::MessageBox, which the label code declares without windows.h, and both
// must carry the same name.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>

#undef MessageBox
