#include "text/AnsiEncoder.h"

#include "Exceptions.h"

#include <windows.h>

#include <climits>
#include <string>

// WideCharToMultiByte with WC_NO_BEST_FIT_CHARS: a character without bytes of its own in
// the page becomes the default character, and the call says so, instead of a look-alike
// ("ä" written "a" in a page without it). UTF-8 is written here: that page takes neither
// the flag nor the question.

namespace {

constexpr unsigned kUtf8Page = 65001;

void AppendUtf16(char32_t c, std::wstring& wide)
{
    if (c < 0x10000) {
        wide += static_cast<wchar_t>(c);
    } else {
        wide += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        wide += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// The page's bytes of wide appended to out; false when a character has none.
bool AppendExactly(unsigned page, const std::wstring& wide, std::string& out)
{
    if (wide.empty())
        return true;
    if (wide.size() > static_cast<std::size_t>(INT_MAX / 4))
        throw CMemoryException();  // the callers hand a block of a few thousand at most
    const int units = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    const int bytes = ::WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr,
                                            0, nullptr, &usedDefault);
    if (bytes <= 0 || usedDefault)
        return false;
    const std::size_t used = out.size();
    out.resize(used + static_cast<std::size_t>(bytes));
    const int written = ::WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), units,
                                              &out[used], bytes, nullptr, &usedDefault);
    if (written != bytes || usedDefault) {
        out.resize(used);
        return false;
    }
    return true;
}

}  // namespace

// A page the system lacks fails at the first Append, as a character it cannot hold.
CAnsiEncoder::CAnsiEncoder(unsigned codePage) : m_codePage(codePage)
{
}

CAnsiEncoder::~CAnsiEncoder() = default;

std::size_t CAnsiEncoder::Append(const char32_t* text, std::size_t count, std::string& out)
{
    if (m_codePage == kUtf8Page) {
        AppendUtf8(text, count, out);
        return count;
    }
    std::wstring wide;
    wide.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        AppendUtf16(text[i], wide);
    if (AppendExactly(m_codePage, wide, out))
        return count;
    // Which one it was: character by character, the ones before it kept.
    for (std::size_t i = 0; i < count; ++i) {
        wide.clear();
        AppendUtf16(text[i], wide);
        if (!AppendExactly(m_codePage, wide, out))
            return i;
    }
    return count;  // the block failed whole but no character alone: written one by one
}
