#pragma once
// The key=value lines a payload was made of, told back from the payload as far as it
// can be: the inverse of the payload builder's joining and abbreviating.
//
// Each entry between "#" becomes one line ended by LF; its first "/" is written "=" again,
// and a key that is exactly "U" or "S" is written "UUID" or "SerialNumber". The closing
// LF CR is dropped. What the builder made ambiguous stays so:
//  - a "#" inside a value was a separator for the builder too: it splits the line;
//  - a "/" is taken back to "=" only at the first one, so a key that held "/" splits
//    there, and a value's "=" (the builder wrote it "/") stays "/";
//  - "UUID" and "SerialNumber" inside a value, or inside a longer key, stay "U" and "S",
//    and a key the file spelt "U" or "S" comes back as "UUID" or "SerialNumber";
//  - the CRs the builder removed do not come back.
// Bytes of 0x80 and above pass unchanged: the trail bytes of the double-byte code pages
// (936, 950, 932, 949) never take the values of "#" or "/", so their characters are never
// cut.

#include <cstddef>
#include <string>

// The lines of payload (size bytes, may hold any byte), each ended by LF; "" for a
// payload with no entry (LF CR alone).
std::string PayloadFields(const char* payload, std::size_t size);
