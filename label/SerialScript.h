#pragma once
// The flashing script's serial-number token: the marker ="Serial Number: followed by a
// space, the serial number and a closing double quote.

#include "text/CString.h"

inline constexpr char kSerialMarker[] = "=\"Serial Number:";  // 16 bytes
inline constexpr char kSerialTokenFormat[] = "=\"Serial Number: %s\"";

// cmd.exe's longest line: characters, without the line end.
inline constexpr int kCmdLineLimit = 8191;

// The bytes a serial number may not hold anywhere, whatever the code page: the double
// quote, which would end the token early; % and !, which cmd expands even inside quotes
// (%NAME%, and !NAME! under delayed expansion); & | < > ^, which run, pipe, redirect or
// escape wherever a script uses the value unquoted; ( and ), which open and close a
// block there. A station line that quotes the token again (set "X=..."Serial
// Number: ...""") closes its own quote with the token's first one and leaves the
// serial number unquoted, inside an if or for block as much as anywhere.
inline constexpr char kRefusedSerialBytes[] = "\"%!&|<>^()";

// True for a serial number that can go into the token of a script that cmd.exe runs
// with administrator rights, whichever code page cmd reads it in. Refused are: a byte of
// kRefusedSerialBytes or a control byte (below 0x20, or 0x7F) anywhere, also as the
// second byte of a double-byte character; bytes that are not text of the ANSI code page
// (CCodePage::ToUtf16Exactly: a byte the page leaves undefined, a lead byte without its
// second byte, overlong UTF-8); C1 control characters; and the invisible and reordering
// characters of IsInvisibleOrReordering (UTF-8 holds them all; 1255 and 1256 the
// directional marks, 1256 the zero-width joiners, 949 and the single-byte pages the soft
// hyphen), which make a script, a log or a label show the serial number other than it
// is. Every other character is fine: letters, digits, spaces, # + * ? , ; = @ / . _ -
// and the characters of the page.
bool IsAcceptableSerialNumber(const CString& serialNumber);

// The new token for serialNumber: the marker, a space, the serial number, a double quote.
CString SerialToken(const CString& serialNumber);

// Characters of the ANSI code page in the longest line of text that holds token, its
// CR and LF not counted (cmd drops them); 0 when no line holds it.
int LongestLineHolding(const CString& text, const CString& token);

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
// cause invalidFile); CInvalidArgException with kSerialNumberRefusedText for a serial
// number that is not acceptable (before the file is opened), and with
// kSerialNumberTooLongText for one that would make a line holding the token longer
// than kCmdLineLimit (the script read, not written); CMemoryException. A script with
// nothing to change is not rewritten; otherwise it is replaced in one step, never
// truncated, and keeps its permission bits; the file replaced is the file read, found
// by one resolution of the name (AtomicFile.h).
int PatchSerialScript(const CString& serialNumber, const char* fileName = kSerialScriptFileName,
                      SerialPatchOutcome* outcome = nullptr);
