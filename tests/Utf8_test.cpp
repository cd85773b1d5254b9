// The one UTF-8 decoder and the one JSON string writer, by tables of bytes.
#include "text/JsonString.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Rows stand on both sides of the limits of a sequence: ED 9F BF is accepted as U+D7FF, while ED
// A0 80, the next in order, is refused because it would be a surrogate.
TEST(Utf8, DecodesStrictly)
{
    const struct {
        const char* name;
        // A std::string, not a char pointer, so that the NUL row has a size of 1; a plain literal
        // would end at its first NUL and come out empty.
        std::string bytes;
        // Bytes used by the first character, not the size of the input: E4 B8 AD followed by z
        // expects 3. A length of 0 means the bytes were refused.
        std::size_t length;
        // Worked out for E4 B8 AD: 4 << 12, plus 0x38 << 6, plus 0x2D, is 0x4E2D. The 0 in a
        // refused row only fills the column.
        char32_t codePoint;
        // True where more bytes could still complete the character, as after E4 alone. E4 7A AD is
        // plainly wrong, because 7A cannot continue it, so it expects false.
        bool cutShort;
    } cases[] = {
        {"ASCII", "A", 1, U'A', false},
        {"NUL", std::string(1, '\0'), 1, 0, false},
        {"the least of two bytes", "\xC2\x80", 2, 0x80, false},
        {"the most of two bytes", "\xDF\xBF", 2, 0x7FF, false},
        {"the least of three", "\xE0\xA0\x80", 3, 0x800, false},
        {"before the surrogates", "\xED\x9F\xBF", 3, 0xD7FF, false},
        {"after them", "\xEE\x80\x80", 3, 0xE000, false},
        {"the least of four", "\xF0\x90\x80\x80", 4, 0x10000, false},
        {"the last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF, false},
        {"only the first character", "\xE4\xB8\xADz", 3, 0x4E2D, false},
        {"overlong NUL C0 80", "\xC0\x80", 0, 0, false},
        {"overlong C1 BF", "\xC1\xBF", 0, 0, false},
        {"overlong E0 80 80", "\xE0\x80\x80", 0, 0, false},
        {"overlong E0 9F BF", "\xE0\x9F\xBF", 0, 0, false},
        {"overlong F0 8F BF BF", "\xF0\x8F\xBF\xBF", 0, 0, false},
        {"the first surrogate ED A0 80", "\xED\xA0\x80", 0, 0, false},
        {"the last surrogate ED BF BF", "\xED\xBF\xBF", 0, 0, false},
        {"U+110000, F4 90 80 80", "\xF4\x90\x80\x80", 0, 0, false},
        {"F5 and above lead nothing", "\xF5\x80\x80\x80", 0, 0, false},
        {"FF", "\xFF", 0, 0, false},
        {"a stray continuation byte", "\x80", 0, 0, false},
        {"a lead byte before ASCII", "\xE4z\xAD", 0, 0, false},
        {"cut short after one byte", "\xE4", 0, 0, true},
        {"cut short after two of four", "\xF0\x9F", 0, 0, true},
    };
    for (const auto& c : cases) {
        const Utf8Character character = DecodeUtf8(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(character.length, c.length) << c.name;
        EXPECT_EQ(character.cutShort, c.cutShort) << c.name;
        // A refused row has no code point to compare, so nothing is asserted about what the
        // decoder leaves there.
        if (c.length > 0) {
            EXPECT_EQ(character.codePoint, c.codePoint) << c.name;
        }
    }
}

TEST(JsonString, EscapesWhatReadersAndTerminalsActOn)
{
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"plain", R"("plain")"},
        {R"(a"b\c/d)", R"("a\"b\\c/d")"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
        {std::string("\x01\x1B\x1F\x7F", 4), R"("\u0001\u001B\u001F\u007F")"},
        {std::string("nul\0end", 7), R"("nul\u0000end")"},
        {"\xC2\x85|\xC2\x9B|\xC2\xA0", "\"\\u0085|\\u009B|\xC2\xA0\""},  // C1 escaped, NBSP kept
        {"\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x80\xA6", "\"\\u2028|\\u2029|\xE2\x80\xA6\""},
        {"\xE5\xBA\x8F", "\"\xE5\xBA\x8F\""},                   // 序 passes as UTF-8
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},           // past the BMP as it is
        {"\xD6\xD0", R"("\u00D6\u00D0")"},                      // GBK's 中: its bytes as Latin-1
        {"\xE0\x80\x80", R"("\u00E0\u0080\u0080")"},            // overlong
        {"\xED\xA0\x80", R"("\u00ED\u00A0\u0080")"},            // a surrogate
        {"\xF4\x90\x80\x80", R"("\u00F4\u0090\u0080\u0080")"},  // past U+10FFFF
        {"a\xE4", R"("a\u00E4")"},                              // cut short at the end
    };
    for (const auto& c : cases) {
        // Starts non-empty to show that the writer appends to what is there instead of replacing
        // it.
        std::string out = "x";
        AppendJsonString(out, c.in.data(), c.in.size());
        EXPECT_EQ(out, std::string("x") + c.out) << c.in;
    }
}

}  // namespace
