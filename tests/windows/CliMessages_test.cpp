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
    // Runs tarvik-label.exe with arguments, standard output and error to out.txt and
    // err.txt; returns its exit code, or -1.
    int Run(const std::string& arguments)
    {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const HANDLE out = ::CreateFileA("out.txt", GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        const HANDLE err = ::CreateFileA("err.txt", GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        std::string line = "\"" TARVIK_BIN_DIR "/tarvik-label.exe\" " + arguments;
        PROCESS_INFORMATION process{};
        const BOOL started = ::CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                              nullptr, nullptr, &startup, &process);
        ::CloseHandle(out);
        ::CloseHandle(err);
        if (!started)
            return -1;
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        return static_cast<int>(code);
    }
};

TEST_F(CliMessages, RedirectedMessagesAreAnsiBytes)
{
    ASSERT_EQ(::GetACP(), 936u) << "run under scripts/wine-run";
    EXPECT_EQ(Run("payload"), 1);  // no Info.txt here
    EXPECT_EQ(ReadFileBytes("err.txt"), std::string("tarvik-label: ") + kInfoReadFailedText +
                                            " Info.txt: the file was not found (os error 2)\r\n");
    EXPECT_EQ(Run("--version"), 0);
    EXPECT_EQ(ReadFileBytes("out.txt"), "tarvik-label 1.0.0.1\r\n");
    EXPECT_EQ(Run("--codepage=12345 payload"), 2);
    EXPECT_EQ(ReadFileBytes("err.txt"), "tarvik-label: unknown code page '12345' (known: 874, 932, 936, 949, 950, "
                                        "1250 to 1258, 65001)\r\nTry 'tarvik-label --help'.\r\n");
}

TEST_F(CliMessages, OptionsAndBinaryStreams)
{
    WriteFileBytes("dev.txt", "UUID=7\r\n");
    EXPECT_EQ(Run("payload --info=dev.txt"), 0);  // options after the command, as getopt_long permutes
    EXPECT_EQ(ReadFileBytes("out.txt"), "U/7\n\r") << "the payload's bytes, not text-mode line ends";
    EXPECT_EQ(Run("-i dev.txt -o - show"), 0);
    EXPECT_EQ(ReadFileBytes("out.txt").size(), 84726u);
}

} // namespace
