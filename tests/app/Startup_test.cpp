// Start-up: InitInstance initialises the common controls, registers for restart, names
// the registry key, runs the main dialog as the main window with no owner, and returns
// FALSE once it has closed.

#include "CallLog.h"
#include "DialogTest.h"
#include "ImportHook.h"

#include <gtest/gtest.h>

// The test program's application object, standing where Tarvik.exe has its own (a global
// by design, as there).
// NOLINTNEXTLINE(cert-err58-cpp)
CTarvikApp theApp;

namespace {

std::vector<EXECUTION_STATE> g_executionStates;  // what Tarvik asked of SetThreadExecutionState
const ImportHook* g_executionStateHook = nullptr;

EXECUTION_STATE WINAPI RecordExecutionState(EXECUTION_STATE state)
{
    g_executionStates.push_back(state);
    return g_executionStateHook->Original<decltype(&::SetThreadExecutionState)>()(state);
}

}  // namespace

// The display and the system kept on while the dialog shows, and given back when it
// closes: the scanner reads the screen.
TEST_F(DialogTest, TheDisplayStaysOnForTheDialogsLife)
{
    const ImportHook hook("kernel32.dll", "SetThreadExecutionState",
                          reinterpret_cast<void*>(&RecordExecutionState));
    g_executionStateHook = &hook;
    g_executionStates.clear();
    std::vector<EXECUTION_STATE> whileShown;
    UiScript script;
    HWND window = nullptr;
    script
        .Then("main dialog shown", [&] { return (window = FindThreadWindow("Tarvik")) != nullptr; })
        .Then("look", [&] {
            whileShown = g_executionStates;
            ::PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        });
    script.Start();
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_TRUE(script.Finished());
    g_executionStateHook = nullptr;
    const EXECUTION_STATE on = ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED;
    EXPECT_EQ(whileShown, std::vector<EXECUTION_STATE>{on});
    EXPECT_EQ(g_executionStates, (std::vector<EXECUTION_STATE>{on, ES_CONTINUOUS}));
}

TEST_F(DialogTest, InitInstanceRunsTheMainDialogAndReturnsFalse)
{
    EXPECT_EQ(theApp.m_dwRestartManagerSupportFlags, CWinApp::restartManagerSupportRestart);

    CallLog log;
    HWND window = nullptr;
    bool wasMainWindow = false;
    UiScript script;
    script
        .Then("main dialog shown", [&] { return (window = FindThreadWindow("Tarvik")) != nullptr; })
        .Then("look", [&] {
            wasMainWindow = theApp.m_pMainWnd && theApp.m_pMainWnd->m_hWnd == window;
            EXPECT_STREQ(theApp.m_pszRegistryKey, "Local AppWizard-Generated Applications");
            ::PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        });
    script.Start();
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_TRUE(script.Finished());

    EXPECT_TRUE(wasMainWindow);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr) << "cleared when the dialog went";
    EXPECT_FALSE(::IsWindow(window));

    // The start-up calls in their order.
    std::vector<Call> steps;
    for (const Call& call : log.Calls())
        if ((call.function == "LoadLibraryExA" &&
             call.text.find("comctl32") != std::string::npos) ||
            call.function == "InitCommonControlsEx" ||
            call.function == "RegisterApplicationRestart" || call.function == "CreateDialogParamW")
            steps.push_back(call);
    ASSERT_EQ(steps.size(), 4u) << Names(steps);
    // comctl32 is no known DLL: it comes from the system folder alone, never from the
    // station's folder, and is not imported.
    EXPECT_EQ(steps[0].function, "LoadLibraryExA");
    EXPECT_EQ(steps[0].text, "comctl32.dll");
    EXPECT_EQ(steps[0].b, static_cast<UINT_PTR>(LOAD_LIBRARY_SEARCH_SYSTEM32));
    EXPECT_EQ(steps[1].function, "InitCommonControlsEx");
    EXPECT_EQ(steps[1].a, 8u);
    EXPECT_EQ(steps[1].b, static_cast<UINT_PTR>(ICC_WIN95_CLASSES));
    EXPECT_EQ(steps[2].function, "RegisterApplicationRestart");
    EXPECT_EQ(steps[2].a, 1u) << "a restart command line";
    char folder[MAX_PATH] = "";
    ::GetCurrentDirectoryA(MAX_PATH, folder);
    EXPECT_EQ(steps[2].text, std::string("--restart-in-folder \"") + folder + "\"")
        << "the station folder, for the restarted process to work in";
    EXPECT_EQ(steps[2].b, 0u) << "restart in every case the system offers";
    EXPECT_EQ(steps[3].function, "CreateDialogParamW");
    EXPECT_EQ(steps[3].a, static_cast<UINT_PTR>(IDD_MAIN_DIALOG));
    EXPECT_EQ(steps[3].window, nullptr) << "the main dialog has no owner";
}
