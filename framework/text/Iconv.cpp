#include "text/Iconv.h"

#include "text/CodePage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

CIconv::CIconv(const char* to, const char* from) : m_cd(::iconv_open(to, from)), m_from(from)
{
    // "CP" and digits: a Windows code page, as IconvCharsetOfCodePage names them.
    if ((to[0] == 'C' || to[0] == 'c') && (to[1] == 'P' || to[1] == 'p') && to[2] != '\0' &&
        std::strspn(to + 2, "0123456789") == std::strlen(to + 2))
        m_page = static_cast<unsigned>(std::strtoul(to + 2, nullptr, 10));
}

bool CIconv::HoldsBestFitOnly(const char* bytes, std::size_t length) const
{
    if (!IsBestFitOnly(m_page, 0x00A5) || length == 0)
        return false;  // a page without such characters (only 932 has them)
    CIconv toCodePoints("UTF-32LE", m_from.c_str());
    std::string codePoints;
    if (!toCodePoints.ConvertExactly(bytes, length, codePoints))
        return true;  // no text of `from`: refused all the same
    for (std::size_t i = 0; i + 4 <= codePoints.size(); i += 4) {
        char32_t c = 0;
        for (std::size_t k = 0; k < 4; ++k)
            c |= static_cast<char32_t>(static_cast<unsigned char>(codePoints[i + k])) << (8 * k);
        if (IsBestFitOnly(m_page, c))
            return true;
    }
    return false;
}

CIconv::~CIconv()
{
    if (IsOpen())
        ::iconv_close(m_cd);
}

bool CIconv::ConvertExactly(const char* bytes, std::size_t length, std::string& out)
{
    if (!IsOpen() || HoldsBestFitOnly(bytes, length))
        return false;
    // Back to the initial shift state: a conversion may be used more than once.
    static_cast<void>(::iconv(m_cd, nullptr, nullptr, nullptr, nullptr));
    std::string source(bytes, length);  // iconv takes a char** it does not write through
    char* in = source.data();
    std::size_t inLeft = source.size();
    out.assign(length * 4 + 16, '\0');  // room for any charset's longest form; grown below
    std::size_t done = 0;
    for (;;) {
        char* to = out.data() + done;
        std::size_t toLeft = out.size() - done;
        const std::size_t irreversible = ::iconv(m_cd, &in, &inLeft, &to, &toLeft);
        done = out.size() - toLeft;
        if (irreversible == static_cast<std::size_t>(-1)) {
            if (errno != E2BIG)
                return false;  // EILSEQ: no character, or none in `to`; EINVAL: cut short
            out.resize(out.size() * 2);
            continue;
        }
        if (irreversible != 0)
            return false;  // approximated: not the character given
        break;
    }
    // The final shift sequence, for stateful charsets.
    char* to = out.data() + done;
    std::size_t toLeft = out.size() - done;
    if (::iconv(m_cd, nullptr, nullptr, &to, &toLeft) == static_cast<std::size_t>(-1))
        return false;
    out.resize(out.size() - toLeft);
    return true;
}

std::string IconvCharsetOfCodePage(unsigned number)
{
    return number == 65001 ? std::string("UTF-8") : "CP" + std::to_string(number);
}
