#pragma once
// The flashing script's serial-number token: the marker ="Serial Number: followed by a
// space, the serial number and a closing double quote.

#include "CString.h"

inline constexpr char kSerialMarker[] = "=\"Serial Number:";  // 16 bytes
inline constexpr char kSerialTokenFormat[] = "=\"Serial Number: %s\"";

// True for a serial number that can go into the token: no double quote and no
// control byte (below 0x20, or 0x7F), which would end the token early or change what
// the script runs, and no lead byte of the ANSI code page left alone at its end, which
// would swallow the token's closing quote. Every other byte, "%" included, is fine.
bool IsAcceptableSerialNumber(const CString& serialNumber);

// The script's text (no NUL byte in it) with every copy of its first token replaced by
// the new token, all searches stepping by characters of the ANSI code page. Returns
// false, leaving out untouched, when there is nothing to change: no marker, no double
// quote after it, or the token already holds this serial number.
bool PatchScriptText(const CString& script, const CString& serialNumber, CString& out);

// The station's flashing script, in the current folder.
inline constexpr char kSerialScriptFileName[] = "FlashSerialNumber.cmd";

// True when script holds a whole token: the marker and a double quote after it.
bool HasSerialToken(const CString& script);

// What PatchSerialScript did to a script it could read.
enum class SerialPatchOutcome {
    patched,    // the token now carries the serial number
    unchanged,  // the token already carried it: the script was not rewritten
    noToken,    // no marker, or no double quote after it: the script was not rewritten
};

// Rewrites the token of fileName ("FlashSerialNumber.cmd" in the current folder),
// telling outcome, if given, what it did. Returns 1; every
// failure raises: CFileException for the file (also for a script holding a NUL byte,
// cause invalidFile), CInvalidArgException with kSerialNumberRefusedText for a serial
// number that is not acceptable (before the file is touched), CMemoryException. A
// script with nothing to change is not rewritten; otherwise it is replaced in one step,
// never truncated, and keeps its permission bits.
int PatchSerialScript(const CString& serialNumber, const char* fileName = kSerialScriptFileName,
                      SerialPatchOutcome* outcome = nullptr);
