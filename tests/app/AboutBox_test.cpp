// The About item: system commands 0x0010 to 0x001F open the About box modally over the
// disabled main dialog; every other system command keeps the system's handling.

#include "CallLog.h"
#include "DialogTest.h"

#include <gtest/gtest.h>

namespace {

// The steps that wait for the box, inspect it and wait for it to go all look it up by this
// caption, so it must stay equal to the title the program gives the box.
constexpr char kAboutCaption[] = "About Tarvik";

// Ways to close the About box, as its user would.
enum class CloseBy { enterKey, escapeKey, okButton, closeButton };

// Gives the words for a closing method that go into step names and failure messages, so a failed
// run tells which case it was in.
const char* Name(CloseBy how)
{
    switch (how) {
    case CloseBy::enterKey: return "Enter";
    case CloseBy::escapeKey: return "Esc";
    case CloseBy::okButton: return "the OK button";
    case CloseBy::closeButton: return "the caption's Close";
    }
    return "?";
}

// Posts the input instead of sending it, so this returns before the box reacts and the script step
// that called it can finish. Keys go to the control with the focus, as real typing would, and to
// the box itself when no window of this thread has it. In the key messages the low word of the
// last argument is a repeat count of 1 and the next byte is the scan code, 0x1C for Enter and 0x01
// for Esc.
void Close(HWND about, CloseBy how)
{
    switch (how) {
    case CloseBy::enterKey:
        ::PostMessageA(::GetFocus() ? ::GetFocus() : about, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        break;
    case CloseBy::escapeKey:
        ::PostMessageA(::GetFocus() ? ::GetFocus() : about, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        break;
    case CloseBy::okButton: ::PostMessageA(::GetDlgItem(about, IDOK), BM_CLICK, 0, 0); break;
    case CloseBy::closeButton: ::PostMessageA(about, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    }
}

// Compares left + right and top + bottom, which are twice the centres, so no half pixel is lost to
// division. The tolerance of 2 is therefore one pixel of centre: edges 100 and 500 sum to 600,
// edges 200 and 401 to 601, and the difference of 1 passes.
bool CentredOver(HWND window, HWND owner)
{
    RECT a, b;
    ::GetWindowRect(window, &a);
    ::GetWindowRect(owner, &b);
    return std::abs((a.left + a.right) - (b.left + b.right)) <= 2 &&
           std::abs((a.top + a.bottom) - (b.top + b.bottom)) <= 2;
}

}  // namespace

TEST_F(DialogTest, AboutCommandsOpenTheBoxOverTheDisabledDialogAndClosingItReturns)
{
    struct Case {
        UINT command;
        CloseBy closeBy;
    };
    // Both ends of the range and two values inside it, each paired with a different way to close,
    // so four rounds cover the commands and the closing methods together.
    const Case cases[] = {
        {IDM_ABOUT_COMMAND, CloseBy::enterKey},
        {0x0011, CloseBy::escapeKey},
        {0x0018, CloseBy::okButton},
        {0x001F, CloseBy::closeButton},
    };
    ProbeDlg dialog;
    UiScript script;
    script.Then("dialog shown", [&] { return dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd); });
    for (const Case& c : cases) {
        const std::string what =
            "command " + std::to_string(c.command) + ", closed by " + Name(c.closeBy);
        // The steps run later, inside RunMain, when this loop has ended. They therefore hold c and
        // what by value; only dialog, which outlives the run, is held by reference.
        script
            .Then(what + ": open",
                  [&dialog, c] {
                      ::PostMessageA(dialog.m_hWnd, WM_SYSCOMMAND, c.command, 0);
                      return true;
                  })
            .Then(what + ": About box shown",
                  [] { return FindThreadWindow(kAboutCaption) != nullptr; })
            .Then(what + ": look and close",
                  [&dialog, c, what] {
                      HWND about = FindThreadWindow(kAboutCaption);
                      EXPECT_EQ(::GetWindow(about, GW_OWNER), dialog.m_hWnd) << what;
                      // A modal box disables its owner; without this check a modeless box with the
                      // same caption and owner would pass.
                      EXPECT_FALSE(::IsWindowEnabled(dialog.m_hWnd))
                          << what << ": the main dialog is not disabled";
                      EXPECT_TRUE(CentredOver(about, dialog.m_hWnd)) << what;
                      EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(about, IDOK))) << what;
                      // Comes last in the step, since the checks above need the box still open.
                      Close(about, c.closeBy);
                      return true;
                  })
            .Then(what + ": About box gone",
                  [] { return FindThreadWindow(kAboutCaption) == nullptr; })
            .Then(what + ": back to the main dialog", [&dialog, what] {
                EXPECT_TRUE(::IsWindowEnabled(dialog.m_hWnd)) << what;
                EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd)) << what;
                return true;
            });
    }
    script.Then("close", CloseThroughSystemMenu(dialog));
    // All four rounds run in one dialog, so this also shows that closing the box, even by Esc or
    // its Close command, did not end the main dialog with it.
    EXPECT_EQ(RunMain(dialog, script), IDCANCEL);
}

// With the low four bits masked off, 0x000F gives 0x0000 and 0x0020 stays 0x0020, so neither
// neighbour falls in the 0x0010 group. Minimise, restore and close then show that the real system
// commands still work.
TEST_F(DialogTest, OtherSystemCommandsKeepTheSystemsHandling)
{
    ProbeDlg dialog;
    bool aboutSeen = false;
    UiScript script;
    // Keeps an earlier sighting and lets the script go on either way, so the dialog is still
    // closed properly and the verdict falls after RunMain.
    const auto noAbout = [&] {
        aboutSeen = aboutSeen || FindThreadWindow(kAboutCaption) != nullptr;
        return true;
    };
    // The absence of a box cannot be waited for, so a fixed pause gives the two posted commands
    // time to open one before the look.
    script.Then("dialog shown", [&] { return dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd); })
        .Then("commands just outside the range",
              [&] {
                  ::PostMessageA(dialog.m_hWnd, WM_SYSCOMMAND, 0x000F, 0);
                  ::PostMessageA(dialog.m_hWnd, WM_SYSCOMMAND, 0x0020, 0);
                  return true;
              })
        .Wait(150)
        .Then("no About box", noAbout)
        .Then("minimise",
              [&] {
                  ::PostMessageA(dialog.m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
                  return true;
              })
        .Then("minimised", [&] { return ::IsIconic(dialog.m_hWnd) != FALSE; })
        .Then("restore",
              [&] {
                  ::PostMessageA(dialog.m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
                  return true;
              })
        .Then("restored",
              [&] { return !::IsIconic(dialog.m_hWnd) && ::IsWindowVisible(dialog.m_hWnd); })
        .Then("no About box after those", noAbout)
        .Then("close", CloseThroughSystemMenu(dialog));
    EXPECT_EQ(RunMain(dialog, script), IDCANCEL) << "SC_CLOSE ends the dialog as Cancel";
    EXPECT_FALSE(aboutSeen);
}

// Resource modules built from the same script without string 101, or with it empty.
TEST_F(DialogTest, WithoutTheAboutTextNeitherSeparatorNorItemIsAdded)
{
    // The system's own items, for comparison: the menu of a dialog with the text.
    const std::vector<MenuItem> withText = SystemMenuOfMainDialog();
    // Guards the size() - 2 below, which is unsigned and would wrap to a huge number for a shorter
    // menu.
    ASSERT_GE(withText.size(), 2u);

    for (const char* module : {"tarvik_res_without_about.dll", "tarvik_res_empty_about.dll"}) {
        const std::string path = ProgramFolder() + module;
        HMODULE resources = ::LoadLibraryA(path.c_str());
        ASSERT_NE(resources, nullptr) << path;
        {
            char text[64] = "unchanged";
            // LoadStringA returns 0 for a missing string and for an empty one, so one check proves
            // both modules fit the test.
            EXPECT_EQ(::LoadStringA(resources, IDS_ABOUT_MENU, text, sizeof text), 0) << module;
        }
        AfxSetResourceHandle(resources);
        // Made after the comparison menu was read, so the log holds no AppendMenuA call from the
        // dialog that has the text.
        CallLog log;
        INT_PTR result = 0;
        const std::vector<MenuItem> items = SystemMenuOfMainDialog(&result);
        EXPECT_EQ(result, IDCANCEL) << module;
        // The handle is reset before the module is freed, so no later resource look-up goes to an
        // unloaded module.
        AfxSetResourceHandle(nullptr);
        ::FreeLibrary(resources);

        EXPECT_TRUE(log.Of("AppendMenuA").empty()) << module;
        ASSERT_EQ(items.size(), withText.size() - 2) << module;
        // The separator and the item come last in the full menu, so the rest must match position
        // by position: with 9 items there, these are 7, compared at indexes 0 to 6.
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].id, withText[i].id) << module << ", item " << i;
            EXPECT_EQ(items[i].type, withText[i].type) << module << ", item " << i;
        }
    }
}
