#pragma once
// The flashing script's serial-number token: the marker ="Serial Number: followed by a
// space, the serial number and a closing double quote.

#include "CString.h"

inline constexpr char kSerialMarker[] = "=\"Serial Number:";  // 16 bytes
inline constexpr char kSerialTokenFormat[] = "=\"Serial Number: %s\"";

// True for a serial number that can go into the token: no double quote and no
// control byte (below 0x20, or 0x7F), which would end the token early or change what
// the script runs.
bool IsAcceptableSerialNumber(const CString& serialNumber);

// The script's text with every copy of its first token replaced by the new token.
// Returns false, leaving out untouched, when there is nothing to change: no marker, no
// double quote after it, or the token already holds this serial number.
bool PatchScriptText(const CString& script, const CString& serialNumber, CString& out);

// Rewrites the token of "FlashSerialNumber.cmd" in the current folder. Returns 1; every
// failure raises: CFileException for the file (also for a script holding a NUL byte),
// CInvalidArgException for a serial number that is not acceptable (before the file is
// touched), CMemoryException. The script is replaced in one step, never truncated.
int PatchSerialScript(const CString& serialNumber);
