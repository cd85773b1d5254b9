// Unicode into a code page, exactly, the same on Linux (glibc's converters) and on
// Windows (WideCharToMultiByte with WC_NO_BEST_FIT_CHARS and the used-default check):
// one table, run by both suites. A character Windows writes only as a look-alike is
// refused on both, where glibc alone would write it: the yen sign as 932's backslash,
// the overline as its tilde, and seven more that come back as their full-width forms.
#include "text/AnsiEncoder.h"
#include "text/CodePage.h"

#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include "text/Iconv.h"
#endif

namespace {

struct ConversionCase {
    unsigned page;
    const char* what;
    const char32_t* text;
    bool exact;          // every character has bytes of its own in the page
    const char* bytes;   // exact: the page's bytes; otherwise those before the refused one
    std::size_t stopAt;  // not exact: the index of the character refused
};

const ConversionCase kConversionCases[] = {
    // 932: what glibc writes by best fit, and Windows refuses.
    {932, "YEN SIGN, which glibc writes as the backslash", U"A\u00A5B", false, "A", 1},
    {932, "OVERLINE, which glibc writes as the tilde", U"A\u203EB", false, "A", 1},
    {932, "CENT SIGN (0x8191 is the full-width cent)", U"\u00A2", false, "", 0},
    {932, "POUND SIGN", U"\u00A3", false, "", 0},
    {932, "NOT SIGN", U"\u00AC", false, "", 0},
    {932, "EM DASH (0x815C is the horizontal bar)", U"\u2014", false, "", 0},
    {932, "DOUBLE VERTICAL LINE", U"\u2016", false, "", 0},
    {932, "MINUS SIGN", U"\u2212", false, "", 0},
    {932, "WAVE DASH (0x8160 is the full-width tilde)", U"x\u301C", false, "x", 1},
    // 932: what it holds, the forms those bytes read back as among them.
    {932, "backslash and tilde", U"\\~", true, R"(\~)", 0},  // 0x5C 0x7E
    {932, "full-width yen, cent, pound, not", U"\uFFE5\uFFE0\uFFE1\uFFE2", true,
     "\x81\x8F\x81\x91\x81\x92\x81\xCA", 0},
    {932, "horizontal bar, full-width tilde, parallel, full-width minus",
     U"\u2015\uFF5E\u2225\uFF0D", true, "\x81\x5C\x81\x60\x81\x61\x81\x7C", 0},
    {932, "katakana and a kanji", U"\u30A2\u8868", true, "\x83\x41\x95\x5C", 0},
    // Other pages.
    {936, "GBK", U"\u4E2D\u6587", true, "\xD6\xD0\xCE\xC4", 0},
    {936, "YEN SIGN", U"\u00A5", false, "", 0},
    {936, "a Hangul syllable", U"a\uD55C", false, "a", 1},
    {949, "Hangul", U"\uD55C", true, "\xC7\xD1", 0},
    {950, "Big5", U"\u4E2D", true, "\xA4\xA4", 0},
    {1252, "the euro sign and an accented letter", U"\u20AC\u00E9\u00A5", true, "\x80\xE9\xA5", 0},
    {1252, "a Chinese character", U"ab\u4E2D", false, "ab", 2},
    // The invisible characters that pages other than UTF-8 hold; 936 holds none.
    {1255, "the directional marks", U"\u200E\u200F", true, "\xFD\xFE", 0},
    {1256, "the zero-width joiners and the directional marks", U"\u200C\u200D\u200E\u200F", true,
     "\x9D\x9E\xFD\xFE", 0},
    {1252, "the soft hyphen", U"\u00AD", true, "\xAD", 0},
    {949, "the soft hyphen", U"\u00AD", true, "\xA1\xA9", 0},
    {936, "the soft hyphen", U"a\u00AD", false, "a", 1},
    {936, "a zero-width space", U"\u200B", false, "", 0},
    {936, "a right-to-left mark", U"\u200F", false, "", 0},
};

TEST(AnsiConversion, WritesWhatWindowsWritesWithoutBestFit)
{
    for (const ConversionCase& c : kConversionCases) {
        SCOPED_TRACE(std::string(c.what) + ", code page " + std::to_string(c.page));
        const std::u32string text = c.text;
        CAnsiEncoder encoder(c.page);
        std::string out;
        const std::size_t done = encoder.Append(text.data(), text.size(), out);
        EXPECT_EQ(done, c.exact ? text.size() : c.stopAt);
        EXPECT_EQ(out, c.bytes);
    }
}

#ifndef _WIN32

// The same characters typed in UTF-8 (a serial number on a zh_CN.UTF-8 or ja_JP.UTF-8
// terminal) and converted by CIconv into the page: refused where the table refuses.
TEST(AnsiConversion, IconvIntoACodePageRefusesWhatTheTableRefuses)
{
    for (const ConversionCase& c : kConversionCases) {
        SCOPED_TRACE(std::string(c.what) + ", code page " + std::to_string(c.page));
        const std::u32string text = c.text;
        std::string utf8;
        AppendUtf8(text.data(), text.size(), utf8);
        CIconv converter(IconvCharsetOfCodePage(c.page).c_str(), "UTF-8");
        std::string out;
        EXPECT_EQ(converter.ConvertExactly(utf8.data(), utf8.size(), out), c.exact);
        if (c.exact) {
            EXPECT_EQ(out, c.bytes);
        }
    }
    // The other way, nothing is refused: 932's 0x5C and 0x7E are the backslash and the
    // tilde, on Windows as in glibc.
    CIconv fromPage("UTF-8", "CP932");
    std::string out;
    EXPECT_TRUE(fromPage.ConvertExactly("\x5C\x7E", 2, out));
    EXPECT_EQ(out, "\\~");
}

#endif

}  // namespace
