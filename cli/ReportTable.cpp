/*
 * Lays out the table by the width a text takes on a terminal, not by its bytes. TableText works in
 * two passes: the first turns each cell into the text to show and finds the widest of each column,
 * the second pads the cells and writes the lines. VisibleUtf8 and DisplayWidth share the decoder
 * NextCodePoint, and both step over a single byte when it rejects a sequence.
 */
#include "ReportTable.h"

#include "TerminalPayload.h"
#include "text/CodePage.h"

#include <algorithm>

namespace {

// The code point of the UTF-8 sequence at text[at] and its length in bytes; length 0
// when the bytes there are no well-formed sequence (overlong, a surrogate, cut).
char32_t NextCodePoint(std::string_view text, std::size_t at, std::size_t& length)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    length = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    std::size_t count = 0;
    char32_t code = 0;
    // The smallest code point that needs count bytes; a result below it is an overlong form.
    char32_t least = 0;
    // C0 and C1 could only begin overlong forms, and a lead above F4 only code points past 10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (at + count > text.size())
        return 0;
    for (std::size_t i = 1; i < count; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        // Each further byte adds six bits: E4 B8 AD gives 4, then 0x138, then 0x4E2D.
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    length = count;
    return code;
}

bool Wide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::string VisibleUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        const char32_t c = NextCodePoint(text, at, length);
        const bool control =
            c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || IsBidirectionalControl(c);
        // Tested before control, because a rejected byte comes back as code 0 and would pass for a
        // control character. Only this byte is spelled, so a good character right after it is
        // still read whole.
        if (length == 0) {
            out += CatVisible(static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (!control) {
            out.append(text.substr(at, length));
        } else if (c == '\t' || c == '\n') {
            out += c == '\t' ? "^I" : "^J";  // cat -v leaves these; a table cannot
        } else {
            for (std::size_t i = 0; i < length; ++i)
                out += CatVisible(static_cast<unsigned char>(text[at + i]));
        }
        at += length;
    }
    return out;
}

std::size_t DisplayWidth(std::string_view text)
{
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        const char32_t c = NextCodePoint(text, at, length);
        width += length != 0 && Wide(c) ? 2u : 1u;
        at += length != 0 ? length : 1;
    }
    return width;
}

std::string TableText(const std::vector<const char*>& columns,
                      const std::vector<std::vector<Cell>>& rows, bool terminal)
{
    std::vector<std::vector<std::string>> shown;
    shown.reserve(rows.size());
    std::vector<std::size_t> widths;
    widths.reserve(columns.size());
    for (const char* name : columns)
        widths.push_back(DisplayWidth(name));
    for (const std::vector<Cell>& row : rows) {
        std::vector<std::string> line;
        // A row may be shorter than columns but not longer, as widths has one entry a column.
        for (std::size_t i = 0; i < row.size(); ++i) {
            const Cell& cell = row[i];
            line.push_back(cell.kind == Cell::Kind::kNone ? "-"
                           : terminal                     ? VisibleUtf8(cell.text)
                                                          : cell.text);
            // Measured on the text as shown, which VisibleUtf8 may have lengthened: ESC becomes ^[
            // and takes two columns.
            widths[i] = std::max(widths[i], DisplayWidth(line.back()));
        }
        shown.push_back(std::move(line));
    }
    std::string out;
    const auto addLine = [&](const std::vector<std::string>& cells,
                             const std::vector<Cell>* kinds) {
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Cannot go below zero, since the widths already cover the header and every cell.
            const std::string padding(widths[i] - DisplayWidth(cells[i]), ' ');
            const bool right = kinds && (*kinds)[i].kind == Cell::Kind::kNumber;
            line += (i ? "  " : "") + (right ? padding + cells[i] : cells[i] + padding);
        }
        // Drops the last column's padding. For a line of blanks alone find_last_not_of gives npos,
        // npos + 1 wraps to 0, and the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    };
    // The header passes no kinds, so its names stay to the left even above numbers.
    addLine(std::vector<std::string>(columns.begin(), columns.end()), nullptr);
    for (std::size_t r = 0; r < rows.size(); ++r)
        addLine(shown[r], &rows[r]);
    return out;
}
