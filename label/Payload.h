#pragma once
// The payload: the reportable lines of Info.txt joined by "#", keys abbreviated
// ("UUID" -> "U", "SerialNumber" -> "S"), CR removed, "=" written "/", ended by LF CR.
// At least 2 bytes; it holds no NUL.

#include "CString.h"
#include "MessageOwner.h"

#include <cstdint>
#include <vector>

// Reads "Info.txt" from the current folder and builds the payload.
// buffer null: reports the payload's length (bytes, without the NUL) in length.
// buffer given: length on entry is its capacity less the NUL, as the call without a
// buffer reported it; receives the payload and a NUL, and length its new length.
// Returns 1 on success; 0 for an empty file (silently) or when the file cannot be read,
// the payload outgrew the buffer since the first call or passes INT32_MAX bytes (then
// after owner's message). length is written only when 1 is returned. Throws nothing.
int BuildPayload(IMessageOwner* owner, char* buffer, std::int32_t& length);

// The payload of a text already read (up to its first NUL, as Info.txt is taken).
// Raises CInvalidArgException past INT32_MAX bytes and CMemoryException.
CString MakePayload(const char* text, std::size_t size);

// Appends every reportable line of text to lines, in file order.
void SplitInfoLines(const CString& text, std::vector<CString>& lines);

// A line with an "=", no "MACAddress" anywhere, and a value (after the first "=") that
// is not empty once white space is trimmed from both ends.
bool IsReportableLine(const CString& line);
