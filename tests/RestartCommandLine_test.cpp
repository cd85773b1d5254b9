// The restart command line: the station folder goes there so that a Tarvik that Windows
// restarts works in it, and start-up finds it again only in exactly that form.

#include "window/RestartCommandLine.h"

#include <gtest/gtest.h>

namespace {

// The arguments of a command line after the program's name, split by the rules Microsoft
// documents for CommandLineToArgvW and the C runtime: 2n backslashes and a quote give n
// backslashes and open or close quoting, 2n + 1 give n and a literal quote, backslashes
// before anything else stand as they are. (The Windows suite checks the system's own
// splitter against the same lines.)
std::vector<std::wstring> SplitArguments(const std::wstring& line)
{
    std::vector<std::wstring> arguments{L"Tarvik.exe"};
    std::wstring current;
    bool inArgument = false, quoted = false;
    for (std::size_t i = 0; i < line.size();) {
        const wchar_t c = line[i];
        if (c == L'\\') {
            std::size_t run = 0;
            while (i < line.size() && line[i] == L'\\')
                ++run, ++i;
            if (i < line.size() && line[i] == L'"') {
                current.append(run / 2, L'\\');
                if (run % 2) {
                    current += L'"';
                    ++i;
                }
            } else {
                current.append(run, L'\\');
            }
            inArgument = true;
        } else if (c == L'"') {
            quoted = !quoted;
            inArgument = true;
            ++i;
        } else if ((c == L' ' || c == L'\t') && !quoted) {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
            ++i;
        } else {
            current += c;
            inArgument = true;
            ++i;
        }
    }
    if (inArgument)
        arguments.push_back(current);
    return arguments;
}

}  // namespace

TEST(RestartCommandLine, CarriesTheFolderBackUnchanged)
{
    struct Case {
        const wchar_t* folder;
        const wchar_t* line;
    };
    const Case cases[] = {
        {L"C:\\Station", L"--restart-in-folder \"C:\\Station\""},
        {L"C:\\", L"--restart-in-folder \"C:\\\\\""},  // the root: its backslash doubled
        {L"D:\\Line 3\\Station A", L"--restart-in-folder \"D:\\Line 3\\Station A\""},
        {L"\\\\server\\share\\station\\\\",
         L"--restart-in-folder \"\\\\server\\share\\station\\\\\\\\\""},
        {L"C:\\\u5DE5\u4F4D", L"--restart-in-folder \"C:\\\u5DE5\u4F4D\""},  // C:\工位
        {L"C:\\a%b&c^d!e", L"--restart-in-folder \"C:\\a%b&c^d!e\""},
    };
    for (const Case& c : cases) {
        const std::wstring line = RestartCommandLine(c.folder);
        EXPECT_EQ(line, c.line);
        std::wstring folder = L"untouched";
        EXPECT_TRUE(RestartFolderFromArguments(SplitArguments(line), folder));
        EXPECT_EQ(folder, c.folder);
    }
}

TEST(RestartCommandLine, NoRegistrationForAFolderTheLineCannotCarry)
{
    const std::wstring longest(kRestartCommandLineCapacity - 1 - 22, L'a');  // fits exactly
    EXPECT_EQ(RestartCommandLine(longest).size(), kRestartCommandLineCapacity - 1);
    EXPECT_EQ(RestartCommandLine(longest + L"a"), L"") << "one character too long";
    EXPECT_EQ(RestartCommandLine(L""), L"");
    EXPECT_EQ(RestartCommandLine(L"C:\\a\"b"), L"") << "a quote would end the argument";
    EXPECT_EQ(RestartCommandLine(L"C:\\a\nb"), L"");
}

TEST(RestartCommandLine, OnlyExactlyTheRestartArgumentNamesAFolder)
{
    const std::vector<std::vector<std::wstring>> notRestarts = {
        {L"Tarvik.exe"},
        {L"Tarvik.exe", L"--restart-in-folder"},
        {L"Tarvik.exe", L"--restart-in-folder", L""},
        {L"Tarvik.exe", L"--restart-in-folder", L"C:\\a", L"more"},
        {L"Tarvik.exe", L"--RESTART-IN-FOLDER", L"C:\\a"},
        {L"Tarvik.exe", L"/restart", L"C:\\a"},
        {L"Tarvik.exe", L"C:\\a", L"--restart-in-folder"},
    };
    for (const auto& arguments : notRestarts) {
        std::wstring folder = L"untouched";
        EXPECT_FALSE(RestartFolderFromArguments(arguments, folder)) << arguments.size();
        EXPECT_EQ(folder, L"untouched");
    }
}
