#include "text/JsonString.h"

#include "text/Utf8.h"

namespace {

void AppendEscape(std::string& out, char32_t c)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kDigits[(c >> shift) & 0xFu];
}

}  // namespace

void AppendJsonString(std::string& out, const char* text, std::size_t count)
{
    out += '"';
    for (std::size_t i = 0; i < count;) {
        const Utf8Character character = DecodeUtf8(text + i, count - i);
        if (character.length == 0) {
            AppendEscape(out, static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        const char32_t c = character.codePoint;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
                AppendEscape(out, c);
            else
                out.append(text + i, character.length);
        }
        i += character.length;
    }
    out += '"';
}
