#pragma once
// What the dialog tests share: a fresh station folder as the current folder, and the
// main dialog with its members in reach.

#include "TarvikApp.h"
#include "TarvikDlg.h"
#include "TestSupport.h"
#include "UiScript.h"

// The main dialog, with the members the tests look at made public.
class ProbeDlg : public CTarvikDlg {
public:
    using CTarvikDlg::m_editSerial;
    using CTarvikDlg::m_frame;
    using CTarvikDlg::m_hIcon;
    using CTarvikDlg::m_preview;
};

// A step that closes the main dialog through its system menu's Close.
inline UiScript::Step CloseThroughSystemMenu(CWnd& dialog)
{
    return [&dialog] {
        ::PostMessageA(dialog.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    };
}

// Each test runs in a new folder that holds a usable Info.txt, as a station folder does
// after its read script has run, so that whatever the station cycle does while a test
// dialog is open finds its file and shows no box of its own. The main window pointer is
// the test's dialog while it runs (as start-up makes it) and null afterwards.
class DialogTest : public InTempFolder {
protected:
    void SetUp() override
    {
        InTempFolder::SetUp();
        WriteFileBytes("Info.txt",
                       "UUID=4C4C4544-0054-4410-8052-B4C04F565431\nSerialNumber=TST0001\n");
    }
    void TearDown() override
    {
        theApp.m_pMainWnd = nullptr;
        InTempFolder::TearDown();
    }

    // Runs dialog modally as the main window while script drives it; returns DoModal's
    // result.
    static INT_PTR RunMain(CDialog& dialog, UiScript& script)
    {
        theApp.m_pMainWnd = &dialog;
        script.Start();
        const INT_PTR result = dialog.DoModal();
        EXPECT_TRUE(script.Finished()) << "the dialog ended before its script";
        return result;
    }

    // Runs the main dialog until it shows, reads its system menu and closes it through
    // the menu's Close; returns the items. result, if given, receives DoModal's result.
    static std::vector<MenuItem> SystemMenuOfMainDialog(INT_PTR* result = nullptr);
};

inline std::vector<MenuItem> DialogTest::SystemMenuOfMainDialog(INT_PTR* result)
{
    ProbeDlg dialog;
    std::vector<MenuItem> items;
    UiScript script;
    script.Then("dialog shown", [&] { return dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd); })
        .Then("read the menu",
              [&] {
                  items = MenuItems(::GetSystemMenu(dialog.m_hWnd, FALSE));
                  return true;
              })
        .Then("close", CloseThroughSystemMenu(dialog));
    const INT_PTR ended = RunMain(dialog, script);
    if (result)
        *result = ended;
    return items;
}
