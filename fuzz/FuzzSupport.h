#pragma once
// What the fuzzers share: choosing a code page from a byte, and reporting a difference
// loudly enough that libFuzzer keeps the input (an abort is a crash to it).

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// The pages whose lead bytes the string code knows: the western single-byte page, the
// four double-byte pages of East Asia and UTF-8 (which the string code steps through by
// bytes). 936 (the station's own) comes up most.
inline unsigned CodePageFor(unsigned char selector)
{
    static const unsigned pages[8] = {1252, 936, 65001, 936, 932, 949, 950, 936};
    return pages[selector % 8];
}

// The bytes as a C string literal, so that a failing case can be pasted into a test.
inline std::string Quoted(const std::string& bytes)
{
    std::string out = "\"";
    bool afterEscape = false;  // a hex digit right after \xHH would join the escape
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            if (afterEscape && std::isxdigit(b))
                out += "\"\"";
            out += static_cast<char>(b);
            afterEscape = false;
        } else {
            char hex[8];
            static_cast<void>(
                std::snprintf(hex, sizeof hex, "\\x%02X", b));  // 4 bytes and a NUL fit
            out += hex;
            afterEscape = true;
        }
    }
    return out + "\"";
}

[[noreturn]] inline void Fail(const char* what, const std::string& expected,
                              const std::string& actual)
{
    // A report that cannot be written: the crash that follows still says it failed.
    static_cast<void>(std::fprintf(stderr, "MISMATCH: %s\n  expected %s\n  actual   %s\n", what,
                                   Quoted(expected).c_str(), Quoted(actual).c_str()));
    std::abort();
}

inline void Check(bool ok, const char* what)
{
    if (!ok) {
        static_cast<void>(std::fprintf(stderr, "CHECK FAILED: %s\n", what));  // as above
        std::abort();
    }
}

}  // namespace fuzz
