#include "SerialScriptOracle.h"

#include "StringOracle.h"

#include <algorithm>
#include <string>
#include <vector>

#include <iconv.h>

namespace oracle {

std::string PatchScriptText(const std::string& script, const std::string& serialNumber,
                            unsigned page)
{
    const std::string marker = kSerialMarker;
    const int a = Find(script, marker, 0, page);
    if (a < 0)
        return script;
    const int b = Find(script, "\"", a + static_cast<int>(marker.size()), page);
    // No double quote: b is -1, the count is 0 or less and the old token empty, which
    // Replace leaves alone.
    const std::string oldToken = Mid(script, a, b - a + 1);
    const std::string newToken = marker + " " + serialNumber + "\"";
    std::string text = script;
    Replace(text, oldToken, newToken, page);
    return text;
}

namespace {

// The code points of s read as UTF-8 by RFC 3629: no overlong form, no surrogate,
// nothing above U+10FFFF, no sequence cut short. False when s is not UTF-8.
bool DecodeUtf8(const std::string& s, std::vector<char32_t>& out)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int more = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1, c = b & 0x1Fu, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2, c = b & 0x0Fu, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3, c = b & 0x07u, least = 0x10000;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(more) >= s.size())
            return false;  // cut short (never for a single byte: i is inside s)
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3Fu);
        }
        if (more > 0 && (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            return false;
        out.push_back(c);
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// One character of a single- or double-byte page as its code point, through iconv;
// false when the page does not define it.
bool DecodeCharacter(const std::string& character, unsigned page, char32_t& out)
{
    const iconv_t cd = ::iconv_open("UTF-32LE", ("CP" + std::to_string(page)).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string in = character;
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    unsigned char units[16] = {};
    char* outPtr = reinterpret_cast<char*>(units);
    std::size_t outLeft = sizeof units;
    const std::size_t result = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    // Exactly one code point, reversibly.
    if (result != 0 || inLeft != 0 || sizeof units - outLeft != 4)
        return false;
    out = static_cast<char32_t>(units[0]) | static_cast<char32_t>(units[1]) << 8 |
          static_cast<char32_t>(units[2]) << 16 | static_cast<char32_t>(units[3]) << 24;
    return true;
}

}  // namespace

bool IsAcceptableSerialNumber(const std::string& serialNumber, unsigned page)
{
    const std::string refused = "\"%!&|<>^()\x7F";
    for (const char c : serialNumber)
        if (static_cast<unsigned char>(c) < 0x20 || refused.find(c) != std::string::npos)
            return false;
    std::vector<char32_t> characters;
    if (page == 65001) {
        if (!DecodeUtf8(serialNumber, characters))
            return false;
    } else {
        const int size = static_cast<int>(serialNumber.size());
        const std::vector<int> starts = CharacterStarts(serialNumber, 0, page);
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const int end = k + 1 < starts.size() ? starts[k + 1] : size;
            char32_t c = 0;
            if (!DecodeCharacter(serialNumber.substr(static_cast<std::size_t>(starts[k]),
                                                     static_cast<std::size_t>(end - starts[k])),
                                 page, c))
                return false;
            characters.push_back(c);
        }
    }
    // The C1 controls, then the invisible and reordering characters in code point order.
    return std::none_of(characters.begin(), characters.end(), [](char32_t c) {
        return (c >= 0x80 && c <= 0x9F) || c == 0xAD || c == 0x61C ||
               (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
               (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
    });
}

}  // namespace oracle
