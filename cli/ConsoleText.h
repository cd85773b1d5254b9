#pragma once
// UTF-8 text for a terminal. A Windows console shows text in its own code page (936 on
// a Chinese station), so there it goes as UTF-16 through WriteConsoleW; anywhere else,
// and when redirected, it stays bytes.

#include <cstdio>
#include <string>

// Writes text (UTF-8) to out and flushes it. False, with errno set, when that fails.
bool WriteUtf8Text(const std::string& text, std::FILE* out);
