// The ANSI code page a POSIX system gets from its locale, the pages accepted, and the
// invisible characters each page holds.
#include "text/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The encoding after the dot does not change the page: zh_CN.GB18030 still gives 936 and
// uk_UA.KOI8-U gives 1251. Territory matters for Chinese, where TW, HK and MO give 950 and a bare
// zh gives 936. A modifier can change the script: sr_RS is 1251, but with @latin 1250.
TEST(CodePage, AnsiNumberFollowsTheLocalesLanguageAndTerritory)
{
    struct Case {
        const char* locale;
        unsigned expected;
    };
    // The last rows hold the fallback: C, POSIX, an empty name and an unknown language all give
    // 1252.
    const Case cases[] = {
        {"zh_CN.UTF-8", 936},
        {"zh_SG.UTF-8", 936},
        {"zh_CN.GB18030", 936},
        {"zh", 936},
        {"zh_TW.UTF-8", 950},
        {"zh_HK.UTF-8", 950},
        {"zh_MO.UTF-8", 950},
        {"zh_TW.Big5", 950},
        {"ja_JP.UTF-8", 932},
        {"ja_JP.eucJP", 932},
        {"ko_KR.UTF-8", 949},
        {"en_US.UTF-8", 1252},
        {"de_DE.ISO-8859-1", 1252},
        {"fr_FR@euro", 1252},
        {"pt_BR.UTF-8", 1252},
        {"cs_CZ.UTF-8", 1250},
        {"pl_PL.UTF-8", 1250},
        {"hu_HU", 1250},
        {"ru_RU.UTF-8", 1251},
        {"uk_UA.KOI8-U", 1251},
        {"bg_BG.UTF-8", 1251},
        {"sr_RS.UTF-8", 1251},
        {"sr_RS.UTF-8@latin", 1250},
        {"uz_UZ.UTF-8@cyrillic", 1251},
        {"el_GR.UTF-8", 1253},
        {"tr_TR.UTF-8", 1254},
        {"he_IL.UTF-8", 1255},
        {"ar_EG.UTF-8", 1256},
        {"et_EE.UTF-8", 1257},
        {"lt_LT.UTF-8", 1257},
        {"lv_LV.UTF-8", 1257},
        {"vi_VN.UTF-8", 1258},
        {"th_TH.UTF-8", 874},
        {"C", 1252},
        {"POSIX", 1252},
        {"C.UTF-8", 1252},
        {"", 1252},
        {"xx_YY.UTF-8", 1252},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCodePage::AnsiNumberForLocale(c.locale), c.expected) << c.locale;
}

TEST(CodePage, SupportedPagesAreWindowsAnsiPages)
{
    // 65001 (UTF-8) is accepted here, though no locale above yields it, not even those ending in
    // UTF-8.
    for (unsigned number : {874u, 932u, 936u, 949u, 950u, 1250u, 1252u, 1258u, 65001u})
        EXPECT_TRUE(CCodePage::IsSupported(number)) << number;
    // 1249 and 1259 sit just outside the 1250 to 1258 range, so they catch a bound that is off by
    // one.
    for (unsigned number : {0u, 437u, 1249u, 1259u, 12345u, 54936u})
        EXPECT_FALSE(CCodePage::IsSupported(number)) << number;
}

// The pages besides UTF-8 that hold an invisible or reordering character, read by the
// system's own conversion (iconv here, MultiByteToWideChar under Wine): the bytes a
// serial number must not hold there.
TEST(CodePage, InvisibleCharactersOfEachPageReadAsThemselves)
{
    const struct {
        unsigned page;
        const char* bytes;
        char16_t codePoint;
    } cases[] = {
        {1255, "\xFD", 0x200E},          {1255, "\xFE", 0x200F},
        {1256, "\x9D", 0x200C},          {1256, "\x9E", 0x200D},
        {1256, "\xFD", 0x200E},          {1256, "\xFE", 0x200F},
        {1250, "\xAD", 0x00AD},          {1252, "\xAD", 0x00AD},
        {1258, "\xAD", 0x00AD},          {949, "\xA1\xA9", 0x00AD},
        {65001, "\xEF\xBB\xBF", 0xFEFF}, {65001, "\xD8\x9C", 0x061C},
        {65001, "\xE2\x81\xA5", 0x2065},
    };
    for (const auto& c : cases) {
        const std::string bytes = c.bytes;
        std::u16string text;
        ASSERT_TRUE(CCodePage(c.page).ToUtf16Exactly(bytes.data(), bytes.size(), text))
            << c.page << " " << bytes;
        EXPECT_EQ(text, std::u16string(1, c.codePoint)) << c.page << " " << bytes;
        EXPECT_TRUE(IsInvisibleOrReordering(c.codePoint)) << c.page << " " << bytes;
    }
}

}  // namespace
