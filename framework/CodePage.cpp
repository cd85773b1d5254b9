#include "CodePage.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <langinfo.h>
#include <strings.h>
#endif

namespace {

// Both ends are included, and last must not exceed 0xFF, the table's final index.
void MarkLeadBytes(bool* lead, unsigned first, unsigned last)
{
    for (unsigned b = first; b <= last; ++b)
        lead[b] = true;
}

} // namespace

CCodePage::CCodePage(unsigned number)
    : m_number(number), m_doubleByte(false), m_lead{}
{
    switch (number) {
    case 932: // Shift_JIS
        MarkLeadBytes(m_lead, 0x81, 0x9F);
        MarkLeadBytes(m_lead, 0xE0, 0xFC);
        break;
    case 936: // GBK
    case 949: // Unified Hangul Code
    case 950: // Big5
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

unsigned CCodePage::SystemAnsiNumber()
{
#ifdef _WIN32
    return GetACP();
#else
    // The charset of the locale the environment asks for, as Wine derives the ANSI
    // code page from it.
    static const unsigned number = [] {
        // A locale the system lacks leaves "C", whose charset maps to 1252, as in Wine.
        static_cast<void>(std::setlocale(LC_CTYPE, ""));
        const char* charset = nl_langinfo(CODESET);
        struct Entry { const char* charset; unsigned number; };
        static const Entry table[] = {
            {"GBK", 936}, {"GB2312", 936}, {"GB18030", 936}, {"EUC-CN", 936},
            {"SHIFT_JIS", 932}, {"SJIS", 932}, {"BIG5", 950}, {"BIG5-HKSCS", 950},
            {"EUC-KR", 949}, {"CP949", 949}, {"CP936", 936}, {"CP932", 932}, {"CP950", 950},
        };
        unsigned found = 1252;
        for (const Entry& e : table)
            if (charset && strcasecmp(charset, e.charset) == 0)
                found = e.number;
        static_cast<void>(std::setlocale(LC_CTYPE, "C"));  // "C" always exists
        return found;
    }();
    return number;
#endif
}

namespace {

CCodePage& AnsiSlot()
{
    // Built on the first call, so static initialisers elsewhere can use it in any order.
    static CCodePage page(CCodePage::SystemAnsiNumber());
    return page;
}

} // namespace

const CCodePage& CCodePage::Ansi()
{
    return AnsiSlot();
}

// References that Ansi() gave out earlier stay valid and show the new page. No lock guards the
// assignment, so no other thread may be using the page meanwhile.
void CCodePage::SetAnsi(unsigned number)
{
    AnsiSlot() = CCodePage(number);
}
