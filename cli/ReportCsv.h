#pragma once
// report's rows as CSV for a spreadsheet (RFC 4180): UTF-8 after a byte-order mark, so
// that Excel takes the Chinese as Chinese; CR LF line ends; a header row of the
// columns' names; a cell in double quotes when it holds a comma, a double quote (then
// doubled), CR or LF. A cell with nothing is empty.
//
// A text that starts with = + - @ TAB or CR would be taken by a spreadsheet for a
// formula, which can run commands or send the sheet away (a serial number typed as
// =HYPERLINK(...)): such a text is written after a single quote, as spreadsheets
// themselves mark a text. Numbers are written as they are.

#include "StationRows.h"

#include <string>
#include <vector>

inline constexpr char kCsvByteOrderMark[] = "\xEF\xBB\xBF";

// The header row, with its CR LF (no byte-order mark).
std::string CsvHeader(const std::vector<const char*>& columns);
// One row, with its CR LF.
std::string CsvRow(const std::vector<Cell>& cells);
