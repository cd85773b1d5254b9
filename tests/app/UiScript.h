#pragma once
// Drives the dialogs from inside their own message loops.
//
// A script is a list of steps run one after another on a thread timer of the test's
// (GUI) thread: whatever loop runs there (a dialog's modal loop, the About box's nested
// one, a message box's) dispatches the timer, so the steps act and look while the
// dialogs run exactly as they do for a user. A step returns true when it is done, false
// to be called again on the next tick (to wait for a window to appear). One step runs a
// tick, and a thread's timer is due only once its posted messages are handled, so each
// step sees what the one before it caused. Steps must not block: they post messages
// rather than send those that start a modal loop.
//
// A step not done within its time fails the test; the script then asks every window of
// the thread to close on every tick, so that the modal loops end and the test returns.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class UiScript {
public:
    using Step = std::function<bool()>;

    explicit UiScript(DWORD stepTimeoutMs = 10000) : m_stepTimeoutMs(stepTimeoutMs) {}
    ~UiScript();
    UiScript(const UiScript&) = delete;
    UiScript& operator=(const UiScript&) = delete;

    // Adds a step; what names it in failure messages.
    UiScript& Then(std::string what, Step step);
    // Adds a step that waits (returns false) for ms milliseconds and is then done.
    UiScript& Wait(DWORD ms);
    // Arms the timer: the steps run once a message loop runs on this thread.
    void Start();

    bool Finished() const { return m_next == m_steps.size() && !m_failed; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void RunDue();

    struct Named {
        std::string what;
        Step step;
    };
    std::vector<Named> m_steps;
    std::size_t m_next = 0;
    DWORD m_stepTimeoutMs;
    DWORD m_stepStart = 0;
    UINT_PTR m_timer = 0;
    bool m_inStep = false;  // a tick inside a step (a step's own loop) waits
    bool m_failed = false;
};

// The visible top-level window of this thread whose text (read with GetWindowTextA) is
// caption, or null.
HWND FindThreadWindow(const std::string& caption);
// All top-level windows of this thread, visible or not.
std::vector<HWND> ThreadWindows();
// A visible dialog-class (#32770) window of this thread other than dialog: a message
// box, or null.
HWND FindMessageBox(HWND dialog);
// A window's text.
std::string WindowText(HWND window);
// The folder of the running test program (with a trailing backslash), which also holds
// Tarvik.exe and the resource modules.
std::string ProgramFolder();

struct MenuItem {
    UINT type;  // MFT_SEPARATOR, MFT_STRING...
    UINT id;
    std::string text;
};
std::vector<MenuItem> MenuItems(HMENU menu);
