#include "file/TemporaryName.h"

#include <cstring>

namespace {

constexpr char kTag[] = ".~tarvik-";
constexpr std::size_t kTagLength = sizeof kTag - 1;  // bytes: 9
constexpr char kBackup[] = "old-";
constexpr std::size_t kBackupLength = sizeof kBackup - 1;  // bytes: 4
constexpr std::size_t kRandomDigits = 16;                  // hexadecimal: 64 bits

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

bool IsRandomPart(const char* text)
{
    std::size_t n = 0;
    for (; text[n] != '\0'; ++n)
        if (!((text[n] >= '0' && text[n] <= '9') || (text[n] >= 'a' && text[n] <= 'f')))
            return false;
    return n == kRandomDigits;
}

CString Make(const char* target, const char* kind, unsigned long pid, std::uint64_t random)
{
    CString name;
    name.Format("%s%s%s%lu-%016llx", target, kTag, kind, pid,
                static_cast<unsigned long long>(random));
    return name;
}

}  // namespace

CString MakeTemporaryName(const char* target, unsigned long pid, std::uint64_t random)
{
    return Make(target, "", pid, random);
}

CString MakeBackupName(const char* target, unsigned long pid, std::uint64_t random)
{
    return Make(target, kBackup, pid, random);
}

bool ParseTemporaryName(const char* name, unsigned long largestPid, TemporaryNameParts& parts)
{
    // The last tag: a target's own name may hold the tag, the parts after it never do.
    // The tag is ASCII below 0x40, so it never starts inside a double-byte character.
    const char* tag = nullptr;
    for (const char* p = std::strstr(name, kTag); p; p = std::strstr(p + 1, kTag))
        tag = p;
    if (!tag || tag == name)
        return false;
    const char* digits = tag + kTagLength;
    const bool backup = std::strncmp(digits, kBackup, kBackupLength) == 0;
    if (backup)
        digits += kBackupLength;
    const char* dash = std::strchr(digits, '-');
    unsigned long id = 0;
    if (!dash || !ParseDecimal(digits, dash, largestPid, id) || id == 0 || !IsRandomPart(dash + 1))
        return false;
    parts.pid = id;
    parts.backup = backup;
    parts.targetLength = static_cast<std::size_t>(tag - name);
    return true;
}
