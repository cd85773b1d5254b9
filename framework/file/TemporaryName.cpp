#include "file/TemporaryName.h"

#include <climits>
#include <cstring>

namespace {

constexpr char kTag[] = ".~tarvik-";
constexpr std::size_t kTagLength = sizeof kTag - 1;  // bytes: 9

// Reads the decimal number at text up to the byte stop (exclusive): at least one digit,
// no leading zero, at most largest. Returns false for anything else.
bool ParseDecimal(const char* text, const char* stop, unsigned long largest, unsigned long& value)
{
    if (text == stop || (*text == '0' && stop - text > 1))
        return false;
    value = 0;
    for (const char* p = text; p != stop; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        const auto digit = static_cast<unsigned long>(*p - '0');
        if (digit > largest || value > (largest - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

}  // namespace

CString MakeTemporaryName(const char* target, unsigned long pid, unsigned n)
{
    CString name;
    name.Format("%s%s%lu-%u", target, kTag, pid, n);
    return name;
}

bool ParseTemporaryName(const char* name, unsigned long largestPid, unsigned long& pid)
{
    // The last tag: a target's own name may hold the tag, the numbers never do. The tag
    // is ASCII below 0x40, so it never starts inside a double-byte character.
    const char* tag = nullptr;
    for (const char* p = std::strstr(name, kTag); p; p = std::strstr(p + 1, kTag))
        tag = p;
    if (!tag || tag == name)
        return false;
    const char* digits = tag + kTagLength;
    const char* dash = std::strchr(digits, '-');
    if (!dash)
        return false;
    unsigned long n = 0;
    unsigned long id = 0;
    if (!ParseDecimal(digits, dash, largestPid, id) || id == 0 ||
        !ParseDecimal(dash + 1, dash + 1 + std::strlen(dash + 1), UINT_MAX, n))
        return false;
    pid = id;
    return true;
}
