// The boxes read the same on every system: the station's texts (code page 936) and the
// names of files (ANSI code page) reach the screen as the characters they stand for,
// through MessageBoxW, whatever the system's ANSI code page. The program runs these
// cases twice: in the station's code page 936, and again with the ANSI code page 1252
// of a western system (TARVIK_TEST_ANSI_CODE_PAGE names the page that run expects).

#include "AboutDlg.h"
#include "DialogTest.h"
#include "Exceptions.h"
#include "HandlerGuard.h"
#include "Messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

std::wstring WideText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Runs show() from a thread timer while a dialog is open, so that its box's loop runs
// outside the script's steps; the box is read back as UTF-16 and closed.
struct ShownBox {
    std::wstring caption;
    std::wstring text;
    bool found = false;
};

std::function<void()> g_show;

void CALLBACK ShowFromTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    g_show();
}

ShownBox BoxOf(CDialog& dialog, std::function<void()> show)
{
    g_show = std::move(show);
    ShownBox shown;
    UiScript script;
    script.Then("dialog shown", [&] { return dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd); })
        .Then("show the box",
              [&] {
                  ::SetTimer(nullptr, 0, 1, &ShowFromTimer);
                  return true;
              })
        .Then("the box",
              [&] {
                  HWND box = FindMessageBox(dialog.m_hWnd);
                  if (!box)
                      return false;
                  shown.found = true;
                  shown.caption = WideText(box);
                  shown.text = WideText(::GetDlgItem(box, 0xFFFF));  // the box's static
                  ::PostMessageA(box, WM_COMMAND, IDOK, 0);
                  return true;
              })
        .Wait(50)
        .Then("close", [&] {
            ::PostMessageA(dialog.m_hWnd, WM_COMMAND, IDCANCEL, 0);
            return true;
        });
    theApp.m_pMainWnd = &dialog;
    script.Start();
    dialog.DoModal();
    theApp.m_pMainWnd = nullptr;
    EXPECT_TRUE(script.Finished());
    return shown;
}

}  // namespace

TEST(WideMessages, RunInTheCodePageAsked)
{
    const char* asked = std::getenv("TARVIK_TEST_ANSI_CODE_PAGE");
    EXPECT_EQ(::GetACP(), asked ? std::strtoul(asked, nullptr, 10) : 936ul);
}

TEST_F(DialogTest, BoxesShowTheStationsChineseAndFileNamesOnEveryCodePage)
{
    // "Caf\u00E9.txt" in the ANSI code page: 1252 and 936 (GBK's pinyin letters) both
    // hold the e acute, at different bytes.
    char fileName[32] = "";
    ASSERT_GT(::WideCharToMultiByte(CP_ACP, 0, L"Caf\u00E9.txt", -1, fileName, sizeof fileName,
                                    nullptr, nullptr),
              0);
    struct Case {
        const char* what;
        std::function<void(CDialog&)> show;
        std::wstring text;  // the box's text, or its start for an error box
        bool whole;
    };
    const Case cases[] = {
        {"an owner's message, as the label code shows it",
         [](CDialog& dialog) { dialog.MessageBox(kEnterSerialNumberText); },
         L"\u8BF7\u8F93\u5165\u5E8F\u5217\u53F7!", true},  // 请输入序列号!
        {"the error box of a refused serial number",
         [](CDialog& dialog) {
             GuardHandler(dialog.m_hWnd, 0,
                          []() -> int { throw CInvalidArgException(kSerialNumberTooLongText); });
         },
         // 序列号太长：FlashSerialNumber.cmd 中的一行不能超过 8191 个字符！
         L"\u5E8F\u5217\u53F7\u592A\u957F\uFF1AFlashSerialNumber.cmd \u4E2D\u7684\u4E00\u884C"
         L"\u4E0D\u80FD\u8D85\u8FC7 8191 \u4E2A\u5B57\u7B26\uFF01",
         true},
        {"the error box of a file whose name is in the ANSI code page",
         [&fileName](CDialog& dialog) {
             GuardHandler(dialog.m_hWnd, 0, [&fileName]() -> int {
                 throw CFileException(CFileException::sharingViolation, ERROR_SHARING_VIOLATION,
                                      CString(fileName));
             });
         },
         L"Caf\u00E9.txt: ", false},
    };
    for (const Case& c : cases) {
        CAboutDlg dialog;
        const ShownBox box = BoxOf(dialog, [&] { c.show(dialog); });
        ASSERT_TRUE(box.found) << c.what;
        EXPECT_EQ(box.caption, L"tarvik_app_tests") << c.what;
        if (c.whole)
            EXPECT_EQ(box.text, c.text) << c.what;
        else
            EXPECT_EQ(box.text.substr(0, c.text.size()), c.text) << c.what;
    }
}
