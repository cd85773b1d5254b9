#include "SerialScriptOracle.h"

#include "StringOracle.h"

#include <algorithm>
#include <vector>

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

bool IsAcceptableSerialNumber(const std::string& serialNumber, unsigned page)
{
    const std::string refused = "\"%!&|<>^\x7F";
    const int size = static_cast<int>(serialNumber.size());
    const std::vector<int> starts = CharacterStarts(serialNumber, 0, page);
    return std::all_of(starts.begin(), starts.end(), [&](int start) {
        const auto first =
            static_cast<unsigned char>(serialNumber[static_cast<std::size_t>(start)]);
        if (!IsLeadByte(page, first))
            return first >= 0x20 && refused.find(static_cast<char>(first)) == std::string::npos;
        if (start + 1 == size)
            return false;  // alone at the end
        const auto second =
            static_cast<unsigned char>(serialNumber[static_cast<std::size_t>(start) + 1]);
        return second >= 0x40 && second != 0x7F;
    });
}

}  // namespace oracle
