#pragma once
// The station's bytes (a payload, its key=value lines) as `payload` and `decode` print
// them. To a pipe or a file they go exactly as they are. To a terminal they are text
// for a person: converted from the station's code page to the terminal's charset, as
// zbarimg converts what it prints, with every control character but TAB and LF (ESC
// sequences could retitle or clear the terminal, a CR overwrite the line) and every
// byte that cannot be converted spelled as `cat -v` spells it: "^[", "^M", "^?",
// "M-V"; so are the bytes of a bidirectional control (U+202E: "M-bM-^@M-."), which would
// show the rest of the line in another order. The text then ends with a line end, so that the
// prompt starts a line of its own after a payload's closing LF CR ("^M").

#include <cstdio>
#include <string>

// cat -v's spelling of byte b: "^[" for ESC, "^?" for DEL, "M-V" for 0xD6, "M-^[" for
// 0x9B; TAB, LF and other printable ASCII as themselves.
std::string CatVisible(unsigned char b);

#ifndef _WIN32
// bytes, text of the Windows code page `page`, for a terminal whose charset iconv calls
// `charset` (nl_langinfo(CODESET)), as described above but without the closing line end.
// A page or charset iconv does not know leaves every byte of 0x80 and above escaped.
std::string TerminalText(const std::string& bytes, unsigned page, const char* charset);
#endif

// Whether out is a terminal (on Windows, a console).
bool IsTerminal(std::FILE* out);

// Writes bytes (text of the ANSI code page, or a piece of it that ends on a character's
// end) to out, exactly or, when out is a terminal, as a terminal is given them. False,
// with errno set, when the write fails. Does not flush.
bool WriteStationBytes(const std::string& bytes, std::FILE* out);

// After the text's last piece: a line end to a terminal when the text did not end with
// one. False, with errno set, when the write fails.
bool EndStationText(std::FILE* out, bool endsWithLineEnd);
