#include "SerialScriptOracle.h"

#include "StringOracle.h"

#include <vector>

namespace oracle {

// A fuzzer that cannot allocate this at start-up has nothing to run.
// NOLINTNEXTLINE(cert-err58-cpp)
const std::string kSerialMarker = "=\"Serial Number:";

std::string PatchScriptText(const std::string& script, const std::string& serialNumber, unsigned page)
{
    const int a = Find(script, kSerialMarker, 0, page);
    if (a < 0)
        return script;
    const int b = Find(script, "\"", a + static_cast<int>(kSerialMarker.size()), page);
    // No double quote: b is -1, the count is 0 or less and the old token empty, which
    // Replace leaves alone.
    const std::string oldToken = Mid(script, a, b - a + 1);
    const std::string newToken = kSerialMarker + " " + serialNumber + "\"";
    std::string text = script;
    Replace(text, oldToken, newToken, page);
    return text;
}

bool IsAcceptableSerialNumber(const std::string& serialNumber, unsigned page)
{
    for (const char c : serialNumber) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || b == '"')
            return false;
    }
    const std::vector<int> starts = CharacterStarts(serialNumber, 0, page);
    if (starts.empty())
        return true;
    const int last = starts.back();
    const bool alone = last + 1 == static_cast<int>(serialNumber.size());
    return !(alone && IsLeadByte(page, static_cast<unsigned char>(serialNumber[static_cast<std::size_t>(last)])));
}

} // namespace oracle
