#pragma once
// What tarvik-label says to its user. A message is one line on standard error,
// "tarvik-label: " and the line. Texts are in the terminal's charset: on POSIX the
// locale's (UTF-8 mostly), on Windows the ANSI code page. The system's own texts are
// stored in code page 936 and said in the user's language (SystemText).
//
// On Windows a stream that is a console gets the text as UTF-16 through WriteConsoleW,
// so that every character shows whatever the console's own code page; a redirected
// stream gets the ANSI bytes, as every other Windows program writes them.

#include <cstdio>
#include <string>

// A system text (code page 936, label/Messages.h) in the user's language
// (MessageLanguage.h): in the terminal's charset where the language is Chinese and the
// charset holds the text, else its English twin. A text without a twin is shown as the
// charset can show it, bytes past ASCII as "?" where it cannot.
std::string SystemText(const char* text936);

// chinese936 (code page 936) in the terminal's charset where the user's language is
// Chinese and the charset holds it; english otherwise. For tarvik-label's own texts
// that speak the user's language.
std::string LocaleText(const char* chinese936, const std::string& english);

// "tarvik-label: " + line + LF on standard error.
void Report(const std::string& line);

// text as it is (no prefix, no line end added) on stream, stdout or stderr.
void WriteText(std::FILE* stream, const std::string& text);
