// The guard around message handlers: an exception that leaves a handler, the dialog's
// initialisation or PreTranslateMessage is shown as the standard error box (stop icon,
// OK, the application's name as caption, owned by the dialog), and the dialog goes on.

#include "AboutDlg.h"
#include "CallLog.h"
#include "DialogTest.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Selects what Raise throws; the test's case table pairs each value with the text expected in the
// box.
enum class Throw { fileException, memoryException, standardException, foreignException };

// Each throw is by value and of a different type, so one test body can cover them all. The int,
// 42, derives from no exception class and carries no message.
[[noreturn]] void Raise(Throw what)
{
    switch (what) {
    case Throw::fileException:
        // ERROR_SHARING_VIOLATION is 32, the number in the expected text, and the file name passed
        // here opens that text.
        throw CFileException(CFileException::sharingViolation, ERROR_SHARING_VIOLATION,
                             CString("FlashSerialNumber.cmd"));
    case Throw::memoryException: throw CMemoryException();
    case Throw::standardException: throw std::runtime_error("a standard exception");
    case Throw::foreignException: throw 42;
    }
    // Reached only if what holds none of the enumerators; a [[noreturn]] function must not run off
    // its end.
    throw 0;
}

// The About template's dialog with handlers that throw: its OK button's click, a key,
// and optionally its initialisation.
class ThrowingDlg : public CDialogEx {
public:
    ThrowingDlg(Throw what, bool throwInInit)
        : CDialogEx(IDD_ABOUT_DIALOG), m_what(what), m_throwInInit(throwInInit)
    {
    }

    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Other messages go on to the base class, so the dialog's normal keyboard handling stays
        // in place.
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_F9)
            Raise(m_what);
        return CDialogEx::PreTranslateMessage(msg);
    }

    static const MessageMapEntry s_messageEntries[];
    static const MessageMap s_messageMap;

protected:
    const MessageMap* GetMessageMap() const override { return &s_messageMap; }

    BOOL OnInitDialog() override
    {
        // The base initialisation runs before the throw.
        CDialogEx::OnInitDialog();
        if (m_throwInInit)
            Raise(m_what);
        return TRUE;
    }

    void OnOkClicked() { Raise(m_what); }

private:
    Throw m_what;
    bool m_throwInInit;
};

// Only IDOK is taken over. IDCANCEL has no entry here and is left to the chained CDialogEx map,
// which is how the script can still end the dialog.
const MessageMapEntry ThrowingDlg::s_messageEntries[] = {
    msgmap::OnBnClicked<IDOK, &ThrowingDlg::OnOkClicked>(),
};
const MessageMap ThrowingDlg::s_messageMap =
    msgmap::Chain(&CDialogEx::s_messageMap, s_messageEntries);

}  // namespace

TEST_F(DialogTest, AnExceptionLeavingAHandlerIsShownAsTheErrorBoxAndTheDialogGoesOn)
{
    struct Case {
        const char* what;
        Throw raise;
        bool inInit;  // also from OnInitDialog (a second box, before the others)
        const char* expectedText;
    };
    const Case cases[] = {
        {"file exception", Throw::fileException, true,
         "FlashSerialNumber.cmd: the file is in use by another process (os error 32)"},
        {"memory exception", Throw::memoryException, false, "Out of memory."},
        {"standard exception", Throw::standardException, false, "a standard exception"},
        {"foreign exception", Throw::foreignException, false, "An unexpected error occurred."},
    };
    for (const Case& c : cases) {
        CallLog log;
        ThrowingDlg dialog(c.raise, c.inInit);
        HWND window = nullptr;
        int boxesClosed = 0;
        UiScript script;
        const auto closeBox = [&] {
            HWND box = FindMessageBox(window ? window : dialog.m_hWnd);
            if (!box)
                return false;
            ::PostMessageA(box, WM_COMMAND, IDOK, 0);
            ++boxesClosed;
            return true;
        };
        if (c.inInit)
            script.Then("the box from the initialisation", closeBox);
        script
            .Then("dialog shown", [&] { return dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd); })
            .Then("click OK",
                  [&] {
                      window = dialog.m_hWnd;
                      ::PostMessageA(::GetDlgItem(dialog.m_hWnd, IDOK), BM_CLICK, 0, 0);
                      return true;
                  })
            .Then("the box from the click", closeBox)
            .Then("still open; a key that throws",
                  [&] {
                      EXPECT_TRUE(::IsWindow(window) && ::IsWindowVisible(window)) << c.what;
                      ::PostMessageA(window, WM_KEYDOWN, VK_F9, 0x00430001);
                      return true;
                  })
            .Then("the box from PreTranslateMessage", closeBox)
            .Then("still open; close", [&] {
                EXPECT_TRUE(::IsWindow(window) && ::IsWindowVisible(window)) << c.what;
                ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
                return true;
            });
        EXPECT_EQ(RunMain(dialog, script), IDCANCEL) << c.what;

        const std::vector<Call> boxes = log.Of("MessageBoxW");
        ASSERT_EQ(boxes.size(), c.inInit ? 3u : 2u) << c.what;
        EXPECT_EQ(boxesClosed, static_cast<int>(boxes.size())) << c.what;
        for (const Call& box : boxes) {
            EXPECT_EQ(box.window, window) << c.what << ": owned by the dialog";
            EXPECT_EQ(box.a, static_cast<UINT_PTR>(MB_ICONSTOP | MB_OK)) << c.what;
            EXPECT_EQ(box.text, c.expectedText) << c.what;
            EXPECT_EQ(box.caption, theApp.m_pszAppName) << c.what;
        }
    }
}

// The caption of the framework's boxes is the application's name: the executable's base
// name, as the resources hold no title string.
TEST(Application, IsNamedAfterItsExecutable)
{
    EXPECT_STREQ(theApp.m_pszAppName, "tarvik_app_tests");
    EXPECT_STREQ(AfxGetAppName(), "tarvik_app_tests");
    EXPECT_EQ(AfxGetApp(), &theApp);
}
