#pragma once
// The framework's own texts for the user, by string id (FrameworkTextIds.h), in the
// user's language when the program has said where to find them, and in English, built
// in, otherwise.
//
// The framework itself knows no window or resource: a program installs a source (on
// Windows, the string table of its resources in the user's interface language), and
// whatever the source does not give comes from the English texts here. Every text is
// NUL-terminated, in the process's ANSI code page.

#include "text/CString.h"
#include "text/FrameworkTextIds.h"

#include <initializer_list>

// Sets text to the text of id and returns true, or returns false when it has none. Must
// not throw but CMemoryException.
using FrameworkTextSource = bool (*)(unsigned id, CString& text);

// The text of id: the source's, else the built-in English text ("" for an unknown id).
CString FrameworkText(unsigned id);
// The built-in English text of id; "" for an unknown id.
const char* FrameworkEnglishText(unsigned id);

// layout with every %1 to %9 replaced by the word of that place in words, in one pass:
// what a word holds is never looked at again, so a "%2" in a file's name stays as it is.
// A % followed by anything else, or by a number past the words, stays too. Byte by byte:
// "%" is never the second byte of a character of a double-byte code page.
CString FillFrameworkText(const CString& layout, std::initializer_list<const char*> words);

// Installs source (null: the built-in English texts only). Set once at start-up, before
// anything could be reported; not for threads racing with reports.
void SetFrameworkTextSource(FrameworkTextSource source);
