#include "text/Utf8.h"

Utf8Character DecodeUtf8(const char* bytes, std::size_t size)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char lead = b[0];
    if (lead < 0x80)
        return {1, lead, false};
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07u, least = 0x10000;
    } else {
        return {0, 0, false};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k == size)
            return {0, 0, true};
        if ((b[k] & 0xC0u) != 0x80u)
            return {0, 0, false};
        c = c << 6 | (b[k] & 0x3Fu);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {0, 0, false};
    return {length, c, false};
}
