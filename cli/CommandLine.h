#pragma once
// The arguments as they were typed. On Windows the C runtime hands main the command line
// already converted to the ANSI code page, with best fit: a character the page cannot
// hold arrives as "?" or as a look-alike, and a serial number would reach the script
// changed without a word. The system still holds the line in UTF-16, and an argument is
// taken from there when it must be exact.

#include "CString.h"

// Notes argv as main received it, before getopt_long reorders it.
void RememberArguments(int argc, char** argv);

// argument (one of the pointers main received) in the ANSI code page, character for
// character, into out; false, leaving out alone, when some character has no exact
// counterpart in the page. On POSIX, and for a pointer main did not receive, its bytes
// as they are.
bool ExactArgument(const char* argument, CString& out);
