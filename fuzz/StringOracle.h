#pragma once
// A plain model of the string operations that the label code relies on, written apart
// from CString so that the fuzzers can compare the two byte for byte.
//
// Everything here works on std::string in the code page it is told, with its own table
// of lead bytes. It is written to be obviously right, not fast: characters are found
// by stepping from the start every time, Replace rebuilds the whole string at each
// occurrence. Inputs are a few kilobytes at most.
//
// Positions and counts are bytes, as ints (the model never sees more than INT_MAX
// bytes).

#include <string>
#include <vector>

namespace oracle {

// True when b starts a two-byte character in the Windows code page `page`.
// 932 (Shift_JIS): 0x81-0x9F and 0xE0-0xFC. 936 (GBK), 949 (UHC), 950 (Big5):
// 0x81-0xFE. Every other page is single-byte.
bool IsLeadByte(unsigned page, unsigned char b);

// HT, LF, VT, FF, CR and space; nothing of 0x80 and above.
bool IsWhiteSpace(unsigned char b);

// The positions where characters start, stepping from `from` (a lead byte with a byte
// after it makes one character of two, any other byte one of its own).
std::vector<int> CharacterStarts(const std::string& s, int from, unsigned page);

// -1 when start is negative or past the end; start for an empty sub; else the first
// character position at or after start where sub's bytes follow, or -1.
int Find(const std::string& s, const std::string& sub, int start, unsigned page);

std::string Left(const std::string& s, int n);
std::string Right(const std::string& s, int n);

// Raised by Mid when first + n (after clamping both to 0) passes INT_MAX.
struct MidOverflow {};
std::string Mid(const std::string& s, int first, int n);
std::string Mid(const std::string& s, int first);

std::string TrimRight(std::string s, unsigned page);
std::string TrimLeft(std::string s, unsigned page);

// Replaces every occurrence of old, leftmost first, each search resuming right after
// the text just put in; returns the count. An empty old changes nothing.
int Replace(std::string& s, const std::string& oldText, const std::string& newText, unsigned page);

// Replaces each single-byte character equal to oldChar by newChar; returns the count.
int ReplaceChar(std::string& s, char oldChar, char newChar, unsigned page);

}  // namespace oracle
