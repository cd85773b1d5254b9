// WM_DPICHANGED, as Windows sends it to a per-monitor-aware window moved to a monitor of
// another scale: the dialog takes the rectangle suggested, and the preview is repainted,
// fitted to its size again. (Wine has one DPI for the whole screen and never sends the
// message itself; here it is sent as Windows would.)

#include "DialogTest.h"

#include <gtest/gtest.h>

TEST_F(DialogTest, ADpiChangeTakesTheSuggestedRectangleAndRepaintsThePreview)
{
    ProbeDlg dialog;
    RECT taken{};
    RECT suggested{};
    bool previewToRepaint = false;
    UiScript script;
    script.Then("dialog shown", [&] { return dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd); })
        .Then("the DPI changes to 144",
              [&] {
                  RECT now;
                  ::GetWindowRect(dialog.m_hWnd, &now);
                  // Half as large again, moved: as for a monitor at 150 % to the right.
                  suggested = {now.left + 40, now.top + 30,
                               now.left + 40 + (now.right - now.left) * 3 / 2,
                               now.top + 30 + (now.bottom - now.top) * 3 / 2};
                  ::ValidateRect(dialog.m_preview.m_hWnd, nullptr);
                  ::SendMessageW(dialog.m_hWnd, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(144, 144),
                                 reinterpret_cast<LPARAM>(&suggested));
                  ::GetWindowRect(dialog.m_hWnd, &taken);
                  previewToRepaint = ::GetUpdateRect(dialog.m_preview.m_hWnd, nullptr, FALSE);
                  return true;
              })
        .Then("close", CloseThroughSystemMenu(dialog));
    RunMain(dialog, script);

    EXPECT_TRUE(::EqualRect(&taken, &suggested))
        << taken.left << "," << taken.top << " " << taken.right << "," << taken.bottom;
    EXPECT_TRUE(previewToRepaint) << "the kept symbol is fitted again at the next paint";
}
