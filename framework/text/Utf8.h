#pragma once
// UTF-8 read strictly, as MultiByteToWideChar with MB_ERR_INVALID_CHARS reads it: no
// overlong form, no surrogate, nothing past U+10FFFF, no stray continuation byte.

#include <cstddef>

struct Utf8Character {
    std::size_t length;  // bytes of the character, 1 to 4; 0 when none starts here
    char32_t codePoint;  // when length > 0
    bool cutShort;       // length 0 only because the bytes end inside a character
};

// The character at the start of bytes[0, size); size > 0.
Utf8Character DecodeUtf8(const char* bytes, std::size_t size);
