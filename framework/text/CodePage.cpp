#include "text/CodePage.h"

#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include <climits>
#else
#include "text/Iconv.h"

#include <cstdlib>
#endif

namespace {

void MarkLeadBytes(bool* lead, unsigned first, unsigned last)
{
    for (unsigned b = first; b <= last; ++b)
        lead[b] = true;
}

}  // namespace

CCodePage::CCodePage(unsigned number) : m_number(number), m_doubleByte(false), m_lead{}
{
    switch (number) {
    case 932:  // Shift_JIS
        MarkLeadBytes(m_lead, 0x81, 0x9F);
        MarkLeadBytes(m_lead, 0xE0, 0xFC);
        break;
    case 936:  // GBK
    case 949:  // Unified Hangul Code
    case 950:  // Big5
        MarkLeadBytes(m_lead, 0x81, 0xFE);
        break;
    default:
#ifdef _WIN32
        // Any other double-byte page the system knows of.
        for (unsigned b = 0x80; b <= 0xFF; ++b)
            m_lead[b] = IsDBCSLeadByteEx(number, static_cast<BYTE>(b)) != 0;
#endif
        break;
    }
    for (bool lead : m_lead)
        m_doubleByte = m_doubleByte || lead;
}

bool CCodePage::ToUtf16Exactly(const char* bytes, std::size_t length, std::u16string& out) const
{
    out.clear();
    if (length == 0)
        return true;
#ifdef _WIN32
    if (length > static_cast<std::size_t>(INT_MAX))
        return false;
    const int size = static_cast<int>(length);
    const int units =
        ::MultiByteToWideChar(m_number, MB_ERR_INVALID_CHARS, bytes, size, nullptr, 0);
    if (units <= 0)
        return false;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (::MultiByteToWideChar(m_number, MB_ERR_INVALID_CHARS, bytes, size, wide.data(), units) !=
        units)
        return false;
    out.assign(wide.begin(), wide.end());
    return true;
#else
    CIconv toUtf16("UTF-16LE", IconvCharsetOfCodePage(m_number).c_str());
    std::string converted;
    if (!toUtf16.ConvertExactly(bytes, length, converted) || converted.size() % 2 != 0)
        return false;
    out.resize(converted.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(converted[2 * i]) |
                                       static_cast<unsigned char>(converted[2 * i + 1]) << 8);
    return true;
#endif
}

unsigned CCodePage::SystemAnsiNumber()
{
#ifdef _WIN32
    return GetACP();
#else
    // The locale that LC_CTYPE takes from the environment, read from it directly:
    // setlocale would load the locale archive only to hand back the same name.
    static const unsigned number = [] {
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value && *value)
                return AnsiNumberForLocale(value);
        }
        return AnsiNumberForLocale("C");
    }();
    return number;
#endif
}

bool IsBestFitOnly(unsigned page, char32_t codePoint)
{
    if (page != 932)
        return false;
    switch (codePoint) {
    case 0x00A2:  // CENT SIGN: 0x8191, which is U+FFE0 FULLWIDTH CENT SIGN
    case 0x00A3:  // POUND SIGN: 0x8192, U+FFE1
    case 0x00A5:  // YEN SIGN: 0x5C, the backslash
    case 0x00AC:  // NOT SIGN: 0x81CA, U+FFE2
    case 0x2014:  // EM DASH: 0x815C, U+2015 HORIZONTAL BAR
    case 0x2016:  // DOUBLE VERTICAL LINE: 0x8161, U+2225 PARALLEL TO
    case 0x203E:  // OVERLINE: 0x7E, the tilde
    case 0x2212:  // MINUS SIGN: 0x817C, U+FF0D FULLWIDTH HYPHEN-MINUS
    case 0x301C:  // WAVE DASH: 0x8160, U+FF5E FULLWIDTH TILDE
        return true;
    default: return false;
    }
}

bool CCodePage::IsSupported(unsigned number)
{
    switch (number) {
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
    case 65001: return true;
    default: return false;
    }
}

unsigned CCodePage::AnsiNumberForLocale(const char* localeName)
{
    // Split "ll_TT.charset@modifier" into its language, territory and modifier.
    std::string name = localeName ? localeName : "";
    std::string modifier;
    if (const std::size_t at = name.find('@'); at != std::string::npos) {
        modifier = name.substr(at + 1);
        name.erase(at);
    }
    if (const std::size_t dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    std::string territory;
    if (const std::size_t bar = name.find('_'); bar != std::string::npos) {
        territory = name.substr(bar + 1);
        name.erase(bar);
    }
    const std::string& language = name;

    if (language == "zh")
        return territory == "TW" || territory == "HK" || territory == "MO" ? 950 : 936;
    // Languages written in Latin letters by default but in Cyrillic with @cyrillic, and
    // the other way round.
    if (language == "sr")
        return modifier == "latin" ? 1250 : 1251;
    if (language == "uz" || language == "az")
        return modifier == "cyrillic" ? 1251 : 1254;
    struct Entry {
        const char* language;
        unsigned number;
    };
    static const Entry table[] = {
        {"ja", 932},  {"ko", 949},  {"th", 874},  {"vi", 1258}, {"cs", 1250}, {"sk", 1250},
        {"pl", 1250}, {"hu", 1250}, {"sl", 1250}, {"hr", 1250}, {"ro", 1250}, {"sq", 1250},
        {"bs", 1250}, {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251},
        {"kk", 1251}, {"ky", 1251}, {"tt", 1251}, {"mn", 1251}, {"ba", 1251}, {"tg", 1251},
        {"el", 1253}, {"tr", 1254}, {"he", 1255}, {"iw", 1255}, {"yi", 1255}, {"ar", 1256},
        {"fa", 1256}, {"ur", 1256}, {"et", 1257}, {"lv", 1257}, {"lt", 1257},
    };
    for (const Entry& e : table)
        if (language == e.language)
            return e.number;
    // The western languages, C and POSIX, and the languages Windows writes only in
    // Unicode, whose systems keep the western page.
    return 1252;
}

namespace {

CCodePage& AnsiSlot()
{
    static CCodePage page(CCodePage::SystemAnsiNumber());
    return page;
}

}  // namespace

const CCodePage& CCodePage::Ansi()
{
    return AnsiSlot();
}

void CCodePage::SetAnsi(unsigned number)
{
    AnsiSlot() = CCodePage(number);
}
