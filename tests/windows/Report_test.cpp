// tarvik-label.exe report and trace as a Windows supervisor's PC runs them: names that
// the ANSI code page cannot hold, taken from the UTF-16 command line, and a journal
// that Tarvik renames while it is being read.

#include "JournalFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

class ReportCommand : public InTempFolder {
protected:
    int Run(const std::wstring& arguments, std::string& out)
    {
        ++m_runs;
        const std::string outName = "out" + std::to_string(m_runs) + ".txt";
        const int status = RunRedirected(TARVIK_BIN_DIR "/tarvik-label.exe", arguments, outName,
                                         "err" + std::to_string(m_runs) + ".txt");
        out = ReadFileBytes(outName);
        return status;
    }

private:
    int m_runs = 0;
};

// "站Ā": Ā (U+0100) is in no code page 936 holds, so only the UTF-16 line names it.
const wchar_t kFolder[] = L"\u7AD9\u0100";
const char kFolderUtf8[] = "\xE7\xAB\x99\xC4\x80";

}  // namespace

TEST_F(ReportCommand, FolderAndSerialNumberOutsideTheAnsiCodePage)
{
    ASSERT_TRUE(::CreateDirectoryW(kFolder, nullptr));
    const std::string journal =
        R"({"time":"2027-01-04T08:00:00.000+08:00","event":"start","version":"1.0.0.1","folder":"C:\\x","process":1})"
        "\n"
        R"({"time":"2027-01-04T08:01:00.000+08:00","event":"patched","serialNumber":"SN)" +
        std::string(kFolderUtf8) +
        R"("})"
        "\n"
        R"({"time":"2027-01-04T08:01:09.000+08:00","event":"flash-ended","process":5,"exitCode":0,"ms":9})"
        "\n";
    const HANDLE file = ::CreateFileW((std::wstring(kFolder) + L"\\Tarvik.journal").c_str(),
                                      GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(
        ::WriteFile(file, journal.data(), static_cast<DWORD>(journal.size()), &written, nullptr));
    ::CloseHandle(file);

    std::string out;
    ASSERT_EQ(Run(L"report --format=json " + std::wstring(kFolder), out), 0);
    EXPECT_EQ(out.substr(0, 20 + sizeof kFolderUtf8),
              std::string("{\"station\":\"") + kFolderUtf8 + "\",\"versio");
    ASSERT_EQ(Run(L"trace --format=csv SN" + std::wstring(kFolder) + L" .", out), 0);
    EXPECT_NE(out.find(std::string(",SN") + kFolderUtf8 + ",,0,,\r\n"), std::string::npos) << out;
}

class JournalFileSharing : public InTempFolder {};

// Tarvik renames a full journal to Tarvik.journal.1 whenever it must: a report reading
// it at that moment must not make the rename fail (the line would be lost).
TEST_F(JournalFileSharing, TheJournalCanBeRenamedWhileItIsRead)
{
    WriteFileBytes("Tarvik.journal", "one\ntwo\n");
    std::vector<std::string> lines;
    bool renamed = false;
    std::uint64_t cut = 0;
    std::string error;
    ASSERT_TRUE(ReadJournalFile(
        "Tarvik.journal",
        [&](std::string_view line) {
            lines.emplace_back(line);
            if (!renamed)
                renamed = ::MoveFileExA("Tarvik.journal", "Tarvik.journal.1",
                                        MOVEFILE_REPLACE_EXISTING) != 0;
        },
        cut, error))
        << error;
    EXPECT_TRUE(renamed) << ::GetLastError();
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
}
