#include "ReadBack.h"

#include <string_view>

namespace {

// The payload builder's steps on one value: CR removed, "UUID" and "SerialNumber"
// abbreviated, "=" written "/". A serial number holds no CR (the patch refuses control
// bytes), but the step costs nothing.
std::string AsPayloadWrites(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string_view rest(value.data() + i, value.size() - i);
        if (rest.substr(0, 4) == "UUID") {
            out += 'U';
            i += 3;
        } else if (rest.substr(0, 12) == "SerialNumber") {
            out += 'S';
            i += 11;
        } else if (value[i] == '=') {
            out += '/';
        } else if (value[i] != '\r') {
            out += value[i];
        }
    }
    return out;
}

// payload without its closing LF CR.
std::string_view Entries(const char* payload, std::size_t size)
{
    std::string_view entries(payload, size);
    if (entries.size() >= 2 && entries.substr(entries.size() - 2) == "\n\r")
        entries.remove_suffix(2);
    return entries;
}

}  // namespace

bool ReadsBackSerialNumber(const char* payload, std::size_t size, const std::string& serial)
{
    const std::string_view entries = Entries(payload, size);
    const std::string entry = "S/" + AsPayloadWrites(serial);
    for (std::size_t at = entries.find(entry); at != std::string_view::npos;
         at = entries.find(entry, at + 1)) {
        const std::size_t end = at + entry.size();
        if ((at == 0 || entries[at - 1] == '#') && (end == entries.size() || entries[end] == '#'))
            return true;
    }
    return false;
}

std::optional<std::string> PayloadUuid(const char* payload, std::size_t size)
{
    const std::string_view entries = Entries(payload, size);
    for (std::size_t start = 0; start <= entries.size();) {
        std::size_t end = entries.find('#', start);
        if (end == std::string_view::npos)
            end = entries.size();
        const std::string_view entry = entries.substr(start, end - start);
        if (entry.substr(0, 2) == "U/")
            return std::string(entry.substr(2));
        start = end + 1;
    }
    return std::nullopt;
}
