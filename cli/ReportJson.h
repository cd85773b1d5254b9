#pragma once
// report's rows as JSON Lines: one object a row, its members the columns' names in
// their order, UTF-8; a text as a JSON string, a count or exit code as a number,
// verified as true or false, and null for a cell that has nothing.

#include "StationRows.h"

#include <string>
#include <vector>

// One row's line, with its LF.
std::string JsonRow(const std::vector<const char*>& columns, const std::vector<Cell>& cells);
