#pragma once
// What a flash is checked by: the symbol shown after it, read back. The payload (Payload.h)
// holds each reportable line of Info.txt as one entry between "#", with "SerialNumber"
// written "S", "UUID" written "U", CR removed and every "=" written "/"; it ends with LF CR.

#include <cstddef>
#include <optional>
#include <string>

// True when payload (size bytes) has the entry a line "SerialNumber=serial" of Info.txt
// gives, byte for byte: serial as the payload builder writes a value, after "S/", as a
// whole entry (from the start or a "#" to a "#" or the closing LF CR).
bool ReadsBackSerialNumber(const char* payload, std::size_t size, const std::string& serial);

// The value of payload's first "U/" entry (the UUID line's), up to the next "#" or the
// closing LF CR; none when there is no such entry.
std::optional<std::string> PayloadUuid(const char* payload, std::size_t size);
