// The demo station's FlashSerialNumber.cmd run by cmd, as Tarvik starts it after a patch:
// tarvik-label.exe writes the serial number into the token, which stands on a line of
// its own, inside no other quotes, and the script hands on exactly that serial number,
// whatever a serial number may still hold: spaces, = ; , * ? and words that would be
// commands. And the shape the guides warn of, the token inside the quotes of
// set "X=...", in a parenthesised block: the ")" that would end the block and run the
// rest is refused, and the script stays as it was.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

class DemoFlashScript : public InTempFolder {
protected:
    static int Patch(const std::wstring& serial)
    {
        return RunRedirected(TARVIK_BIN_DIR "/tarvik-label.exe", L"patch -- \"" + serial + L"\"",
                             "patch-out.txt", "patch-err.txt");
    }
    static int RunScript()
    {
        char system[MAX_PATH] = {};
        ::GetSystemDirectoryA(system, MAX_PATH);
        return RunRedirected(std::string(system) + "\\cmd.exe", L"/c FlashSerialNumber.cmd",
                             "flash-out.txt", "flash-err.txt");
    }
};

TEST_F(DemoFlashScript, HandsOnEverySerialNumberThePatchLetsThrough)
{
    const std::string demo = ReadFileBytes(TARVIK_SOURCE_DIR "/station/demo/FlashSerialNumber.cmd");
    ASSERT_NE(demo.find("\r\nset SERIAL_TOKEN=\"Serial Number: TRV2024A00001\"\r\n"),
              std::string::npos);
    for (const char* serial : {"TRV2024A00002", "SN 01=A;B,C*D?E", "X mkdir PWNED", "a==a echo"}) {
        SCOPED_TRACE(serial);
        WriteFileBytes("FlashSerialNumber.cmd", demo);
        static_cast<void>(::DeleteFileA("Device.txt"));
        static_cast<void>(::DeleteFileA("FlashLog.txt"));
        const std::string given(serial);
        ASSERT_EQ(Patch(std::wstring(given.begin(), given.end())), 0)
            << ReadFileBytes("patch-err.txt");
        ASSERT_EQ(RunScript(), 0) << ReadFileBytes("flash-err.txt");
        EXPECT_EQ(ReadFileBytes("Device.txt"), "SN:" + given + "\r\n");
        EXPECT_EQ(ReadFileBytes("FlashLog.txt"),
                  "Would flash: flashtool /write SerialNumber=\"Serial Number: " + given +
                      "\"\r\n");
        EXPECT_FALSE(FileExists("PWNED"));
    }
}

TEST_F(DemoFlashScript, CloseParenthesisCannotEndTheBlockOfATokenQuotedTwice)
{
    const std::string script = "@echo off\r\n"
                               "if not exist NOPE (\r\n"
                               "  set \"FLASH_ARGS=/write SerialNumber=\"Serial Number: 1\"\"\r\n"
                               ")\r\n";
    WriteFileBytes("FlashSerialNumber.cmd", script);
    for (const wchar_t* serial : {L"X) mkdir PWNED", L"X( mkdir PWNED"}) {
        EXPECT_EQ(Patch(serial), 1);
        EXPECT_EQ(ReadFileBytes("FlashSerialNumber.cmd"), script);
    }
    ASSERT_EQ(RunScript(), 0) << ReadFileBytes("flash-err.txt");
    EXPECT_FALSE(FileExists("PWNED"));
}

}  // namespace
