#pragma once
// The process's ANSI code page: the multibyte character set that every text of the
// station (Info.txt, the flashing script, the serial number) is written in.
// String searches step by its characters, so that a match never starts on the second
// byte of a double-byte character.

#include <cstddef>
#include <string>

// True for the characters that reorder text around them, U+202A to U+202E (LRE, RLE,
// PDF, LRO, RLO) and U+2066 to U+2069 (LRI, RLI, FSI, PDI): an editor, a log viewer or
// a terminal shows text holding one in another order than its bytes stand.
constexpr bool IsBidirectionalControl(char32_t codePoint)
{
    return (codePoint >= 0x202A && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
}

// True for a character that shows as nothing or moves the text around it: the
// bidirectional controls above, the directional marks (U+061C, U+200E, U+200F), the
// zero-width characters (U+200B to U+200D, U+2060 to U+2064, U+FEFF), the line and
// paragraph separators (U+2028, U+2029), the soft hyphen (U+00AD) and U+2065. A text
// holding one looks like another text on a screen, in an editor and on a label.
constexpr bool IsInvisibleOrReordering(char32_t codePoint)
{
    return codePoint == 0x00AD || codePoint == 0x061C || codePoint == 0xFEFF ||
           (codePoint >= 0x200B && codePoint <= 0x200F) ||
           (codePoint >= 0x2028 && codePoint <= 0x202E) ||
           (codePoint >= 0x2060 && codePoint <= 0x2069);
}

// True for a character that Windows writes in code page `page` only by best fit, as a
// look-alike that reads back as another character, and so refuses under
// WC_NO_BEST_FIT_CHARS, where glibc's converter for the page writes it all the same:
// in 932 U+00A5 YEN SIGN as 0x5C (the backslash) and U+203E OVERLINE as 0x7E (the
// tilde), and seven more whose bytes read back as their full-width forms. The POSIX
// conversions into a code page (CIconv, CAnsiEncoder) refuse them, as Windows does.
// (Found by converting every character into each supported page with glibc and back:
// 932 is the only page with such characters.)
bool IsBestFitOnly(unsigned page, char32_t codePoint);

class CCodePage {
public:
    // number: a Windows code page number (1252, 936, ...). 932, 936, 949 and 950 are
    // double-byte; every other number is treated as a single-byte page.
    explicit CCodePage(unsigned number);

    unsigned Number() const { return m_number; }
    bool IsDoubleByte() const { return m_doubleByte; }
    bool IsLeadByte(unsigned char b) const { return m_lead[b]; }

    // Bytes in the character that starts at text[i], i < length: 2 for a lead byte
    // followed by any byte, else 1 (a lead byte at the very end stands alone).
    int CharLength(const char* text, long long i, long long length) const
    {
        return (m_lead[static_cast<unsigned char>(text[i])] && i + 1 < length) ? 2 : 1;
    }

    // bytes[0..length) as UTF-16 in out, and true, when every byte sequence in it is a
    // character this page defines; false, out unspecified, for anything else: a byte the
    // page leaves undefined, a lead byte with a second byte that makes no character, a
    // lead byte cut off at the end, in UTF-8 an overlong form or a surrogate. Decided by
    // the system's own conversion, as the programs that later read the text decide it:
    // iconv on POSIX, MultiByteToWideChar with MB_ERR_INVALID_CHARS on Windows. The two
    // agree on the characters a station uses; at the edges (a byte a page's Windows table
    // maps to a private-use or a C1 control character) they may not.
    bool ToUtf16Exactly(const char* bytes, std::size_t length, std::u16string& out) const;

    // The process-wide ANSI code page. Starts as the system's (GetACP on Windows, the
    // locale's language and territory elsewhere); SetAnsi serves the tests and the
    // command-line tool.
    static const CCodePage& Ansi();
    static void SetAnsi(unsigned number);
    // The system's own ANSI code page, whatever SetAnsi was told.
    static unsigned SystemAnsiNumber();

    // True for a code page that Windows uses as a system's ANSI code page (874, 932,
    // 936, 949, 950, 1250 to 1258) or UTF-8 (65001): the pages whose characters this
    // class steps through correctly.
    static bool IsSupported(unsigned number);

    // The ANSI code page Windows gives a system of this POSIX locale name
    // ("language[_territory][.charset][@modifier]"): chosen by the language, and for
    // Chinese by the territory, never by the charset, so zh_CN.UTF-8 gives 936 as a
    // Chinese Windows has. C, POSIX, an empty name and unknown languages give 1252.
    static unsigned AnsiNumberForLocale(const char* localeName);

private:
    unsigned m_number;
    bool m_doubleByte;
    bool m_lead[256];
};
