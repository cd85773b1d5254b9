// preview and decode through the tarvik-label program itself, as an integrator runs it:
// on Linux, and as tarvik-label.exe under Wine with its own static zbar.
#include "Payload.h"
#include "SymbolBitmap.h"
#include "TestSupport.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Standard error stays a text stream: CR LF on Windows.
#ifdef _WIN32
#define kLineEnd "\r\n"
#else
#define kLineEnd "\n"
#endif

class LabelCommandsTest : public InTempFolder {
protected:
    // Runs tarvik-label with arguments (words without quotes) in the test's folder, its
    // standard output to out.bin and its standard error to err.txt; returns its status.
    static int Run(const std::string& arguments)
    {
#ifdef _WIN32
        const int status =
            RunRedirected(TARVIK_BIN_DIR "/tarvik-label.exe",
                          std::wstring(arguments.begin(), arguments.end()), "out.bin", "err.txt");
        EXPECT_NE(status, -1) << "tarvik-label.exe did not start";
        return status;
#else
        return RunCommand(ShellQuote(ProgramPath("tarvik-label")) + " " + arguments +
                          " >out.bin 2>err.txt");
#endif
    }
};

TEST_F(LabelCommandsTest, DecodeReadsBackWhatShowWrote)
{
    WriteFileBytes("Info.txt",
                   "UUID=4C4C4544-0054\r\nSerialNumber=TRV2024A00001\r\nMACAddress=00-1A\r\n"
                   "Name=\xD6\xD0\xCE\xC4\r\n");
    const std::string payload = "U/4C4C4544-0054#S/TRV2024A00001#Name/\xD6\xD0\xCE\xC4\n\r";
    ASSERT_EQ(WriteSymbolBitmap(payload.c_str()), 1);
    ASSERT_EQ(Run("decode"), 0) << ReadFileBytes("err.txt");
    EXPECT_TRUE(ReadFileBytes("out.bin") == payload);
    ASSERT_EQ(Run("decode --fields QR.bmp"), 0);
    EXPECT_EQ(ReadFileBytes("out.bin"),
              "UUID=4C4C4544-0054\nSerialNumber=TRV2024A00001\nName=\xD6\xD0\xCE\xC4\n");

    WriteFileBytes("white.bmp", ReadFileBytes("QR.bmp").substr(0, 54) +
                                    std::string(ReadFileBytes("QR.bmp").size() - 54, '\xFF'));
    EXPECT_EQ(Run("decode white.bmp"), 1);
    EXPECT_EQ(ReadFileBytes("err.txt"),
              "tarvik-label: white.bmp: no QR symbol found in the picture" kLineEnd);
    EXPECT_EQ(ReadFileBytes("out.bin"), "");
}

#ifndef _WIN32
TEST_F(LabelCommandsTest, PreviewIsQrencodesDrawing)
{
    WriteFileBytes("station.txt", "UUID=77aa01ff\r\nSerialNumber=B2\r\n");
    WriteFileBytes("payload.bin", "U/77aa01ff#S/B2\n\r");
    for (const bool invert : {false, true}) {
        std::string expected;
        ASSERT_EQ(RunCommand(std::string("qrencode -l H -t ") + (invert ? "UTF8i" : "UTF8") +
                                 " -o - < payload.bin",
                             &expected),
                  0);
        ASSERT_EQ(Run(std::string("preview --info - < station.txt") + (invert ? " --invert" : "")),
                  0);
        EXPECT_EQ(ReadFileBytes("out.bin"), expected);
    }
}
#endif

}  // namespace
