/*
 * Runs a test's scripted steps from a thread timer and finds the windows and menus those steps
 * look at. Start arms the timer, Tick passes each tick to the script held in g_script, and RunDue
 * calls the current step, moving on when it returns true. A step that overruns its time marks the
 * script failed, and later ticks only post close requests. The window finders all search the list
 * ThreadWindows gathers for the calling thread.
 */
#include "UiScript.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

UiScript* g_script = nullptr;  // the script whose timer runs; one at a time

}  // namespace

UiScript::~UiScript()
{
    if (m_timer)
        ::KillTimer(nullptr, m_timer);
    if (g_script == this)
        g_script = nullptr;
}

UiScript& UiScript::Then(std::string what, Step step)
{
    m_steps.push_back(Named{std::move(what), std::move(step)});
    return *this;
}

UiScript& UiScript::Wait(DWORD ms)
{
    // Held by pointer so that copies of the step share one deadline. Zero means not yet begun: the
    // wait counts from the step's first tick, not from when the script was built. A wait longer
    // than the step timeout fails the script.
    auto until = std::make_shared<DWORD>(0);
    return Then("wait " + std::to_string(ms) + " ms", [until, ms] {
        if (*until == 0)
            *until = ::GetTickCount() + ms;
        // The signed difference stays right when the tick count wraps: with a deadline of 5 and a
        // count of 0xFFFFFFFB it is -10, so the wait goes on.
        return static_cast<LONG>(::GetTickCount() - *until) >= 0;
    });
}

void UiScript::Start()
{
    g_script = this;
    m_stepStart = ::GetTickCount();
    // A timer without a window calls Tick with no pointer to the script, which is why g_script
    // must be set first.
    m_timer = ::SetTimer(nullptr, 0, 15, &UiScript::Tick);
    ASSERT_NE(m_timer, 0u) << "no thread timer for the script";
}

void CALLBACK UiScript::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_script)
        g_script->RunDue();
}

void UiScript::RunDue()
{
    // A step that runs its own message loop gets ticks dispatched inside it; without this guard
    // the same step would be entered again, as m_next has not moved yet.
    if (m_inStep)
        return;
    if (m_failed) {
        for (HWND window : ThreadWindows())
            ::PostMessageA(window, WM_CLOSE, 0, 0);
        return;
    }
    // One step a tick: the timer comes only once the posted messages are handled, so a
    // step always sees what the step before it caused.
    if (m_next == m_steps.size())
        return;
    m_inStep = true;
    const bool done = m_steps[m_next].step();
    m_inStep = false;
    if (done) {
        ++m_next;
        m_stepStart = ::GetTickCount();
    } else if (::GetTickCount() - m_stepStart > m_stepTimeoutMs) {
        ADD_FAILURE() << "step \"" << m_steps[m_next].what << "\" did not finish within "
                      << m_stepTimeoutMs << " ms";
        m_failed = true;
    }
}

std::vector<HWND> ThreadWindows()
{
    std::vector<HWND> windows;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

HWND FindMessageBox(HWND dialog)
{
    for (HWND window : ThreadWindows()) {
        char className[64] = "";
        ::GetClassNameA(window, className, sizeof className);
        if (window != dialog && ::IsWindowVisible(window) && std::string(className) == "#32770")
            return window;
    }
    return nullptr;
}

HWND FindThreadWindow(const std::string& caption)
{
    for (HWND window : ThreadWindows())
        if (::IsWindowVisible(window) && WindowText(window) == caption)
            return window;
    return nullptr;
}

std::string WindowText(HWND window)
{
    char text[512] = "";
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ProgramFolder()
{
    char path[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    // The + 1 keeps the separator: C:\bin\t.exe has its last one at index 6, so 7 characters
    // remain.
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::vector<MenuItem> MenuItems(HMENU menu)
{
    std::vector<MenuItem> items;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[256] = "";
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        ::GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        items.push_back(MenuItem{info.fType, info.wID, (info.fType & MFT_SEPARATOR) ? "" : text});
    }
    return items;
}
