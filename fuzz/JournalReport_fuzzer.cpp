// report's reading of a journal and its formats on any bytes: lines split as said (none
// holds an LF, none is past the bound), every line taken or counted, and each row as a
// format writes it read back to what it holds: its JSON Lines object by nlohmann-json,
// its CSV row by a plain RFC 4180 reading; a terminal's text holds no control character,
// and an escaped HTML text no character that would end a text or an attribute.
//
// Input: a journal's bytes; its first byte says where the file's first read ends.

#include "FuzzSupport.h"
#include "JournalFile.h"
#include "JournalRecord.h"
#include "ReportCsv.h"
#include "ReportHtml.h"
#include "ReportJson.h"
#include "ReportTable.h"
#include "StationRows.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMostLineBytes = 512;  // small, so that cut lines come up

// The fields of one CSV row (its CR LF included), the plain way.
std::vector<std::string> CsvFields(const std::string& row)
{
    fuzz::Check(row.size() >= 2 && row.compare(row.size() - 2, 2, "\r\n") == 0,
                "a CSV row ends in CR LF");
    const std::string body = row.substr(0, row.size() - 2);
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (quoted && c == '"' && i + 1 < body.size() && body[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (quoted && c == '"') {
            quoted = false;
        } else if (quoted) {
            fields.back() += c;
        } else if (c == '"' && fields.back().empty()) {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fuzz::Check(c != '"' && c != '\r' && c != '\n', "CSV: quote, CR and LF only quoted");
            fields.back() += c;
        }
    }
    fuzz::Check(!quoted, "CSV quotes closed");
    return fields;
}

// A text cell as JSON Lines, CSV, a terminal and the page have it.
void CheckText(const std::string& text, const nlohmann::json& member, const std::string& field)
{
    if (member.get<std::string>() != text)
        fuzz::Fail("JSON text", text, member.get<std::string>());
    const bool formula =
        !text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos;
    if (field != (formula ? "'" : "") + text)
        fuzz::Fail("CSV text", text, field);
    for (const char c : VisibleUtf8(text))
        fuzz::Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
                    "no control byte on a terminal");
    for (const char c : HtmlEscaped(text))
        fuzz::Check(c != '<' && c != '>' && c != '"' && c != '\'', "HTML text escaped");
}

void CheckRow(const std::vector<const char*>& columns, const std::vector<Cell>& cells)
{
    const nlohmann::json object = nlohmann::json::parse(JsonRow(columns, cells));
    fuzz::Check(object.is_object() && object.size() == columns.size(), "one member a column");
    const std::vector<std::string> fields = CsvFields(CsvRow(cells));
    fuzz::Check(fields.size() == cells.size(), "one CSV field a cell");
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        const nlohmann::json& member = object.at(columns[i]);
        if (cell.kind == Cell::Kind::kText)
            CheckText(cell.text, member, fields[i]);
        else if (cell.kind == Cell::Kind::kNone)
            fuzz::Check(member.is_null() && fields[i].empty(), "nothing is null and empty");
        else
            fuzz::Check(member.dump() == cell.text && fields[i] == cell.text,
                        "number or bool as is");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t firstRead = data[0] % (bytes.size() + 1);

    std::vector<DeviceRow> devices;
    CStationTally tally("folder", "", [&](const DeviceRow& row) { devices.push_back(row); });
    CJournalLineSplitter splitter(kMostLineBytes);
    JournalRecord record;
    std::uint64_t lines = 0;
    const auto onLine = [&](std::string_view line) {
        fuzz::Check(line.find('\n') == std::string_view::npos, "no LF in a line");
        fuzz::Check(line.size() <= kMostLineBytes, "no line past the bound");
        ++lines;
        if (ParseJournalRecord(line, record))
            tally.Add(record);
        else
            tally.AddSkipped(1);
    };
    splitter.Feed(std::string_view(bytes).substr(0, firstRead), onLine);
    splitter.Feed(std::string_view(bytes).substr(firstRead), onLine);
    splitter.Finish(onLine);
    const StationRow& row = tally.Finish();
    fuzz::Check(row.linesSkipped <= lines, "only lines read are skipped");

    CheckRow(StationColumns(), StationCells(row));
    for (const DeviceRow& device : devices)
        CheckRow(DeviceColumns(), DeviceCells(device));
    static_cast<void>(ReportPage({row}, devices));
    return 0;
}
