#include "text/Iconv.h"

#include <cerrno>

CIconv::CIconv(const char* to, const char* from) : m_cd(::iconv_open(to, from))
{
}

CIconv::~CIconv()
{
    if (IsOpen())
        ::iconv_close(m_cd);
}

bool CIconv::ConvertExactly(const char* bytes, std::size_t length, std::string& out)
{
    if (!IsOpen())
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
