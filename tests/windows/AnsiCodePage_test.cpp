// The ANSI code page as a Windows program sees it: under scripts/wine-run (LANG
// zh_CN.UTF-8) the system's page is 936, as on the station, and our lead-byte tables
// agree with the system's for every double-byte page.

#include "Messages.h"
#include "text/CodePage.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

namespace {

TEST(AnsiCodePage, IsTheStationsPage936)
{
    EXPECT_EQ(::GetACP(), 936u)
        << "run under scripts/wine-run, with the zh_CN.UTF-8 locale generated";
    EXPECT_EQ(CCodePage::SystemAnsiNumber(), 936u);
    EXPECT_EQ(CCodePage::Ansi().Number(), 936u);
    EXPECT_TRUE(CCodePage::Ansi().IsDoubleByte());
}

TEST(AnsiCodePage, LeadBytesAgreeWithTheSystem)
{
    // 1252 has none; 1361 (Johab) is in no table of ours, so its lead bytes come from
    // the system itself.
    for (unsigned number : {932u, 936u, 949u, 950u, 1252u, 1361u}) {
        if (!::IsValidCodePage(number)) {
            ADD_FAILURE() << "the system does not know code page " << number;
            continue;
        }
        const CCodePage page(number);
        bool anyLead = false;
        for (unsigned b = 0; b < 256; ++b) {
            const bool system = ::IsDBCSLeadByteEx(number, static_cast<BYTE>(b)) != 0;
            EXPECT_EQ(page.IsLeadByte(static_cast<unsigned char>(b)), system)
                << "code page " << number << ", byte 0x" << std::hex << b;
            anyLead = anyLead || system;
        }
        EXPECT_EQ(page.IsDoubleByte(), anyLead) << "code page " << number;
    }
}

// What MessageBoxA will show for one of our texts: its bytes read in the ANSI code page.
std::wstring AsShown(const char* text)
{
    const int length = static_cast<int>(std::strlen(text));
    const int wide = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
    if (wide <= 0)
        return L"(not valid in the ANSI code page)";
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, length, out.data(), wide);
    return out;
}

TEST(AnsiCodePage, TheSystemsTextsReadAsTheirChinese)
{
    // "Info.txt 文件读取失败,请重新尝试!" and "请输入序列号!", with ASCII punctuation.
    EXPECT_EQ(AsShown(kInfoReadFailedText),
              L"Info.txt \u6587\u4ef6\u8bfb\u53d6\u5931\u8d25,\u8bf7\u91cd\u65b0\u5c1d\u8bd5!");
    EXPECT_EQ(AsShown(kEnterSerialNumberText), L"\u8bf7\u8f93\u5165\u5e8f\u5217\u53f7!");
}

}  // namespace
