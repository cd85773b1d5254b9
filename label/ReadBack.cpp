#include "ReadBack.h"

#include "Payload.h"

#include <string_view>

namespace {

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
    // The entry the payload builder itself makes of the device's line, so that the
    // check follows its rules character by character in the code page.
    const std::string line = "SerialNumber=" + serial;
    const CString expected = MakePayload(line.data(), line.size());
    const std::string_view entry =
        Entries(expected.GetString(), static_cast<std::size_t>(expected.GetLength()));
    if (entry.empty())
        return false;  // a line the device's payload could not carry either
    const std::string_view entries = Entries(payload, size);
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
