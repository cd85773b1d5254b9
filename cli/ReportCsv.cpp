/*
 * Writes one CSV line a call: CsvRow marks a text that looks like a formula, then AppendField
 * quotes it where needed.
 */
#include "ReportCsv.h"

namespace {

void AppendField(std::string& line, const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        line += field;
        return;
    }
    line += '"';
    for (const char c : field) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

}  // namespace

std::string CsvHeader(const std::vector<const char*>& columns)
{
    std::string line;
    // Names are joined without quoting, so none may hold a comma, a double quote or a line end.
    for (std::size_t i = 0; i < columns.size(); ++i)
        line += std::string(i ? "," : "") + columns[i];
    return line + "\r\n";
}

std::string CsvRow(const std::vector<Cell>& cells)
{
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i)
            line += ',';
        const Cell& cell = cells[i];
        // Only kText is tested, so a number such as -5 stays bare. The mark goes in before the
        // quoting: =A1,B1 becomes "'=A1,B1".
        const bool formula = cell.kind == Cell::Kind::kText && !cell.text.empty() &&
                             std::string("=+-@\t\r").find(cell.text[0]) != std::string::npos;
        AppendField(line, formula ? "'" + cell.text : cell.text);
    }
    return line + "\r\n";
}
