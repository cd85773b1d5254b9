#pragma once
// report --format=html: one self-contained page for a supervisor, opened from a share
// or a USB stick. Nothing in it is fetched (its style, script and chart are inline, and
// its Content-Security-Policy lets it fetch nothing else). It holds:
//   - a card per station, green, amber or red (StationColour);
//   - a chart of cycles and failures per hour per station, over the 24 hours that end
//     with the newest line of all the journals read (the page's "as of");
//   - the device rows in a table, with a box that filters them as one types.
// Every text from a journal is escaped as HTML.

#include "StationRows.h"

#include <cstdint>
#include <string>
#include <vector>

enum class StationColour { kGreen, kAmber, kRed };

// How long a station may stay silent (no line) before its card turns amber, and red.
inline constexpr std::int64_t kAmberSilenceSeconds = 3600;
inline constexpr std::int64_t kRedSilenceSeconds = std::int64_t{24} * 3600;

// A station's colour, and in why what made it so ("" when green):
//   red: its last flash failed or was not verified, a tenth or more of its flashes
//        failed, or it wrote no line in the last kRedSilenceSeconds before asOf;
//   amber: some flash failed, or no line in the last kAmberSilenceSeconds;
//   green: otherwise.
// asOf and the station's last line in seconds since the epoch (UTC); lastLine false
// when the station's last line has no time that can be read.
StationColour ColourOf(const StationRow& row, std::int64_t asOf, bool lastLine,
                       std::int64_t lastSeconds, std::string& why);

// text with & < > " ' as character references.
std::string HtmlEscaped(const std::string& text);

// The whole page.
std::string ReportPage(const std::vector<StationRow>& stations,
                       const std::vector<DeviceRow>& devices);
