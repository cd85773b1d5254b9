#pragma once
// Text that the user typed, read as the system holds it (UTF-16) and put into the ANSI
// code page here, so that a character the page cannot hold is noticed instead of
// arriving as "?" or as a look-alike.

#include "Win32.h"

#include "text/CString.h"

#include <string>

// text: UTF-16 code units. Puts text into out in codePage (CP_ACP: the process's ANSI
// code page), character for character, and returns true; returns false, leaving out
// alone, when some character has no exact counterpart there (it would have become the
// page's default character, or been mapped to a look-alike: no best-fit mapping is
// used). An unpaired surrogate has no counterpart either. Every code page a Windows may
// have as its ANSI page is converted exactly, UTF-8 (65001) among them.
bool WideToAnsiExactly(const std::wstring& text, CString& out, UINT codePage = CP_ACP);
