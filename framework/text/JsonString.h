#pragma once
// JSON strings, as the journal and tarvik-label's JSON output write them.

#include <cstddef>
#include <string>

// Appends text to out as a JSON string, quotes included: ", \ and the control
// characters below 0x20 escaped (\n, \r, \t, \b, \f, else \u00XX), and DEL, the C1
// controls U+0080 to U+009F, U+2028 and U+2029 as \u escapes too, so that a line stays
// one line for every reader, a JavaScript one included, and a terminal showing it acts
// on none of it. Valid UTF-8 is kept; a byte that starts no UTF-8 character is written
// as \u00XX, its Latin-1 character, so that the output is always UTF-8.
void AppendJsonString(std::string& out, const char* text, std::size_t count);
