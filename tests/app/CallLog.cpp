/*
 * Records the calls a program makes to chosen user32 and kernel32 functions, so that tests can
 * check them. The constructor publishes the log in g_log and makes an ImportHook for each row of
 * its table; a replacement notes the call if it is one to record, and passes it to the real
 * function through Original(). InitCommonControlsEx is reached another way: the GetProcAddress
 * replacement hands out a wrapper for it. Of() then picks entries by name and Names() joins their
 * names for comparison. The hooks share file-level state, so only one log may be alive at a time.
 */
#include "CallLog.h"

#include <commctrl.h>

#include <cstring>
#include <string>

namespace {

// The hooks use it without a null check, so it must be set for as long as one of them can be
// called.
CallLog* g_log = nullptr;  // the log that the hooks write to
// Not owners: the ImportHook objects belong to the log's m_hooks, and these pointers are good only
// while that log lives. 14 of the 16 slots are in use; more than 16 hooks need a larger array.
ImportHook* g_hooks[16];   // by the indexes below, for Original()

// A new hook needs a value here, before hookCount, and a row with the same value in the
// constructor's table; Original() finds the real function by it.
enum HookIndex {
    hookSetTimer,
    hookKillTimer,
    hookGetSystemMenu,
    hookAppendMenuA,
    hookSendMessageA,
    hookDrawIcon,
    hookGetProcAddress,
    hookLoadLibraryExA,
    hookRegisterApplicationRestart,
    hookCreateDialogParamW,
    hookSetWindowLongPtrA,
    hookSetWindowLongPtrW,
    hookMessageBoxA,
    hookMessageBoxW,
    hookCount
};

// F is the pointer type of the real function, taken with decltype at the call, so arguments and
// calling convention follow the Windows declaration.
template <class F>
F Original(HookIndex index)
{
    return g_hooks[index]->Original<F>();
}

std::string Utf8(const wchar_t* text)
{
    if (!text)
        return std::string();
    // A length of -1 makes the size include the terminating null: L"abc" gives 4, and out is made
    // 3 long. The second call writes its null onto the string's own terminator. A failure gives 0
    // and so an empty string.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1)
        ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

// SetTimer: a = id, b = elapse (ms), c = the callback.
UINT_PTR WINAPI HookSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC callback)
{
    // The values stand in the order function, window, a, b, c, text, caption. The id is the one
    // asked for; with a null window SetTimer picks its own and returns it, which is not recorded.
    g_log->Add({"SetTimer", window, id, elapse, reinterpret_cast<UINT_PTR>(callback), "", ""});
    return Original<decltype(&::SetTimer)>(hookSetTimer)(window, id, elapse, callback);
}

// KillTimer: a = id.
BOOL WINAPI HookKillTimer(HWND window, UINT_PTR id)
{
    g_log->Add({"KillTimer", window, id, 0, 0, "", ""});
    return Original<decltype(&::KillTimer)>(hookKillTimer)(window, id);
}

// GetSystemMenu: a = revert, b = the menu returned.
HMENU WINAPI HookGetSystemMenu(HWND window, BOOL revert)
{
    // Called before the entry is made, unlike in the other recording hooks, because the entry
    // holds the menu that comes back.
    HMENU menu = Original<decltype(&::GetSystemMenu)>(hookGetSystemMenu)(window, revert);
    g_log->Add({"GetSystemMenu", window, static_cast<UINT_PTR>(revert),
                reinterpret_cast<UINT_PTR>(menu), 0, "", ""});
    return menu;
}

// AppendMenuA: a = the menu, b = flags, c = id; text for MF_STRING items.
BOOL WINAPI HookAppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text)
{
    // MF_STRING is 0 and cannot be tested as a bit, so a string item is one with none of these
    // flags. With them, text may be a bitmap handle or the program's own data and must not be read
    // as characters.
    const bool isString = (flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) == 0;
    g_log->Add({"AppendMenuA", nullptr, reinterpret_cast<UINT_PTR>(menu), flags, id,
                isString && text ? text : "", ""});
    return Original<decltype(&::AppendMenuA)>(hookAppendMenuA)(menu, flags, id, text);
}

// SendMessageA, only WM_SETICON and WM_ICONERASEBKGND: a = wParam, b = lParam.
LRESULT WINAPI HookSendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETICON)
        g_log->Add({"WM_SETICON", window, wParam, static_cast<UINT_PTR>(lParam), 0, "", ""});
    else if (message == WM_ICONERASEBKGND)
        g_log->Add({"WM_ICONERASEBKGND", window, wParam, static_cast<UINT_PTR>(lParam), 0, "", ""});
    return Original<decltype(&::SendMessageA)>(hookSendMessageA)(window, message, wParam, lParam);
}

// DrawIcon: a = x, b = y (as signed values), c = the icon.
BOOL WINAPI HookDrawIcon(HDC dc, int x, int y, HICON icon)
{
    // A negative coordinate wraps to a large unsigned value; cast back to INT_PTR it is the same
    // number again, so -1 reads as -1.
    g_log->Add({"DrawIcon", nullptr, static_cast<UINT_PTR>(static_cast<INT_PTR>(x)),
                static_cast<UINT_PTR>(static_cast<INT_PTR>(y)), reinterpret_cast<UINT_PTR>(icon),
                "", ""});
    return Original<decltype(&::DrawIcon)>(hookDrawIcon)(dc, x, y, icon);
}

// InitCommonControlsEx: a = dwSize, b = dwICC. The program looks it up in comctl32 at
// run time, so it is hooked through GetProcAddress below.
decltype(&::InitCommonControlsEx) g_initCommonControlsEx = nullptr;

BOOL WINAPI HookInitCommonControlsEx(const INITCOMMONCONTROLSEX* controls)
{
    // A null pointer is logged as two zeros and still passed on, so the program gets the real
    // function's answer.
    g_log->Add({"InitCommonControlsEx", nullptr, controls ? controls->dwSize : 0,
                controls ? controls->dwICC : 0, 0, "", ""});
    return g_initCommonControlsEx(controls);
}

// GetProcAddress: hands out HookInitCommonControlsEx for InitCommonControlsEx; every
// other look-up is passed on unrecorded (the runtime libraries make their own).
FARPROC WINAPI HookGetProcAddress(HMODULE module, LPCSTR name)
{
    const FARPROC found = Original<decltype(&::GetProcAddress)>(hookGetProcAddress)(module, name);
    // The order matters: a name whose high word is zero is an ordinal, not a pointer, and strcmp
    // would read from a bad address. A failed look-up stays a failure, so the wrapper is given out
    // only where the real function exists.
    if (!found || !HIWORD(reinterpret_cast<UINT_PTR>(name)) ||
        std::strcmp(name, "InitCommonControlsEx") != 0)
        return found;
    // Stored before the wrapper's address leaves this function, as the wrapper calls through it
    // unchecked.
    g_initCommonControlsEx =
        reinterpret_cast<decltype(&::InitCommonControlsEx)>(reinterpret_cast<void (*)()>(found));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&HookInitCommonControlsEx));
}

// LoadLibraryExA: text = the name, b = flags.
HMODULE WINAPI HookLoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags)
{
    // Logged before loading, so a library that fails to load is in the log too.
    g_log->Add({"LoadLibraryExA", nullptr, 0, flags, 0, name ? name : "", ""});
    return Original<decltype(&::LoadLibraryExA)>(hookLoadLibraryExA)(name, file, flags);
}

// RegisterApplicationRestart: a = 1 when a command line was given (its text in text),
// b = flags.
HRESULT WINAPI HookRegisterApplicationRestart(PCWSTR commandLine, DWORD flags)
{
    // The comparison gives 1 or 0 and tells a null command line from an empty one, both of which
    // have "" as their text.
    g_log->Add({"RegisterApplicationRestart", nullptr, commandLine != nullptr, flags, 0,
                Utf8(commandLine), ""});
    return Original<decltype(&::RegisterApplicationRestart)>(hookRegisterApplicationRestart)(
        commandLine, flags);
}

// CreateDialogParamW: window = the owner, a = the template id, b = the module.
HWND WINAPI HookCreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC procedure,
                                   LPARAM param)
{
    // A template named by MAKEINTRESOURCE carries its id in the pointer itself, so
    // MAKEINTRESOURCEW(102) is logged as a = 102.
    g_log->Add({"CreateDialogParamW", owner, reinterpret_cast<UINT_PTR>(name),
                reinterpret_cast<UINT_PTR>(module), 0, "", ""});
    return Original<decltype(&::CreateDialogParamW)>(hookCreateDialogParamW)(module, name, owner,
                                                                             procedure, param);
}

// SetWindowLongPtrA and SetWindowLongPtrW, only GWLP_WNDPROC: a = the window's control
// id, b = the new procedure.
LONG_PTR WINAPI HookSetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    if (index == GWLP_WNDPROC)
        g_log->Add({"SetWindowProcedure", window, static_cast<UINT_PTR>(::GetDlgCtrlID(window)),
                    static_cast<UINT_PTR>(value), 0, "", ""});
    return Original<decltype(&::SetWindowLongPtrA)>(hookSetWindowLongPtrA)(window, index, value);
}

LONG_PTR WINAPI HookSetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    // The same entry name as in the A version, so one Of("SetWindowProcedure") finds both.
    if (index == GWLP_WNDPROC)
        g_log->Add({"SetWindowProcedure", window, static_cast<UINT_PTR>(::GetDlgCtrlID(window)),
                    static_cast<UINT_PTR>(value), 0, "", ""});
    return Original<decltype(&::SetWindowLongPtrW)>(hookSetWindowLongPtrW)(window, index, value);
}

// MessageBoxA: window = the owner, a = type; text and caption.
int WINAPI HookMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // Logged before the box opens, since the real call returns only when it is closed; a test can
    // read the entry while the box is up. A null caption, for which Windows shows its own default
    // title, stays distinct from an empty one.
    g_log->Add({"MessageBoxA", owner, type, 0, 0, text ? text : "", caption ? caption : "(null)"});
    return Original<decltype(&::MessageBoxA)>(hookMessageBoxA)(owner, text, caption, type);
}

// MessageBoxW: as MessageBoxA, with text and caption in UTF-8.
int WINAPI HookMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    g_log->Add({"MessageBoxW", owner, type, 0, 0, Utf8(text), caption ? Utf8(caption) : "(null)"});
    return Original<decltype(&::MessageBoxW)>(hookMessageBoxW)(owner, text, caption, type);
}

}  // namespace

CallLog::CallLog()
{
    // Set before the first hook is made, because a replacement may be called as soon as it is in
    // place.
    g_log = this;
    struct Entry {
        HookIndex index;
        const char* dll;
        const char* function;
        // As void* it has lost its signature, so the compiler cannot tell whether a replacement
        // matches the function in its row.
        void* replacement;
    };
    const Entry entries[] = {
        {hookSetTimer, "user32.dll", "SetTimer", reinterpret_cast<void*>(&HookSetTimer)},
        {hookKillTimer, "user32.dll", "KillTimer", reinterpret_cast<void*>(&HookKillTimer)},
        {hookGetSystemMenu, "user32.dll", "GetSystemMenu",
         reinterpret_cast<void*>(&HookGetSystemMenu)},
        {hookAppendMenuA, "user32.dll", "AppendMenuA", reinterpret_cast<void*>(&HookAppendMenuA)},
        {hookSendMessageA, "user32.dll", "SendMessageA",
         reinterpret_cast<void*>(&HookSendMessageA)},
        {hookDrawIcon, "user32.dll", "DrawIcon", reinterpret_cast<void*>(&HookDrawIcon)},
        {hookGetProcAddress, "kernel32.dll", "GetProcAddress",
         reinterpret_cast<void*>(&HookGetProcAddress)},
        {hookLoadLibraryExA, "kernel32.dll", "LoadLibraryExA",
         reinterpret_cast<void*>(&HookLoadLibraryExA)},
        {hookRegisterApplicationRestart, "kernel32.dll", "RegisterApplicationRestart",
         reinterpret_cast<void*>(&HookRegisterApplicationRestart)},
        {hookCreateDialogParamW, "user32.dll", "CreateDialogParamW",
         reinterpret_cast<void*>(&HookCreateDialogParamW)},
        {hookSetWindowLongPtrA, "user32.dll", "SetWindowLongPtrA",
         reinterpret_cast<void*>(&HookSetWindowLongPtrA)},
        {hookSetWindowLongPtrW, "user32.dll", "SetWindowLongPtrW",
         reinterpret_cast<void*>(&HookSetWindowLongPtrW)},
        {hookMessageBoxA, "user32.dll", "MessageBoxA", reinterpret_cast<void*>(&HookMessageBoxA)},
        {hookMessageBoxW, "user32.dll", "MessageBoxW", reinterpret_cast<void*>(&HookMessageBoxW)},
    };
    for (const Entry& entry : entries) {
        m_hooks.push_back(
            std::make_unique<ImportHook>(entry.dll, entry.function, entry.replacement));
        // The object stays where it is when m_hooks grows, since the vector moves only the
        // unique_ptrs.
        g_hooks[entry.index] = m_hooks.back().get();
    }
}

CallLog::~CallLog()
{
    // The hooks go first: a replacement called after g_log is null would write through a null
    // pointer.
    m_hooks.clear();
    g_log = nullptr;
}

std::string Utf8Of(const char* bytes, UINT codePage)
{
    // The flag makes the call fail on bytes the code page does not define, instead of substituting
    // others. The count includes the null: E9 in code page 1252 gives 2 units, and the result is
    // C3 A9.
    const int units = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, -1, nullptr, 0);
    // Returned as text, so a comparison in a test fails with the reason in view.
    if (units <= 0)
        return "(not valid in code page " + std::to_string(codePage) + ")";
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, -1, wide.data(), units);
    return Utf8(wide.c_str());
}

// Copies the entries whose name matches exactly, in the log's order. The names are those the hooks
// write, such as "WM_SETICON", not always that of the Windows function.
std::vector<Call> CallLog::Of(const std::string& function) const
{
    std::vector<Call> calls;
    for (const Call& call : m_calls)
        if (call.function == function)
            calls.push_back(call);
    return calls;
}

// Two entries give "KillTimer, SetTimer", so a test can compare a whole sequence as one string; no
// entries give "".
std::string Names(const std::vector<Call>& calls)
{
    std::string names;
    for (const Call& call : calls)
        names += (names.empty() ? "" : ", ") + call.function;
    return names;
}
