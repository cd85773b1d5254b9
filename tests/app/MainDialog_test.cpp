// The main dialog as the operator meets it: what is visible, the system menu, the
// icons, the first timer, how it is placed and how it closes.

#include "CallLog.h"
#include "DialogTest.h"
#include "IconPosition.h"

#include <gtest/gtest.h>

namespace {

// Runs the real dialog and works it from outside: each test hands RunMain a script whose steps act
// while the dialog is open, and RunMain returns once the dialog has closed. Steps copy what they
// see into locals captured by reference, because window handles and client rectangles can no
// longer be asked for afterwards, and most expectations then compare those copies. Where the order
// of Win32 calls matters, a CallLog made before the run is filtered by function, window and
// argument. Each script starts by waiting for a visible window and ends with a close, without
// which RunMain would have no reason to return.
struct ControlState {
    int id;
    bool visible;
    RECT rect;  // in the dialog's client coordinates
};

// Walks the dialog's direct children in z-order, which for a dialog's controls is the order of its
// template. The tests rely on this to match entry i with the i-th control of the template.
std::vector<ControlState> Controls(HWND dialog)
{
    std::vector<ControlState> controls;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        // GetWindowRect gives screen coordinates; mapping the RECT as two points turns both
        // corners into client coordinates, so a move of the whole dialog would not look like a
        // move of its controls.
        RECT rect;
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        // IsWindowVisible also looks at the parents, so this list must be taken while the dialog
        // itself is shown; otherwise every control would count as hidden.
        controls.push_back(
            ControlState{::GetDlgCtrlID(child), ::IsWindowVisible(child) != FALSE, rect});
    }
    return controls;
}

// RECT has no comparison of its own, and four separate edges also catch a control that was resized
// without being moved.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST_F(DialogTest, OnlyThePreviewIsVisibleAndResizingMovesNoControl)
{
    ProbeDlg dialog;
    std::vector<ControlState> atStart, afterResize;
    UiScript script;
    script.Then("dialog shown", [&] { return dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd); })
        .Then("look",
              [&] {
                  // The list is taken before the resize in the same step, so nothing the resize
                  // triggers can slip into it.
                  atStart = Controls(dialog.m_hWnd);
                  // The outer size is needed because SetWindowPos takes the outer size too: the
                  // window grows by exactly 200 by 150 pixels. The two zeros for the position are
                  // ignored under SWP_NOMOVE.
                  RECT window;
                  ::GetWindowRect(dialog.m_hWnd, &window);
                  ::SetWindowPos(dialog.m_hWnd, nullptr, 0, 0, window.right - window.left + 200,
                                 window.bottom - window.top + 150, SWP_NOMOVE | SWP_NOZORDER);
                  return true;
              })
        .Wait(100)
        .Then("look after resizing",
              [&] {
                  afterResize = Controls(dialog.m_hWnd);
                  return true;
              })
        .Then("close", CloseThroughSystemMenu(dialog));
    // IDCANCEL is the result of a close through the system menu; the lists are compared after this
    // line because both steps have run by then.
    EXPECT_EQ(RunMain(dialog, script), IDCANCEL);

    // Template order: the label (-1), the edit, confirm, frame, show, preview.
    const int order[] = {0xFFFF,    IDC_SERIAL_EDIT, IDC_CONFIRM_BUTTON,
                         IDC_FRAME, IDC_SHOW_BUTTON, IDC_PREVIEW};
    // An assertion, not an expectation: the loop indexes order with i, so a further control would
    // read beyond the array.
    ASSERT_EQ(atStart.size(), std::size(order));
    for (std::size_t i = 0; i < atStart.size(); ++i) {
        // The label's id of -1 becomes 0xFFFF under the mask, which is how the array holds it; the
        // other ids fit in 16 bits and stay as they are.
        EXPECT_EQ(atStart[i].id & 0xFFFF, order[i]) << "control " << i;
        EXPECT_EQ(atStart[i].visible, order[i] == IDC_PREVIEW) << "control " << order[i];
    }
    // Guards the indexing of the second list, and fails if the resize made a control appear or
    // vanish.
    ASSERT_EQ(afterResize.size(), atStart.size());
    for (std::size_t i = 0; i < atStart.size(); ++i) {
        EXPECT_TRUE(SameRect(atStart[i].rect, afterResize[i].rect))
            << "control " << order[i] << " moved";
        EXPECT_EQ(afterResize[i].visible, atStart[i].visible) << "control " << order[i];
    }
}

TEST_F(DialogTest, SystemMenuEndsWithASeparatorAndTheAboutItem)
{
    const std::vector<MenuItem> items = SystemMenuOfMainDialog();

    // Two items are the dialog's own, so three means that at least one system item is left before
    // them. It also keeps size() - 2 from wrapping around on a short menu.
    ASSERT_GE(items.size(), 3u);
    const MenuItem& separator = items[items.size() - 2];
    const MenuItem& about = items.back();
    EXPECT_TRUE(separator.type & MFT_SEPARATOR);
    EXPECT_FALSE(about.type & MFT_SEPARATOR);
    EXPECT_EQ(about.id, static_cast<UINT>(IDM_ABOUT_COMMAND));
    EXPECT_EQ(about.text, "&About Tarvik...");
    // The system's own items come first, once each: nothing was added twice.
    int separators = 0, abouts = 0;
    for (const MenuItem& item : items) {
        // Separators get a lower bound below, as the system's own part of the menu can hold some
        // too, while the About command must occur exactly once.
        separators += (item.type & MFT_SEPARATOR) ? 1 : 0;
        abouts += item.id == IDM_ABOUT_COMMAND ? 1 : 0;
    }
    EXPECT_EQ(abouts, 1);
    EXPECT_GE(separators, 1);
}

// The initialisation's steps in their order, as the Win32 calls show them: the menu
// item, the big and the small icon, and timer 2 armed last, once.
TEST_F(DialogTest, InitialisationAddsTheItemThenSetsTheIconsThenArmsTheReadTimerOnce)
{
    CallLog log;
    ProbeDlg dialog;
    HWND window = nullptr;  // m_hWnd is null again once the dialog is gone
    UiScript script;
    script.Then("dialog shown", [&] { return dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd); })
        .Then("note the window",
              [&] {
                  window = dialog.m_hWnd;
                  return true;
              })
        .Wait(300)  // timer 2 is due many times over: it is still armed only once
        .Then("close", CloseThroughSystemMenu(dialog));
    RunMain(dialog, script);

    // The filter keeps the log's order, so the indices below check the order across different
    // functions. AppendMenuA is taken for any menu; icons and timers count for this window alone,
    // and of the timers just TIMER_READ.
    std::vector<Call> steps;
    for (const Call& call : log.Calls()) {
        if (call.function == "AppendMenuA" ||
            (call.function == "WM_SETICON" && call.window == window) ||
            (call.function == "SetTimer" && call.window == window &&
             call.a == CTarvikDlg::TIMER_READ))
            steps.push_back(call);
    }
    // Five is two menu items, two icons and one timer. A timer armed again at each tick would make
    // the list longer and fail here, before any index is used.
    ASSERT_EQ(steps.size(), 5u) << Names(steps);
    EXPECT_EQ(steps[0].function, "AppendMenuA");
    // The separator is tested as a bit, but the item after it by its whole value: MF_STRING is 0,
    // so masking with it would accept any flags.
    EXPECT_EQ(steps[0].b & MF_SEPARATOR, static_cast<UINT_PTR>(MF_SEPARATOR));
    EXPECT_EQ(steps[1].function, "AppendMenuA");
    EXPECT_EQ(steps[1].b, static_cast<UINT_PTR>(MF_STRING));
    EXPECT_EQ(steps[1].c, static_cast<UINT_PTR>(IDM_ABOUT_COMMAND));
    EXPECT_EQ(steps[1].text, "&About Tarvik...");
    EXPECT_EQ(steps[2].function, "WM_SETICON");
    EXPECT_EQ(steps[2].a, static_cast<UINT_PTR>(ICON_BIG));
    EXPECT_EQ(steps[2].b, reinterpret_cast<UINT_PTR>(dialog.m_hIcon));
    EXPECT_EQ(steps[3].function, "WM_SETICON");
    EXPECT_EQ(steps[3].a, static_cast<UINT_PTR>(ICON_SMALL));
    EXPECT_EQ(steps[3].b, reinterpret_cast<UINT_PTR>(dialog.m_hIcon));
    EXPECT_EQ(steps[4].function, "SetTimer");
    EXPECT_EQ(steps[4].a, static_cast<UINT_PTR>(CTarvikDlg::TIMER_READ));
    // The timer's interval in milliseconds, so the script's wait of 300 covers about 30 periods.
    EXPECT_EQ(steps[4].b, 10u);
    EXPECT_EQ(steps[4].c, 0u) << "no callback: WM_TIMER reaches the dialog";
    // The system menu asked for as it is, not reset.
    ASSERT_FALSE(log.Of("GetSystemMenu").empty());
    // TRUE would put the window's menu back to the system's default and return no menu to append
    // to.
    EXPECT_EQ(log.Of("GetSystemMenu").front().a, static_cast<UINT_PTR>(FALSE));
    // The items went to that menu.
    EXPECT_EQ(steps[0].a, log.Of("GetSystemMenu").front().b);

    // Timers with another id or of another window are left out of the count, so they may be armed
    // as often as needed.
    int readTimerArmings = 0;
    for (const Call& call : log.Of("SetTimer"))
        readTimerArmings += call.window == window && call.a == CTarvikDlg::TIMER_READ ? 1 : 0;
    EXPECT_EQ(readTimerArmings, 1);
}

TEST_F(DialogTest, BindsItsControlsInOrderAndUsesItsIconEverywhere)
{
    CallLog log;
    ProbeDlg dialog;
    // The dialog's handle is copied because the log is filtered by it after the run, when m_hWnd
    // is null again.
    HWND window = nullptr, edit = nullptr, frame = nullptr, preview = nullptr;
    LRESULT bigIcon = 0, smallIcon = 0, dragIcon = 0;
    UiScript script;
    script.Then("dialog shown", [&] { return dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd); })
        .Then("look",
              [&] {
                  window = dialog.m_hWnd;
                  edit = dialog.GetDlgItem(IDC_SERIAL_EDIT);
                  frame = dialog.GetDlgItem(IDC_FRAME);
                  preview = dialog.GetDlgItem(IDC_PREVIEW);
                  EXPECT_EQ(dialog.m_editSerial.m_hWnd, edit);
                  EXPECT_EQ(dialog.m_frame.m_hWnd, frame);
                  EXPECT_EQ(dialog.m_preview.m_hWnd, preview);
                  // The permanent map leads from a handle back to the C++ object attached to it.
                  // It must give the very member, while the confirm button, which has no member,
                  // must give null.
                  EXPECT_EQ(CWnd::FromHandlePermanent(edit), &dialog.m_editSerial);
                  EXPECT_EQ(CWnd::FromHandlePermanent(preview), &dialog.m_preview);
                  EXPECT_EQ(CWnd::FromHandlePermanent(dialog.GetDlgItem(IDC_CONFIRM_BUTTON)),
                            nullptr);
                  // The icons are asked for through messages, as the system would ask, and while
                  // the window still exists to answer.
                  bigIcon = ::SendMessageA(dialog.m_hWnd, WM_GETICON, ICON_BIG, 0);
                  smallIcon = ::SendMessageA(dialog.m_hWnd, WM_GETICON, ICON_SMALL, 0);
                  dragIcon = ::SendMessageA(dialog.m_hWnd, WM_QUERYDRAGICON, 0, 0);
                  return true;
              })
        .Then("close", CloseThroughSystemMenu(dialog));
    RunMain(dialog, script);

    // Bound (subclassed onto the framework's procedure) in the order 1000, 1002, 1004,
    // and nothing else of the controls.
    std::vector<UINT_PTR> bound;
    // Two conditions pick out the controls: the procedure being set is the framework's, which
    // passes over any other procedure being set, and the window is not the dialog itself. The log
    // gives the control's id in a.
    for (const Call& call : log.Of("SetWindowProcedure"))
        if (call.b == reinterpret_cast<UINT_PTR>(&CWnd::WndProc) && call.window != window)
            bound.push_back(call.a);
    EXPECT_EQ(bound, (std::vector<UINT_PTR>{IDC_SERIAL_EDIT, IDC_FRAME, IDC_PREVIEW}));

    // Needed before the comparisons: if the icon could not be loaded, null would equal null in all
    // of them and the test would pass.
    ASSERT_NE(dialog.m_hIcon, nullptr);
    // LoadIconA hands out the same shared handle for repeated loads of one resource, so comparing
    // handles is enough to compare icons.
    EXPECT_EQ(dialog.m_hIcon,
              ::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_APP_ICON)))
        << "the shared icon of the standard size";
    EXPECT_EQ(bigIcon, reinterpret_cast<LRESULT>(dialog.m_hIcon));
    EXPECT_EQ(smallIcon, reinterpret_cast<LRESULT>(dialog.m_hIcon));
    EXPECT_EQ(dragIcon, reinterpret_cast<LRESULT>(dialog.m_hIcon));
    // After the run the controls' windows are gone and the members let go of them.
    EXPECT_EQ(dialog.m_editSerial.m_hWnd, nullptr);
    EXPECT_EQ(dialog.m_preview.m_hWnd, nullptr);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(DialogTest, IsCentredOnTheScreen)
{
    ProbeDlg dialog;
    // Both rectangles are filled in the same step, while the window exists to be measured and to
    // name its monitor.
    RECT window{}, work{};
    UiScript script;
    script.Then("dialog shown", [&] { return dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd); })
        .Then("look",
              [&] {
                  ::GetWindowRect(dialog.m_hWnd, &window);
                  MONITORINFO monitor{};
                  // GetMonitorInfoA fails unless the structure's size is set first.
                  monitor.cbSize = sizeof monitor;
                  ::GetMonitorInfoA(::MonitorFromWindow(dialog.m_hWnd, MONITOR_DEFAULTTONEAREST),
                                    &monitor);
                  // The work area leaves out the taskbar, so the centre can differ from that of
                  // the full monitor.
                  work = monitor.rcWork;
                  return true;
              })
        .Then("close", CloseThroughSystemMenu(dialog));
    RunMain(dialog, script);

    // The template puts the dialog at 0, so a left edge still there means that no centring took
    // place.
    EXPECT_NE(window.left, 0) << "left at the template's position";
    // The sums are twice the centres, which avoids halves; 2 therefore allows one pixel. A window
    // 607 wide in a work area from 0 to 1920 goes to 656..1263, sum 1919, one off 1920.
    EXPECT_LE(std::abs((window.left + window.right) - (work.left + work.right)), 2);
    EXPECT_LE(std::abs((window.top + window.bottom) - (work.top + work.bottom)), 2);
}

// Minimised, the dialog paints its icon centred by truncating division; otherwise it
// leaves painting to the system and draws no icon.
TEST_F(DialogTest, PaintsItsIconOnlyWhileMinimised)
{
    CallLog log;
    ProbeDlg dialog;
    std::size_t drawnWhileNormal = 0;
    bool iconic = false;
    RECT client{};
    UiScript script;
    script.Then("dialog shown", [&] { return dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd); })
        .Then("paint while normal",
              [&] {
                  ::SendMessageA(dialog.m_hWnd, WM_PAINT, 0, 0);
                  // SendMessageA returns after the handler has run, so the log already holds
                  // whatever that paint drew. The minimising that follows is posted instead, and
                  // the next step waits for IsIconic.
                  drawnWhileNormal = log.Of("DrawIcon").size();
                  ::PostMessageA(dialog.m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
                  return true;
              })
        .Then("minimised", [&] { return ::IsIconic(dialog.m_hWnd) != FALSE; })
        .Then("paint while minimised",
              [&] {
                  // Shows that the script got as far as a minimised window; without it, missing
                  // draws could mean that the paint was never tried.
                  iconic = true;
                  ::GetClientRect(dialog.m_hWnd, &client);
                  ::SendMessageA(dialog.m_hWnd, WM_PAINT, 0, 0);
                  return true;
              })
        .Then("close", CloseThroughSystemMenu(dialog));
    RunMain(dialog, script);

    EXPECT_EQ(drawnWhileNormal, 0u);
    ASSERT_TRUE(iconic);
    const std::vector<Call> drawn = log.Of("DrawIcon");
    // One draw for the one WM_PAINT sent while minimised, and a guard for the index below.
    ASSERT_EQ(drawn.size(), 1u);
    // The client rectangle starts at 0, so its right and bottom edges are the width and height the
    // icon is centred in.
    EXPECT_EQ(static_cast<int>(drawn[0].a),
              IconOrigin(client.right, ::GetSystemMetrics(SM_CXICON)));
    EXPECT_EQ(static_cast<int>(drawn[0].b),
              IconOrigin(client.bottom, ::GetSystemMetrics(SM_CYICON)));
    EXPECT_EQ(drawn[0].c, reinterpret_cast<UINT_PTR>(dialog.m_hIcon));
    ASSERT_EQ(log.Of("WM_ICONERASEBKGND").size(), 1u);
    EXPECT_NE(log.Of("WM_ICONERASEBKGND")[0].a, 0u) << "the paint context's DC as wParam";
    EXPECT_EQ(log.Of("WM_ICONERASEBKGND")[0].b, 0u);
}

// The dialog closes through the system's Close (menu, caption button, Alt+F4), which
// arrives as IDCANCEL; Escape and Tab do nothing, as the dialog manager's keys are off.
TEST_F(DialogTest, ClosesThroughCloseButNotThroughEscape)
{
    // One way of closing: the message posted to the dialog, with the name under which its failure
    // is reported.
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // In the lParam for Alt+F4, 0x20000000 is the context bit; without it the key would not count
    // as pressed with Alt and would not lead to Close.
    const Case cases[] = {
        {"system menu Close", WM_SYSCOMMAND, SC_CLOSE, 0},
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(0x203E0001)},  // context bit: Alt held
        {"WM_CLOSE", WM_CLOSE, 0, 0},
    };
    for (const Case& c : cases) {
        // Every case runs a dialog of its own, because the one before has been closed.
        ProbeDlg dialog;
        // Starts as false, so that a dialog which Escape has already closed fails the test even if
        // the later step never runs.
        bool openAfterKeys = false;
        UiScript script;
        script
            .Then("dialog shown", [&] { return dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd); })
            .Then("Escape and Tab",
                  [&] {
                      ::PostMessageA(dialog.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
                      ::PostMessageA(dialog.m_hWnd, WM_KEYDOWN, VK_TAB, 0x000F0001);
                      return true;
                  })
            .Wait(150)
            .Then("still open",
                  [&] {
                      openAfterKeys = dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd);
                      return true;
                  })
            .Then(c.what, [&] {
                ::PostMessageA(dialog.m_hWnd, c.message, c.wParam, c.lParam);
                return true;
            });
        // The result alone would prove little, since a dialog closed by Escape would normally end
        // with IDCANCEL as well; openAfterKeys tells the two apart.
        EXPECT_EQ(RunMain(dialog, script), IDCANCEL) << c.what;
        EXPECT_TRUE(openAfterKeys) << c.what;
    }
}
