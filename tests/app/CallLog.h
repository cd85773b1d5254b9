#pragma once
// Records, while it exists, what this program's code asks of a few Win32 functions, in
// order, and passes every call on to the real function. Tests read the order of the
// dialog's initialisation steps, the timers armed and the boxes shown from it.

#include "ImportHook.h"

#include <memory>
#include <string>
#include <vector>

struct Call {
    std::string function;  // the Win32 name; "WM_SETICON" etc. for SendMessageA's messages
    HWND window;           // the window the call is about, or null
    UINT_PTR a;            // the call's further arguments, as listed in CallLog.cpp
    UINT_PTR b;
    UINT_PTR c;
    std::string text;     // a text argument, or "" (UTF-8 for a W function's)
    std::string caption;  // a message box's caption
};

class CallLog {
public:
    CallLog();
    ~CallLog();
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    // Every call so far.
    const std::vector<Call>& Calls() const { return m_calls; }
    // The calls of one function, in order.
    std::vector<Call> Of(const std::string& function) const;

    // Adds a call (the hooks use it).
    void Add(Call call) { m_calls.push_back(std::move(call)); }

private:
    std::vector<Call> m_calls;
    std::vector<std::unique_ptr<ImportHook>> m_hooks;
};

// bytes in codePage as UTF-8, to compare with what a W function was given.
std::string Utf8Of(const char* bytes, UINT codePage);

// The names of calls, for failure messages: "SetTimer, AppendMenuA, ...".
std::string Names(const std::vector<Call>& calls);
