// The restart command line as Windows' own splitter reads it: the folder comes back
// unchanged, whatever backslashes, spaces or characters it holds.

#include "window/RestartCommandLine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <memory>

TEST(RestartArguments, CommandLineToArgvWGivesTheFolderBack)
{
    for (const wchar_t* folder :
         {L"C:\\Station", L"C:\\", L"D:\\Line 3\\Station A", L"\\\\server\\share\\station\\\\",
          L"C:\\\u5DE5\u4F4D", L"C:\\a%b&c^d!e"}) {
        const std::wstring line = L"\"C:\\Tarvik\\Tarvik.exe\" " + RestartCommandLine(folder);
        int count = 0;
        const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> argv(
            ::CommandLineToArgvW(line.c_str(), &count), &::LocalFree);
        ASSERT_TRUE(argv);
        std::vector<std::wstring> arguments(argv.get(), argv.get() + count);
        std::wstring back;
        EXPECT_TRUE(RestartFolderFromArguments(arguments, back)) << count;
        EXPECT_EQ(back, folder);
    }
}
