#include "SerialScriptOracle.h"

#include "StringOracle.h"

#include <vector>

namespace oracle {

const std::string kSerialMarker = "=\"Serial Number:";

std::string PatchScriptText(const std::string& script, const std::string& serialNumber,
                            unsigned page)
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
    const std::string refused = "\"%!&|<>^\x7F";
    const int size = static_cast<int>(serialNumber.size());
    for (int start : CharacterStarts(serialNumber, 0, page)) {
        const unsigned char first = static_cast<unsigned char>(serialNumber[start]);
        if (!IsLeadByte(page, first)) {
            if (first < 0x20 || refused.find(static_cast<char>(first)) != std::string::npos)
                return false;
        } else if (start + 1 == size) {
            return false;  // alone at the end
        } else {
            const unsigned char second = static_cast<unsigned char>(serialNumber[start + 1]);
            if (second < 0x40 || second == 0x7F)
                return false;
        }
    }
    return true;
}

}  // namespace oracle
