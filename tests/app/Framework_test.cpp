// The window framework's own pieces, apart from the dialogs that use them: the image
// class, window text in the ANSI code page, message boxes through IMessageOwner, and
// WM_QUIT reaching a modal loop.

#include "AboutDlg.h"
#include "AnsiText.h"
#include "CallLog.h"
#include "DialogTest.h"
#include "GdiHandles.h"
#include "Image.h"
#include "ImportHook.h"
#include "Messages.h"
#include "Surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// An uncompressed 24-bit bitmap file, rows stored bottom-up (positive height), 4-byte
// padded. pixels: top row first, 0xRRGGBB.
std::string BitmapFile(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    const int stride = (width * 3 + 3) & ~3;
    std::string rows;
    for (int y = height - 1; y >= 0; --y) {
        std::string row(static_cast<std::size_t>(stride), '\0');
        for (int x = 0; x < width; ++x) {
            const auto column = static_cast<std::size_t>(x);
            const std::uint32_t p =
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + column];
            const std::size_t at = 3 * column;
            row[at] = static_cast<char>(p & 0xFF);
            row[at + 1] = static_cast<char>((p >> 8) & 0xFF);
            row[at + 2] = static_cast<char>((p >> 16) & 0xFF);
        }
        rows += row;
    }
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(rows.size());
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = static_cast<DWORD>(rows.size());
    return std::string(reinterpret_cast<const char*>(&file), sizeof file) +
           std::string(reinterpret_cast<const char*>(&info), sizeof info) + rows;
}

}  // namespace

class ImageTest : public InTempFolder {};

TEST_F(ImageTest, LoadsABitmapFileAndBlitsTheWholeOfIt)
{
    const std::vector<std::uint32_t> pixels = {
        0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,  // top row
        0x000000, 0x808080, 0xFFFF00, 0x00FFFF,
    };
    WriteFileBytes("QR.bmp", BitmapFile(4, 2, pixels));

    CImage image;
    EXPECT_TRUE(image.IsNull());
    EXPECT_EQ(image.GetWidth(), 0);
    ASSERT_EQ(image.Load("QR.bmp"), S_OK);
    EXPECT_FALSE(image.IsNull());
    EXPECT_EQ(image.GetWidth(), 4);
    EXPECT_EQ(image.GetHeight(), 2);

    Surface surface(4, 2);
    EXPECT_TRUE(image.StretchBlt(surface.Dc(), 0, 0, 4, 2, SRCCOPY));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(surface.Pixel(x, y), pixels[static_cast<std::size_t>(y * 4 + x)])
                << x << "," << y;

    // Stretched to twice the size: every source pixel becomes a 2 x 2 block.
    Surface twice(8, 4);
    EXPECT_TRUE(image.StretchBlt(twice.Dc(), 0, 0, 8, 4, SRCCOPY));
    EXPECT_EQ(twice.Pixel(7, 0), 0xFFFFFFu);
    EXPECT_EQ(twice.Pixel(2, 3), 0x808080u);
}

TEST_F(ImageTest, AFileThatIsNoBitmapLeavesTheImageEmpty)
{
    WriteFileBytes("text.bmp", "not a bitmap at all");
    WriteFileBytes("QR.bmp", BitmapFile(2, 2, {0, 0, 0, 0}));
    CImage image;
    ASSERT_EQ(image.Load("QR.bmp"), S_OK);
    for (const char* name : {"missing.bmp", "text.bmp"}) {
        EXPECT_EQ(image.Load(name), E_FAIL) << name;
        EXPECT_TRUE(image.IsNull()) << name << ": what it held before is gone too";
        EXPECT_EQ(image.GetWidth(), 0) << name;
        EXPECT_EQ(image.GetHeight(), 0) << name;
        EXPECT_EQ(image.GetDC(), nullptr) << name;
        Surface surface(2, 2);
        EXPECT_FALSE(image.StretchBlt(surface.Dc(), 0, 0, 2, 2)) << name;
    }
}

TEST_F(ImageTest, LendsOneMemoryContextToNestedCallers)
{
    WriteFileBytes("QR.bmp", BitmapFile(3, 3, std::vector<std::uint32_t>(9, 0x123456)));
    CImage image;
    ASSERT_EQ(image.Load("QR.bmp"), S_OK);
    HDC first = image.GetDC();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(::GetCurrentObject(first, OBJ_BITMAP), image.GetBitmap());
    EXPECT_EQ(image.GetDC(), first) << "nested: the same context";
    image.ReleaseDC();
    EXPECT_EQ(::GetCurrentObject(first, OBJ_BITMAP), image.GetBitmap()) << "still lent once";
    Surface surface(3, 3);
    EXPECT_TRUE(image.StretchBlt(surface.Dc(), 0, 0, 3, 3)) << "while lent";
    EXPECT_EQ(surface.Pixel(1, 1), 0x123456u);
    image.ReleaseDC();
    EXPECT_EQ(::GetObjectType(first), 0u) << "the last release deletes the context";
}

namespace {

// Shows a message box through the IMessageOwner interface, as the label code does, from
// a thread timer of its own: the box's loop then runs outside any script step, and the
// script's steps run inside it.
struct OwnerMessage {
    static void CALLBACK Show(HWND, UINT, UINT_PTR id, DWORD)
    {
        ::KillTimer(nullptr, id);
        s_answer = s_owner->MessageBox(s_text);
        s_shown = true;
    }
    static IMessageOwner* s_owner;
    static const char* s_text;
    static int s_answer;
    static bool s_shown;
};
IMessageOwner* OwnerMessage::s_owner = nullptr;
const char* OwnerMessage::s_text = nullptr;
int OwnerMessage::s_answer = 0;
bool OwnerMessage::s_shown = false;

}  // namespace

// The serial number comes out of the edit box byte for byte in the ANSI code page, and
// the label code's messages reach the screen through the dialog as their owner, with
// the application's name as caption and the text's characters unchanged.
TEST_F(DialogTest, WindowTextAndOwnerMessagesKeepTheAnsiBytes)
{
    ASSERT_EQ(::GetACP(), 936u) << "the test runs in the station's code page";
    const std::string serial = "\xD0\xF2\xC1\xD0\xBA\xC5 A-1";                   // "序列号 A-1"
    const char message[] = "\xC7\xEB\xCA\xE4\xC8\xEB\xD0\xF2\xC1\xD0\xBA\xC5!";  // "请输入序列号!"
    CallLog log;
    ProbeDlg dialog;
    HWND window = nullptr;
    CString read, before("unchanged");
    std::string boxText;
    OwnerMessage::s_owner = &dialog;
    OwnerMessage::s_text = message;
    OwnerMessage::s_shown = false;
    UiScript script;
    script.Then("dialog shown", [&] { return dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd); })
        .Then("write and read the edit",
              [&] {
                  window = dialog.m_hWnd;
                  dialog.m_editSerial.GetWindowText(before);
                  dialog.m_editSerial.SetWindowText(serial.c_str());
                  dialog.m_editSerial.GetWindowText(read);
                  ::SetTimer(nullptr, 0, 1, &OwnerMessage::Show);
                  return true;
              })
        .Then("the box",
              [&] {
                  HWND box = FindMessageBox(window);
                  if (!box)
                      return false;
                  boxText = WindowText(::GetDlgItem(box, 0xFFFF));
                  ::PostMessageA(box, WM_COMMAND, IDOK, 0);
                  return true;
              })
        .Then("the call returned", [] { return OwnerMessage::s_shown; })
        .Then("close", CloseThroughSystemMenu(dialog));
    RunMain(dialog, script);

    EXPECT_EQ(std::string(before), "");
    EXPECT_EQ(std::string(read), serial);
    const std::vector<Call> boxes = log.Of("MessageBoxW");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].window, window);
    EXPECT_EQ(boxes[0].text,
              "\xE8\xAF\xB7\xE8\xBE\x93\xE5\x85\xA5\xE5\xBA\x8F\xE5\x88\x97\xE5\x8F\xB7!")
        << "the Chinese text in UTF-16 (logged as UTF-8), read from its code page 936";
    EXPECT_EQ(boxes[0].caption, theApp.m_pszAppName);
    EXPECT_EQ(boxes[0].a, static_cast<UINT_PTR>(MB_OK));
    EXPECT_EQ(OwnerMessage::s_answer, IDOK);
    EXPECT_EQ(boxText, message) << "shown as the same characters";
}

// WM_QUIT ends a modal loop with -1 and is posted again for the loop outside it.
TEST_F(DialogTest, QuitEndsTheModalLoopAndIsPassedOn)
{
    CAboutDlg about;
    UiScript script;
    script.Then("box shown", [&] { return about.m_hWnd && ::IsWindowVisible(about.m_hWnd); })
        .Then("quit", [] {
            ::PostQuitMessage(7);
            return true;
        });
    EXPECT_EQ(RunMain(about, script), -1);
    MSG msg;
    ASSERT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

namespace {

// An input method's default window stands in for every window that other code creates on
// the thread while a dialog's creation hook waits: made just before the dialog's own
// window, from inside CreateDialogParamW as the program calls it.
ImportHook* g_createDialog = nullptr;
HWND g_imeWindow = nullptr;

LRESULT CALLBACK ImeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcA(window, message, wParam, lParam);
}

HWND WINAPI CreateDialogAfterAnImeWindow(HINSTANCE module, LPCWSTR name, HWND owner,
                                         DLGPROC procedure, LPARAM param)
{
    g_imeWindow = ::CreateWindowExA(0, "IME", "Default IME", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    ::GetModuleHandleA(nullptr), nullptr);
    return g_createDialog->Original<decltype(&::CreateDialogParamW)>()(module, name, owner,
                                                                       procedure, param);
}

// A case's text for failure messages, in UTF-8.
std::string WindowTextCase(const wchar_t* text)
{
    char utf8[256] = {};
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8 - 1, nullptr, nullptr);
    return utf8;
}

std::string ClassName(HWND window)
{
    char name[64] = {};
    ::GetClassNameA(window, name, sizeof name);
    return name;
}

}  // namespace

// The dialog object binds the dialog's own window, not the first window created on the
// thread: the IME window passes untouched, and the dialog runs and ends as usual.
TEST_F(DialogTest, BindsItsOwnWindowWhenAnotherIsCreatedFirst)
{
    WNDCLASSA imeClass{};
    imeClass.lpfnWndProc = &ImeWindowProc;
    imeClass.hInstance = ::GetModuleHandleA(nullptr);
    imeClass.lpszClassName = "IME";
    ASSERT_NE(::RegisterClassA(&imeClass), 0);
    g_imeWindow = nullptr;
    std::string boundClass;
    INT_PTR result = 0;
    {
        ImportHook hook("user32.dll", "CreateDialogParamW",
                        reinterpret_cast<void*>(&CreateDialogAfterAnImeWindow));
        g_createDialog = &hook;
        CAboutDlg about;
        UiScript script;
        script.Then("box shown", [&] { return about.m_hWnd && ::IsWindowVisible(about.m_hWnd); })
            .Then("OK", [&] {
                boundClass = ClassName(about.m_hWnd);
                ::PostMessageA(::GetDlgItem(about.m_hWnd, IDOK), BM_CLICK, 0, 0);
                return true;
            });
        result = RunMain(about, script);
    }
    ASSERT_NE(g_imeWindow, nullptr) << "the IME window was made first";
    EXPECT_EQ(boundClass, "#32770") << "the dialog object holds the dialog's window";
    EXPECT_EQ(CWnd::FromHandlePermanent(g_imeWindow), nullptr) << "the IME window is nobody's";
    EXPECT_EQ(::GetWindowLongPtrA(g_imeWindow, GWLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(&ImeWindowProc))
        << "and keeps its own procedure";
    EXPECT_EQ(result, IDOK) << "the dialog ran and ended through its OK button";
    ::DestroyWindow(g_imeWindow);
    ::UnregisterClassA("IME", ::GetModuleHandleA(nullptr));
}

// Text read as UTF-16 goes into the station's code page exactly or not at all: a
// character that code page 936 cannot hold is refused, not written as "?" or as a
// look-alike.
TEST(AnsiText, ConvertsEveryCharacterExactlyOrRefuses)
{
    ASSERT_EQ(::GetACP(), 936u) << "the test runs in the station's code page";
    const struct {
        const wchar_t* text;
        const char* ansi;  // null: refused
    } cases[] = {
        {L"", ""},
        {L"SN-2024_01/A.B #+()@", "SN-2024_01/A.B #+()@"},
        {L"\u8BBE\u5907-SN01", "\xC9\xE8\xB1\xB8-SN01"},  // 设备-SN01
        {L"?", "?"},                                      // a question mark typed as such
        {L"SN-\U00020000-\uD55C\uAD6D", nullptr},         // SN-𠀀-한국: outside GBK
        {L"\u0100", nullptr},                             // Ā: no look-alike "A"
        {L"A\xD800"
         L"B",
         nullptr},  // a surrogate without its pair
    };
    for (const auto& c : cases) {
        CString out("left alone");
        const bool converted = WideToAnsiExactly(c.text, out);
        EXPECT_EQ(converted, c.ansi != nullptr) << WindowTextCase(c.text);
        EXPECT_EQ(std::string(out), c.ansi ? c.ansi : "left alone") << WindowTextCase(c.text);
    }
}

// The same exactness on the code page given: UTF-8 (a Windows set to "use Unicode UTF-8
// for worldwide language support" has it as its ANSI page), where Windows refuses the
// no-best-fit and used-default flags, holds every character and refuses only a lone
// surrogate; a western page refuses Chinese and look-alikes alike.
TEST(AnsiText, ConvertsExactlyOnTheCodePageGiven)
{
    const struct {
        UINT codePage;
        const wchar_t* text;
        const char* ansi;  // null: refused
    } cases[] = {
        {65001, L"SN-2024_01", "SN-2024_01"},
        {65001, L"\u8BBE\u5907-SN01", "\xE8\xAE\xBE\xE5\xA4\x87-SN01"},  // 设备-SN01
        {65001, L"SN-\U00020000-\uD55C", "SN-\xF0\xA0\x80\x80-\xED\x95\x9C"},
        {65001, L"\u0100", "\xC4\x80"},
        {65001,
         L"A\xD800"
         L"B",
         nullptr},
        {65001, L"\xDC00", nullptr},
        {1252, L"SN-\u00C9t\u00E9", "SN-\xC9t\xE9"},  // SN-Été
        {1252, L"\u8BBE\u5907", nullptr},
        {1252, L"\u0100", nullptr},  // Ā: no look-alike "A"
        {936, L"\u8BBE\u5907-SN01", "\xC9\xE8\xB1\xB8-SN01"},
    };
    for (const auto& c : cases) {
        CString out("left alone");
        const bool converted = WideToAnsiExactly(c.text, out, c.codePage);
        EXPECT_EQ(converted, c.ansi != nullptr) << c.codePage << " " << WindowTextCase(c.text);
        EXPECT_EQ(std::string(out), c.ansi ? c.ansi : "left alone")
            << c.codePage << " " << WindowTextCase(c.text);
    }
}

// The serial-number edit holds what was typed as UTF-16 and the commands convert it
// themselves: a text that code page 936 cannot hold is refused in the serial-number box
// with the script untouched, never written as "SN-??-??"; a GBK one goes into the token
// as its code page 936 bytes.
TEST_F(DialogTest, SerialNumberOutsideTheCodePageIsRefusedAndOneInsideIsWritten)
{
    const std::string flashScript = "set \"A=/sn=\"Serial Number: 123\"\"\r\n";
    WriteFileBytes("FlashSerialNumber.cmd", flashScript);
    CallLog log;
    ProbeDlg dialog;
    HWND window = nullptr;
    std::string afterRefusal;
    const auto confirm = [&](const wchar_t* text) {
        ::SetWindowTextW(dialog.m_editSerial.m_hWnd, text);
        ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_CONFIRM_BUTTON, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(window, IDC_CONFIRM_BUTTON)));
    };
    UiScript script;
    script.Then("dialog shown", [&] { return dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd); })
        .Then("confirm SN-\xF0\xA0\x80\x80-\xED\x95\x9C\xEA\xB5\xAD",
              [&] {
                  window = dialog.m_hWnd;
                  confirm(L"SN-\U00020000-\uD55C\uAD6D");
                  return true;
              })
        .Then("the refusal",
              [&] {
                  HWND box = FindMessageBox(window);
                  if (!box)
                      return false;
                  afterRefusal = ReadFileBytes("FlashSerialNumber.cmd");
                  ::PostMessageA(box, WM_COMMAND, IDOK, 0);
                  return true;
              })
        .Then("confirm a GBK serial number",
              [&] {
                  confirm(L"\u8BBE\u5907-SN01");  // 设备-SN01
                  return true;
              })
        .Wait(300)
        .Then("close", CloseThroughSystemMenu(dialog));
    RunMain(dialog, script);

    const std::vector<Call> boxes = log.Of("MessageBoxW");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Utf8Of(kSerialNumberRefusedText, 936));
    EXPECT_EQ(boxes[0].a, static_cast<UINT_PTR>(MB_ICONSTOP | MB_OK));
    EXPECT_EQ(afterRefusal, flashScript);
    EXPECT_EQ(ReadFileBytes("FlashSerialNumber.cmd"),
              "set \"A=/sn=\"Serial Number: \xC9\xE8\xB1\xB8-SN01\"\"\r\n");
}
