// tarvik-label.exe's messages when its output is redirected, as a station's batch file
// does it: bytes of the ANSI code page (936 under scripts/wine-run), the system's texts
// included, never UTF-16. (On a console they go through WriteConsoleW instead.)

#include "Messages.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

class CliMessages : public InTempFolder {
protected:
    // Runs tarvik-label.exe with arguments; returns its exit code, or -1. What it wrote
    // is in Out() and Err(): files new for each run, as Wine may hold a finished
    // child's handles a little longer than the child.
    int Run(const std::string& arguments)
    {
        return RunWide(std::wstring(arguments.begin(), arguments.end()));  // ASCII only
    }
    // The same with arguments that the ANSI code page may not hold.
    int RunWide(const std::wstring& arguments)
    {
        ++m_runs;
        return RunRedirected(TARVIK_BIN_DIR "/tarvik-label.exe", arguments, OutName(), ErrName());
    }
    std::string Out() const { return ReadFileBytes(OutName()); }
    std::string Err() const { return ReadFileBytes(ErrName()); }

private:
    std::string OutName() const { return "out" + std::to_string(m_runs) + ".txt"; }
    std::string ErrName() const { return "err" + std::to_string(m_runs) + ".txt"; }
    int m_runs = 0;
};

TEST_F(CliMessages, RedirectedMessagesAreAnsiBytes)
{
    ASSERT_EQ(::GetACP(), 936u) << "run under scripts/wine-run";
    EXPECT_EQ(Run("payload"), 1);  // no Info.txt here
    EXPECT_EQ(Err(), std::string("tarvik-label: ") + kInfoReadFailedText +
                         " Info.txt: the file was not found (os error 2)\r\n");
    EXPECT_EQ(Run("--version"), 0) << Err();
    EXPECT_EQ(Out(), "tarvik-label 1.0.0.1\r\n");
    EXPECT_EQ(Run("--codepage=12345 payload"), 2);
    EXPECT_EQ(Err(), "tarvik-label: unknown code page '12345' (known: 874, 932, 936, 949, 950, "
                     "1250 to 1258, 65001)\r\nTry 'tarvik-label --help'.\r\n");
}

// The C runtime would hand main "SN-??-??": the serial number is taken from the system's
// UTF-16 line instead, and refused as the window refuses it.
TEST_F(CliMessages, SerialNumberOutsideTheCodePageIsRefused)
{
    const std::string script = "set \"A=\"Serial Number: 1\"\"\r\n";
    WriteFileBytes("FlashSerialNumber.cmd", script);
    EXPECT_EQ(RunWide(L"patch SN-\U00020000-\uD55C\uAD6D"), 1);
    EXPECT_EQ(Err(), std::string("tarvik-label: ") + kSerialNumberRefusedText + "\r\n");
    EXPECT_EQ(ReadFileBytes("FlashSerialNumber.cmd"), script);
    EXPECT_EQ(RunWide(L"patch \u8BBE\u5907-SN01"), 0) << Err();  // in GBK
    EXPECT_EQ(ReadFileBytes("FlashSerialNumber.cmd"),
              "set \"A=\"Serial Number: \xC9\xE8\xB1\xB8-SN01\"\"\r\n");
}

TEST_F(CliMessages, OptionsAndBinaryStreams)
{
    WriteFileBytes("dev.txt", "UUID=7\r\n");
    EXPECT_EQ(Run("payload --info=dev.txt"),
              0);  // options after the command, as getopt_long permutes
    EXPECT_EQ(Out(), "U/7\n\r") << "the payload's bytes, not text-mode line ends";
    EXPECT_EQ(Run("-i dev.txt -o - show"), 0) << Err();
    EXPECT_EQ(Out().size(), 84726u);
}

}  // namespace
