#include "PayloadFields.h"

#include <cstring>

namespace {

// A key as the file had it, as far as the abbreviation can be undone.
void AppendKey(std::string& out, const char* key, std::size_t size)
{
    if (size == 1 && key[0] == 'U')
        out += "UUID";
    else if (size == 1 && key[0] == 'S')
        out += "SerialNumber";
    else
        out.append(key, size);
}

}  // namespace

std::string PayloadFields(const char* payload, std::size_t size)
{
    if (size >= 2 && payload[size - 2] == '\n' && payload[size - 1] == '\r')
        size -= 2;
    std::string out;
    if (size == 0)
        return out;
    const char* const end = payload + size;
    for (const char* entry = payload;;) {
        const char* entryEnd = static_cast<const char*>(
            std::memchr(entry, '#', static_cast<std::size_t>(end - entry)));
        if (!entryEnd)
            entryEnd = end;
        const auto entrySize = static_cast<std::size_t>(entryEnd - entry);
        const char* slash = static_cast<const char*>(std::memchr(entry, '/', entrySize));
        if (slash) {
            AppendKey(out, entry, static_cast<std::size_t>(slash - entry));
            out += '=';
            out.append(slash + 1, static_cast<std::size_t>(entryEnd - slash - 1));
        } else {
            out.append(entry, entrySize);  // not the builder's: every line it takes has "="
        }
        out += '\n';
        if (entryEnd == end)
            break;
        entry = entryEnd + 1;
    }
    return out;
}
