#pragma once
// What tarvik-label says to its user. A message is one line on standard error,
// "tarvik-label: " and the line. Texts are in the terminal's charset: on POSIX the
// locale's (UTF-8 mostly), on Windows the ANSI code page. The system's own texts are
// stored in code page 936 and converted first (SystemText).
//
// On Windows a stream that is a console gets the text as UTF-16 through WriteConsoleW,
// so that every character shows whatever the console's own code page; a redirected
// stream gets the ANSI bytes, as every other Windows program writes them.

#include <cstdio>
#include <string>

// A system text (code page 936) in the terminal's charset; its bytes unchanged when
// the charset cannot hold it.
std::string SystemText(const char* text936);

// "tarvik-label: " + line + LF on standard error.
void Report(const std::string& line);

// text as it is (no prefix, no line end added) on stream, stdout or stderr.
void WriteText(std::FILE* stream, const std::string& text);
