#pragma once
// What tarvik-label says to its user. A message is one line on standard error,
// "tarvik-label: " and the line. Texts are in the terminal's charset: on POSIX the
// locale's (UTF-8 mostly), on Windows the ANSI code page. The system's own texts are
// stored in code page 936 and said in the user's language (SystemText).
//
// On Windows a stream that is a console gets the text as UTF-16 through WriteConsoleW,
// so that every character shows whatever the console's own code page; a redirected
// stream gets the ANSI bytes, as every other Windows program writes them.
//
// A message quotes what the user gave: a file name, a command, an argument. When
// standard error is a terminal (on Windows, a console), every control character in it
// is spelled as `cat -v` spells it (TerminalPayload.h): C0 controls but TAB ("^[",
// "^J" for an LF inside the line), DEL, C1 controls and the bidirectional controls,
// and on a UTF-8 or ASCII terminal every byte that is no character of its charset, so
// that an ESC sequence in a file name cannot clear or retitle the terminal, nor an
// U+202E turn the line around. A pipe or a file gets the message byte for byte.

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

// text as it is (no prefix, no line end added) on stream, stdout or stderr; on a
// terminal's standard error, escaped as said above.
void WriteText(std::FILE* stream, const std::string& text);

// A listing of lines that quote what files hold (the check's findings) on stream: on a
// terminal each line escaped as a message is, its LF kept; byte for byte elsewhere.
void WriteListing(std::FILE* stream, const std::string& text);

// Writes text (no prefix, no line end added) to stream, and flushes it. False, with
// errno set, when that fails: for --help and --version, whose output is all they do.
bool WriteAllText(std::FILE* stream, const std::string& text);

#ifndef _WIN32
// text, in the terminal charset that iconv calls `charset`, as a terminal's standard
// error is given it (see above); its last byte, when an LF, stays one.
std::string VisibleMessage(const std::string& text, const char* charset);
#endif
