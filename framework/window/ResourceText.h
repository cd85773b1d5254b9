#pragma once
// Strings of a module's string table in a chosen language, and the framework's texts
// (FrameworkText.h) loaded from the program's resources in the user's interface
// language.
//
// The language is chosen as Windows chooses a program's resources for its user: the
// user's interface language, then the system's, then US English; each must be present
// exactly (a block in 2052 serves Simplified Chinese, not Chinese in general). What no
// language gives falls back to the framework's built-in English.

#include "Win32.h"

#include "text/CString.h"

// The languages tried, in order, for the user's interface: user UI language, system UI
// language, US English (1033), without repeats.
struct ResourceLanguages {
    LANGID ids[3];
    int count;  // 1 to 3
};
ResourceLanguages UserInterfaceLanguages();

// String id of module in exactly language, converted to codePage (CP_ACP: the ANSI code
// page). False, text untouched, when the module has no such string in that language, an
// empty one, or one the code page cannot hold exactly (a Chinese text on a western
// Windows would show as "????").
bool LoadStringInLanguage(HINSTANCE module, UINT id, LANGID language, CString& text,
                          UINT codePage = CP_ACP);

// String id of module in the first of languages that has it in a form codePage holds.
bool LoadStringInFirstLanguage(HINSTANCE module, UINT id, const ResourceLanguages& languages,
                               CString& text, UINT codePage = CP_ACP);

// The framework's text source for a program: string id from the resource module
// (AfxGetResourceHandle) in the first of UserInterfaceLanguages that has it and that the
// ANSI code page can hold; else the built-in English text (FrameworkText.h).
bool LoadFrameworkTextFromResources(unsigned id, CString& text);
