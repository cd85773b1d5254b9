/*
 * Builds one JSON object by pairing columns[i] with cells[i], so columns must be at least as long
 * as cells.
 */
#include "ReportJson.h"

#include "text/JsonString.h"

#include <cstring>

std::string JsonRow(const std::vector<const char*>& columns, const std::vector<Cell>& cells)
{
    std::string line = "{";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i)
            line += ',';
        AppendJsonString(line, columns[i], std::strlen(columns[i]));
        line += ':';
        const Cell& cell = cells[i];
        // Only kText is quoted and escaped; the default case copies its text bare, so that must
        // already be valid JSON.
        switch (cell.kind) {
        case Cell::Kind::kText: AppendJsonString(line, cell.text.data(), cell.text.size()); break;
        case Cell::Kind::kNone: line += "null"; break;
        default: line += cell.text; break;  // digits, true or false
        }
    }
    return line + "}\n";
}
