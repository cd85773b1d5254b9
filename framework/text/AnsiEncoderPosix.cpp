#include "text/AnsiEncoder.h"

#include "Exceptions.h"
#include "text/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <string>

// glibc's converters: "CP936" is Windows' GBK, "CP1252" its western page, and so on for
// every page CCodePage supports. Without a byte-order mark of its own, "UTF-32LE" is
// the code points as four little-endian bytes each, written so below whatever the
// machine's byte order.

namespace {

constexpr unsigned kUtf8Page = 65001;

iconv_t Descriptor(void* converter)
{
    return static_cast<iconv_t>(converter);
}

}  // namespace

CAnsiEncoder::CAnsiEncoder(unsigned codePage) : m_codePage(codePage)
{
    if (codePage == kUtf8Page)
        return;
    const std::string name = "CP" + std::to_string(codePage);
    const iconv_t cd = ::iconv_open(name.c_str(), "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw CInvalidArgException(
            ("no converter for code page " + std::to_string(codePage)).c_str());
    m_converter = cd;
}

CAnsiEncoder::~CAnsiEncoder()
{
    if (m_converter)
        static_cast<void>(
            ::iconv_close(Descriptor(m_converter)));  // a close that fails frees all the same
}

std::size_t CAnsiEncoder::Append(const char32_t* text, std::size_t count, std::string& out)
{
    if (m_codePage == kUtf8Page) {
        AppendUtf8(text, count, out);
        return count;
    }
    // What Windows would write only by best fit is not written: glibc would.
    std::size_t bestFitAt = count;
    for (std::size_t i = 0; i < count && bestFitAt == count; ++i)
        if (IsBestFitOnly(m_codePage, text[i]))
            bestFitAt = i;
    count = bestFitAt;
    std::string in(count * 4, '\0');
    for (std::size_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k)
            in[i * 4 + static_cast<std::size_t>(k)] =
                static_cast<char>((text[i] >> (8 * k)) & 0xFF);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    std::size_t room = count * 2 + 16;  // bytes: a double-byte page's most, and a margin
    std::size_t failedAt = count;
    // One call of iconv into room more bytes of out; false with errno when it stopped.
    auto convert = [&](char** from, std::size_t* fromLeft) {
        const std::size_t used = out.size();
        out.resize(used + room);
        char* outPtr = out.data() + used;
        std::size_t outLeft = room;
        const std::size_t result =
            ::iconv(Descriptor(m_converter), from, fromLeft, &outPtr, &outLeft);
        const int error = errno;
        out.resize(used + room - outLeft);
        errno = error;
        return result != static_cast<std::size_t>(-1);
    };
    while (inLeft > 0 && !convert(&inPtr, &inLeft)) {
        if (errno == E2BIG) {
            room *= 2;
            continue;
        }
        // EILSEQ: this code point has no bytes in the page. (EINVAL, an incomplete
        // character, cannot happen: the input holds whole code points.)
        failedAt = (in.size() - inLeft) / 4;
        break;
    }
    // What a stateful page (1255, 1258) still holds back for a combining mark to come,
    // which is written now; the state is then clean for the next call.
    while (!convert(nullptr, nullptr) && errno == E2BIG)
        room *= 2;
    return failedAt < count ? failedAt : bestFitAt;
}
