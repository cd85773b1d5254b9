#pragma once
// The flashing script's patch done the long way, step by step as the station's behaviour
// is described, on the string model of StringOracle.h: find the marker, find the first
// double quote after its colon, cut the old token out with Mid, and Replace every copy of
// it in the whole text by the new token.

#include <string>

namespace oracle {

// The marker ="Serial Number: (16 bytes) that starts the serial-number token.
inline constexpr char kSerialMarker[] = "=\"Serial Number:";

// The script's text after the patch: with no marker, or no double quote after it (an
// empty old token), the text as it was. serialNumber goes in byte for byte.
std::string PatchScriptText(const std::string& script, const std::string& serialNumber,
                            unsigned page);

// A serial number the token can carry, judged apart from the label code: no byte that is
// a double quote, a control byte (below 0x20, or 0x7F) or one of % ! & | < > ^ ( ),
// wherever it stands; every character, found by stepping through the page's lead bytes,
// a character of the page (UTF-8 by a strict decoder of its own, every other page one
// character at a time through iconv); no C1 control character (U+0080 to U+009F) and no
// invisible or reordering character (U+00AD, U+061C, U+200B to U+200F, U+2028 to U+202E,
// U+2060 to U+2069, U+FEFF).
bool IsAcceptableSerialNumber(const std::string& serialNumber, unsigned page);

}  // namespace oracle
