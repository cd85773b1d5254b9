#pragma once
// report's rows as an aligned table for a terminal: a header of the member names, one
// line a row, columns two spaces apart, numbers to the right, "-" for a cell that has
// nothing. Widths count a character of East Asian width as two columns.

#include "StationRows.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The table. terminal: the texts are for a terminal and spelled as VisibleUtf8 spells
// them; otherwise (a pipe, a file) they stay byte for byte.
std::string TableText(const std::vector<const char*>& columns,
                      const std::vector<std::vector<Cell>>& rows, bool terminal);

// text (UTF-8 from a journal) for a terminal: every control character (TAB and LF too,
// which would break the table), DEL, the C1 controls and the bidirectional controls
// spelled as `cat -v` spells their bytes ("^[", "M-BM-^[", "M-bM-^@M-."), and every byte
// that is not UTF-8 as well ("M-V"), so that a journal's text can neither act on the
// terminal nor turn the line around.
std::string VisibleUtf8(std::string_view text);

// The columns text takes on a terminal: two for a character of East Asian width (CJK,
// Hangul, full-width forms), one for every other.
std::size_t DisplayWidth(std::string_view text);
