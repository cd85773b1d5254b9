#pragma once
// POSIX only: one conversion between two charsets with iconv, owned for its lifetime.
// Conversions here are exact or refused: iconv approximates nothing unless asked to
// (//TRANSLIT), and what it still counts as not reversible is refused as well.

#include <cstddef>
#include <string>

#include <iconv.h>

class CIconv {
public:
    // to, from: iconv charset names ("CP936", "UTF-8", what nl_langinfo(CODESET) gives).
    // IsOpen is false when iconv knows either of them not.
    CIconv(const char* to, const char* from);
    ~CIconv();
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;

    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // bytes[0..length) converted whole into out, and true; false, out unspecified, when
    // the conversion is not open, a byte sequence is no character of `from` (or is cut
    // short at the end), or a character has no exact counterpart in `to`: into a
    // Windows code page ("CP932"), also a character Windows writes there only by best
    // fit (IsBestFitOnly in CodePage.h), which glibc writes as a look-alike.
    bool ConvertExactly(const char* bytes, std::size_t length, std::string& out);

    // The descriptor, for a conversion of the caller's own that goes on past what does not
    // convert (the terminal's text); valid while this object lives, only when IsOpen.
    iconv_t Get() const { return m_cd; }

private:
    // Whether bytes (text of `from`) hold a character IsBestFitOnly refuses in m_page.
    bool HoldsBestFitOnly(const char* bytes, std::size_t length) const;

    iconv_t m_cd;
    std::string m_from;   // the source charset's name, as given
    unsigned m_page = 0;  // the Windows code page `to` names ("CP932": 932), 0 for none
};

// The iconv name of a Windows code page: "UTF-8" for 65001, else "CP" and the number
// (glibc knows CP874, CP932, CP936, CP949, CP950 and CP1250 to CP1258 by these names).
std::string IconvCharsetOfCodePage(unsigned number);
