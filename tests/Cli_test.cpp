// The command-line tool, run as a station integrator runs it.
#ifndef _WIN32
#include "Payload.h"
#include "TestSupport.h"

#include <string>

namespace {

class CliTest : public InTempFolder {
protected:
    int Run(const std::string& arguments, std::string* out = nullptr, const std::string& redirect = "2>err.txt")
    {
        return RunCommand(ShellQuote(ProgramPath("tarvik-label")) + " -C " + ShellQuote(Folder()) + " " +
                              arguments + " " + redirect,
                          out);
    }
};

TEST_F(CliTest, PayloadPrintsTheWorkedExampleByteForByte)
{
    WriteFileBytes("Info.txt", "UUID=12AB\r\nSerialNumber=  SN01 \r\nMACAddress=00-11\r\nNote=\r\n\r\nOther=a=b");
    std::string out;
    ASSERT_EQ(Run("payload", &out), 0);
    EXPECT_EQ(out, "U/12AB#S/  SN01 #Other/a/b\n\r");
}

// Past a mebibyte the payload goes out while it is built, piece by piece: the same bytes.
TEST_F(CliTest, PayloadLongerThanWhatIsHeldBackComesWhole)
{
    std::string text;
    for (int i = 0; text.size() < (6u << 20); ++i)
        text += "SerialNumber=" + std::to_string(i) + "\r\nMACAddress=x\n";
    WriteFileBytes("Info.txt", text);
    const CString expected = MakePayload(text.data(), text.size());
    ASSERT_GT(expected.GetLength(), 1 << 20);
    ASSERT_EQ(Run("--codepage 1252 payload >out.txt"), 0);
    EXPECT_TRUE(ReadFileBytes("out.txt") == std::string(expected.GetString(), static_cast<std::size_t>(expected.GetLength())));
    EXPECT_EQ(ReadFileBytes("err.txt"), "");
}

TEST_F(CliTest, ShowWritesTheBitmapAndNamesTheSymbol)
{
    WriteFileBytes("Info.txt", "k=abc");  // "k/abc\n\r", 7 bytes: version 1
    ASSERT_EQ(Run("show"), 0);
    EXPECT_EQ(ReadFileBytes("QR.bmp").size(), 84726u);
    EXPECT_EQ(ReadFileBytes("err.txt"), "QR.bmp: version 1, 21 modules a side, 84726 bytes written\n");
}

TEST_F(CliTest, FailuresAndUsage)
{
    // Missing Info.txt: the system's message, in the terminal's charset.
    EXPECT_EQ(Run("payload", nullptr, "2>err.txt"), 1);
    EXPECT_NE(ReadFileBytes("err.txt").find("Info.txt \xE6\x96\x87\xE4\xBB\xB6"), std::string::npos)
        << "UTF-8 for a UTF-8 terminal";
    EXPECT_EQ(RunCommand("LC_ALL=C.UTF-8 " + ShellQuote(ProgramPath("tarvik-label")) + " -C " +
                         ShellQuote(Folder()) + " show 2>/dev/null"), 1);
    WriteFileBytes("Info.txt", "");
    EXPECT_EQ(Run("payload"), 1);  // empty: no payload, no message
    EXPECT_EQ(ReadFileBytes("err.txt"), "");
    WriteFileBytes("Info.txt", "k=" + std::string(1300, 'x'));
    EXPECT_EQ(Run("show"), 1);  // too long for a symbol
    EXPECT_FALSE(FileExists("QR.bmp"));

    for (const char* usage : {"", "frobnicate", "payload extra", "--codepage x payload", "-C"})
        EXPECT_EQ(Run(usage), 2) << usage;
    EXPECT_EQ(Run("--help", nullptr, ">/dev/null"), 0);
}

TEST_F(CliTest, CodePageOptionChangesHowBytesAreRead)
{
    WriteFileBytes("Info.txt", "k=\x81UUID");
    std::string western, chinese;
    ASSERT_EQ(Run("--codepage 1252 payload", &western), 0);
    ASSERT_EQ(Run("--codepage 936 payload", &chinese), 0);
    EXPECT_EQ(western, "k/\x81U\n\r");
    EXPECT_EQ(chinese, "k/\x81UUID\n\r");
}

} // namespace
#endif
