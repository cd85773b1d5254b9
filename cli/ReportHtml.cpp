/*
 * Builds the whole page as one string. ReportPage first finds the newest readable last-line time
 * among the stations, and that instant, not the clock, sets both the cards' colours and the
 * chart's 24 hours. Cards, Chart and DeviceTable each return a finished fragment, which ReportPage
 * joins between the style and the script. Journal texts reach the markup through HtmlEscaped,
 * directly or by way of Or, while Term and Rect insert their arguments as they are.
 */
#include "ReportHtml.h"

#include <algorithm>

namespace {

// The class names must match those written below: green, amber and red come from ColourName, cyc
// and fail from Bars, n from DeviceTable.
const char kStyle[] =
    "body{font-family:system-ui,'Microsoft YaHei',sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.4em}h2{font-size:1.1em;margin:0 0 .4em}"
    ".cards{display:flex;flex-wrap:wrap;gap:.8em}"
    ".card{border-left:.6em solid;border-radius:.3em;padding:.6em .9em;min-width:15em;"
    "background:#f6f6f6}"
    ".green{border-color:#2e9d44}.amber{border-color:#e0a000}.red{border-color:#d0312d}"
    ".why{font-weight:bold}.card dl{display:grid;grid-template-columns:auto auto;"
    "gap:.1em 1em;margin:0}.card dd{margin:0;text-align:right}"
    "table{border-collapse:collapse}td,th{padding:.2em .6em;text-align:left;"
    "border-bottom:1px solid #ddd}td.n{text-align:right}"
    ".chart td{vertical-align:middle}.cyc{fill:#7a9cc6}.fail{fill:#d0312d}"
    "#filter{margin:.5em 0;padding:.3em;width:24em}";

// Hides the device rows whose text does not hold what the box holds.
const char kScript[] = "document.getElementById('filter').addEventListener('input',function(){"
                       "var q=this.value.toLowerCase();"
                       "document.querySelectorAll('#devices tbody tr').forEach(function(r){"
                       "r.hidden=q!==''&&r.textContent.toLowerCase().indexOf(q)<0;});});";

const char* ColourName(StationColour colour)
{
    return colour == StationColour::kRed     ? "red"
           : colour == StationColour::kAmber ? "amber"
                                             : "green";
}

// Only text is escaped; none goes into the page as it stands, so it must be valid HTML already.
std::string Or(const std::string& text, const char* none)
{
    return text.empty() ? none : HtmlEscaped(text);
}

// The offset from UTC of a journal time, in seconds; 0 when it has none that reads.
std::int64_t OffsetOf(const std::string& time)
{
    // The same wall clock is read twice, once with its own offset and once with its first 19
    // characters marked as UTC. A time of 10:00:00+08:00 reads as 02:00 and as 10:00 UTC, which
    // gives 28800.
    std::int64_t utc = 0;
    std::int64_t local = 0;
    if (time.size() < 19 || !JournalTimeSeconds(time, utc) ||
        !JournalTimeSeconds(time.substr(0, 19) + "Z", local))
        return 0;
    return local - utc;
}

// value is inserted as markup, so callers pass digits or a text that Or has escaped.
std::string Term(const char* name, const std::string& value, const char* cls)
{
    return std::string("<dt>") + name + R"(</dt><dd class=")" + cls + R"(">)" + value + "</dd>";
}

// In SVG y grows downward, so a bar standing on bottom starts at bottom - height: 10 high on 40
// gives y = 30.
std::string Rect(const char* cls, int x, std::int64_t height, int width, int bottom)
{
    return R"(<rect class=")" + std::string(cls) + R"(" x=")" + std::to_string(x) + R"(" y=")" +
           std::to_string(bottom - height) + R"(" width=")" + std::to_string(width) +
           R"(" height=")" + std::to_string(height) + R"("/>)";
}

// One station's bars over the 24 hours to lastHour, labelled by the hour at offset from
// UTC; scale: the most cycles of an hour of any station, the bars' full height.
std::string Bars(const StationRow& row, std::int64_t lastHour, std::int64_t offset,
                 std::uint64_t scale)
{
    const int barWidth = 12;
    const int height = 40;
    // Whole-number division would make a small count vanish, so any count above zero gets a height
    // of at least 1. With scale 200, one cycle gives 40 / 200 = 0, raised to 1, and 50 cycles give
    // 10. scale must not be 0.
    const auto barHeight = [&](std::uint64_t n) {
        return n == 0 ? 0
                      : std::max<std::int64_t>(1, static_cast<std::int64_t>(n * height / scale));
    };
    // The 12 units below the bars hold the hour labels.
    std::string svg = R"(<svg width=")" + std::to_string(24 * barWidth) + R"(" height=")" +
                      std::to_string(height + 12) + R"(" role="img">)";
    for (int i = 0; i < 24; ++i) {
        // Slots run from the oldest hour to the newest: i = 0 is 23 hours before lastHour, i = 23
        // is lastHour itself.
        const std::int64_t hour = lastHour - 23 + i;
        const auto found = row.hours.find(hour);
        const StationRow::HourCounts counts =
            found == row.hours.end() ? StationRow::HourCounts{} : found->second;
        // hour counts from the epoch in UTC. Hour 100 at offset 28800 gives 388800 / 3600 = 108,
        // and 108 % 24 = 12. Adding 24 before the second % 24 brings a negative remainder into 0
        // to 23.
        const std::int64_t localHour = ((hour * 3600 + offset) / 3600 % 24 + 24) % 24;
        const int x = i * barWidth;
        svg += "<g><title>" + std::to_string(localHour) + ":00 " + std::to_string(counts.cycles) +
               " cycles, " + std::to_string(counts.failures) + " failures</title>" +
               Rect("cyc", x, barHeight(counts.cycles), barWidth - 2, height);
        // Drawn after the cycles bar at the same x, so red covers blue from the bottom up. scale
        // comes from cycles alone; capping the failures at it keeps the bar inside the drawing.
        if (counts.failures > 0)
            svg +=
                Rect("fail", x, barHeight(std::min(counts.failures, scale)), barWidth - 2, height);
        svg += "</g>";
        // Labels stand at local hours 0, 6, 12 and 18, wherever in the day the window begins.
        if (localHour % 6 == 0)
            svg += R"(<text x=")" + std::to_string(x) + R"(" y=")" + std::to_string(height + 11) +
                   R"(" font-size="10">)" + std::to_string(localHour) + "</text>";
    }
    return svg + "</svg>";
}

std::string Cards(const std::vector<StationRow>& stations, std::int64_t asOf)
{
    std::string cards = "<section class=\"cards\">\n";
    for (const StationRow& row : stations) {
        std::int64_t seconds = 0;
        // When the time cannot be read, ColourOf is told so and leaves seconds out of account.
        const bool lastLine = JournalTimeSeconds(row.lastTime, seconds);
        std::string why;
        const StationColour colour = ColourOf(row, asOf, lastLine, seconds, why);
        cards += R"(<div class="card )" + std::string(ColourName(colour)) + R"(" data-station=")" +
                 HtmlEscaped(row.station) + R"("><h2>)" + HtmlEscaped(row.station) + "</h2>";
        if (!why.empty())
            cards += R"(<p class="why">)" + HtmlEscaped(why) + "</p>";
        cards += "<dl>" + Term("cycles", std::to_string(row.cycles), "cycles") +
                 Term("flashes", std::to_string(row.flashes), "flashes") +
                 Term("flashes failed", std::to_string(row.flashesFailed), "flashesFailed") +
                 Term("not verified", std::to_string(row.notVerified), "notVerified") +
                 Term("messages", std::to_string(row.messages), "messages") +
                 Term("lines skipped", std::to_string(row.linesSkipped), "linesSkipped") +
                 Term("version", Or(row.version, "-"), "version") +
                 Term("last start", Or(row.lastStart, "-"), "lastStart") +
                 Term("last stop", Or(row.lastStop, "-"), "lastStop") +
                 Term("last line", Or(row.lastTime, "-"), "lastTime") + "</dl></div>\n";
    }
    return cards + "</section>\n";
}

std::string Chart(const std::vector<StationRow>& stations, std::int64_t asOf,
                  const std::string& asOfText)
{
    const std::int64_t lastHour = HourOf(asOf);
    // Starting at 1 keeps Bars from dividing by zero when the window holds no cycle.
    std::uint64_t scale = 1;
    // One scale for all stations makes their bars comparable. Hours outside the window are passed
    // over, or an old busy hour would flatten the bars shown.
    for (const StationRow& row : stations)
        for (const auto& [hour, counts] : row.hours)
            if (hour > lastHour - 24 && hour <= lastHour)
                scale = std::max(scale, counts.cycles);
    std::string chart = "<h2>Cycles (blue) and failures (red) per hour, the 24 hours to " +
                        Or(asOfText, "-") + "</h2>\n<table class=\"chart\">\n";
    // Every station's hours are labelled at the offset of the newest line, even if its own journal
    // uses another.
    const std::int64_t offset = OffsetOf(asOfText);
    for (const StationRow& row : stations)
        chart += "<tr><td>" + HtmlEscaped(row.station) + "</td><td>" +
                 Bars(row, lastHour, offset, scale) + "</td></tr>\n";
    return chart + "</table>\n";
}

std::string DeviceTable(const std::vector<DeviceRow>& devices)
{
    // kScript finds the box and the rows by the ids filter and devices and by the tbody, so these
    // must change together.
    std::string table =
        "<h2>Devices</h2>\n"
        R"(<input id="filter" type="search" placeholder="Filter: serial number, UUID, station, result">)"
        "\n"
        R"(<table id="devices"><thead><tr>)";
    for (const char* name : DeviceColumns())
        table += std::string("<th>") + name + "</th>";
    table += "</tr></thead><tbody>\n";
    for (const DeviceRow& row : devices) {
        table += "<tr>";
        // Nothing here pairs a cell with its heading: DeviceCells must give its cells in the order
        // of DeviceColumns.
        for (const Cell& cell : DeviceCells(row))
            table += std::string(cell.kind == Cell::Kind::kNumber ? R"(<td class="n">)" : "<td>") +
                     (cell.kind == Cell::Kind::kNone ? "" : HtmlEscaped(cell.text)) + "</td>";
        table += "</tr>\n";
    }
    return table + "</tbody></table>\n";
}

}  // namespace

std::string HtmlEscaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the & of a reference just written is not escaped again.
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

StationColour ColourOf(const StationRow& row, std::int64_t asOf, bool lastLine,
                       std::int64_t lastSeconds, std::string& why)
{
    const std::uint64_t failures = row.flashesFailed + row.notVerified;
    // Without a readable last line the silence counts as 0, so it cannot colour the card.
    const std::int64_t silence = lastLine ? asOf - lastSeconds : 0;
    // Hours are rounded down: 7199 seconds read as 1 h.
    const std::string silent = "no line for " + std::to_string(silence / 3600) + " h";
    why.clear();
    // The first test that holds names the reason, so a failed last flash comes before the rate,
    // and the rate before silence. The tenth is compared in whole numbers: 3 failures of 30
    // flashes give 30 >= 30, red, while 3 of 31 do not. failures > 0 keeps a station without
    // flashes from matching as 0 >= 0.
    if (row.lastFlashFailed)
        why = "last flash failed";
    else if (failures > 0 && failures * 10 >= row.flashes)
        why = std::to_string(failures) + " of " + std::to_string(row.flashes) + " flashes failed";
    else if (silence > kRedSilenceSeconds)
        why = silent;
    if (!why.empty())
        return StationColour::kRed;
    // Failures that get here are under a tenth of the flashes. They are named before silence when
    // a station has both.
    if (failures > 0)
        why = std::to_string(failures) + " of " + std::to_string(row.flashes) + " flashes failed";
    else if (silence > kAmberSilenceSeconds)
        why = silent;
    return why.empty() ? StationColour::kGreen : StationColour::kAmber;
}

std::string ReportPage(const std::vector<StationRow>& stations,
                       const std::vector<DeviceRow>& devices)
{
    // Stays 0, with asOfText empty, when no station has a readable last time; the page then shows
    // "-".
    std::int64_t asOf = 0;
    std::string asOfText;
    for (const StationRow& row : stations) {
        std::int64_t seconds = 0;
        // The empty text lets the first readable time in whatever its value. Between equal times
        // the earlier station's text stays, and with it the offset of the chart's labels.
        if (JournalTimeSeconds(row.lastTime, seconds) && (asOfText.empty() || seconds > asOf)) {
            asOf = seconds;
            asOfText = row.lastTime;
        }
    }
    // default-src 'none' would block the page's own style and script too; the two 'unsafe-inline'
    // entries let them work.
    std::string page = "<!DOCTYPE html>\n"
                       R"(<html lang="en"><head><meta charset="utf-8">)"
                       R"(<meta http-equiv="Content-Security-Policy" content="default-src 'none'; )"
                       R"(style-src 'unsafe-inline'; script-src 'unsafe-inline'">)"
                       R"(<meta name="viewport" content="width=device-width">)"
                       "<title>Tarvik stations</title><style>";
    page += kStyle;
    page += "</style></head><body>\n<h1>Tarvik stations</h1>\n<p>" +
            std::to_string(stations.size()) + R"( stations, as of <span id="as-of">)" +
            Or(asOfText, "-") + "</span> (the newest line of their journals).</p>\n";
    page += Cards(stations, asOf) + Chart(stations, asOf, asOfText) + DeviceTable(devices);
    // The script looks up the filter box as soon as it runs, so it must come after DeviceTable's
    // markup.
    page += "<script>";
    page += kScript;
    page += "</script>\n</body></html>\n";
    return page;
}
