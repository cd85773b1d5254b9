#pragma once
// Unicode text written in the bytes of a code page, exactly: a character the page cannot
// hold is reported, never written as "?" or as a look-alike (Windows' "best fit"), so
// that what a station wrote in Unicode never reaches a symbol changed.

#include <cstddef>
#include <string>

class CAnsiEncoder {
public:
    // codePage: a page CCodePage::IsSupported accepts. Raises CInvalidArgException when
    // the system has no converter for it, CMemoryException.
    explicit CAnsiEncoder(unsigned codePage);
    // Closes the POSIX build's converter; the Windows build has none to close.
    ~CAnsiEncoder();  // NOLINT(performance-trivially-destructible): see above
    CAnsiEncoder(const CAnsiEncoder&) = delete;
    CAnsiEncoder& operator=(const CAnsiEncoder&) = delete;

    // Appends the bytes of the code points text[0, count) to out. Every code point is a
    // Unicode scalar value (U+0000 to U+10FFFF, no surrogate). Returns count, or the
    // index of the first code point the page cannot hold, the bytes of those before it
    // appended. Raises CMemoryException.
    std::size_t Append(const char32_t* text, std::size_t count, std::string& out);

private:
    unsigned m_codePage;
    void* m_converter = nullptr;  // POSIX: the iconv descriptor, owned; Windows: unused
};

// UTF-8, code page 65001, holds every scalar value: its bytes, appended to out.
void AppendUtf8(const char32_t* text, std::size_t count, std::string& out);
