#pragma once
// The guard around message handlers. A C++ exception must never unwind through Win32's
// own frames (the window procedure's caller, DispatchMessage, the dialog manager): the
// window procedure, the dialog procedure, the modal loop's PreTranslateMessage call and
// the program's entry each run our code inside GuardHandler, which catches whatever
// leaves it and shows the framework's standard error box.

#include "Win32.h"

#include "Exceptions.h"
#include "text/CString.h"

#include <exception>
#include <new>

// What the error box says: text's bytes in codePage (CP_ACP: the ANSI code page).
struct ErrorText {
    CString text;
    UINT codePage;
};

// The standard error box: a stop icon and an OK button, owned by window's top-level
// window (none when window is null), captioned with the application's name, showing
// text, each converted from its code page and shown with MessageBoxW (WideMessageBox.h),
// so that a station text in code page 936 reads as Chinese on any system.
void ShowErrorBox(HWND window, const ErrorText& text) noexcept;

// The text the error box shows for the exception being handled (call only inside a
// catch block): a CException's GetErrorMessage in its own code page (for a file
// exception it names the file and the cause; a refused serial number's is a station
// text), what() of a standard exception, a fixed sentence otherwise, in the ANSI page.
ErrorText CurrentExceptionText() noexcept;

// Runs body() and returns its result; when an exception leaves it, shows the error box
// owned by window and returns fallback.
template <class R, class Body>
R GuardHandler(HWND window, R fallback, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        ShowErrorBox(window, CurrentExceptionText());
    }
    return fallback;
}
