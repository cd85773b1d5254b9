#pragma once
// The arguments as they were typed. On Windows the C runtime hands main the command line
// already converted to the ANSI code page, with best fit: a character the page cannot
// hold arrives as "?" or as a look-alike, and a serial number would reach the script
// changed without a word. The system still holds the line in UTF-16, and an argument is
// taken from there when it must be exact. On POSIX the arguments are bytes in the
// locale's charset, which need not be the station's code page (UTF-8 against 936).

#include "text/CString.h"

// Notes argv as main received it, before getopt_long reorders it.
void RememberArguments(int argc, char** argv);

// argument (one of the pointers main received) in the station's ANSI code page
// (CCodePage::Ansi), character for character, into out; false, leaving out alone, when
// some character has no exact counterpart in the page. On Windows it is taken from the
// system's UTF-16 line. On POSIX the argument arrives in the locale's charset
// (LC_CTYPE: UTF-8 on a zh_CN.UTF-8 terminal, ASCII in C) and is converted from there
// with iconv; a byte that is no character of that charset is refused as well. For a
// pointer main did not receive, on Windows, its bytes as they are.
//
// Only for text that goes to the station: a file name is passed on as the bytes given.
bool ExactArgument(const char* argument, CString& out);

#ifdef _WIN32
#include <string>

// argument (one of the pointers main received) as the system's UTF-16 line holds it; for a
// pointer main did not receive, its bytes read in the ANSI code page.
std::wstring WideArgument(const char* argument);
#endif
