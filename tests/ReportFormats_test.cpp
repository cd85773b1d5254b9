// report's formats: a terminal's table, JSON Lines, CSV and the page, cell by cell.
#include "ReportCsv.h"
#include "ReportHtml.h"
#include "ReportJson.h"
#include "ReportTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only the serial number varies between cases. The empty UUID stands for a missing value, while -1
// is a real exit code and has to survive as a number in every format.
DeviceRow Device(const std::string& serialNumber)
{
    return DeviceRow{"工位1",       "2027-01-04T08:05:00.000+08:00", serialNumber, "", -1, false,
                     "flash-failed"};
}

}  // namespace

TEST(ReportJson, EveryMemberInItsOrderNullWhereNothing)
{
    // The quote and the line feed in the serial number are escaped, so the row stays on one line
    // and the only raw line feed is the one that ends it. The empty UUID turns into null, but -1
    // and false are written as values.
    EXPECT_EQ(JsonRow(DeviceColumns(), DeviceCells(Device("S\"1\n"))),
              "{\"station\":\"工位1\",\"time\":\"2027-01-04T08:05:00.000+08:00\","
              "\"serialNumber\":\"S\\\"1\\n\",\"uuid\":null,\"flashExitCode\":-1,"
              "\"verified\":false,\"result\":\"flash-failed\"}\n");
}

TEST(ReportCsv, QuotedWhereNeededAndNoFormulaFromAText)
{
    EXPECT_EQ(CsvHeader({"a", "b"}), "a,b\r\n");
    struct Case {
        std::string serialNumber;
        std::string cell;
    };
    // A text that starts with =, +, -, @ or a tab gets an apostrophe in front, so a spreadsheet
    // reads it as text. Only the first character counts: a=b stays as it is. The HYPERLINK case
    // needs both steps, the apostrophe and then quoting with doubled quotes.
    for (const Case& c :
         {Case{"SN01", "SN01"}, Case{"a,b", R"("a,b")"}, Case{R"(say "x")", R"("say ""x""")"},
          Case{"two\nlines", "\"two\nlines\""},
          Case{"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""}, Case{"+1", "'+1"},
          Case{"-1", "'-1"}, Case{"@SUM(A1)", "'@SUM(A1)"}, Case{"\tx", "'\tx"},
          Case{"a=b", "a=b"}}) {
        // The exit code -1 keeps its plain form here even when the serial number -1 becomes '-1,
        // since the guard applies to texts and not to numbers. The empty UUID leaves nothing
        // between its commas.
        EXPECT_EQ(CsvRow(DeviceCells(Device(c.serialNumber))),
                  "工位1,2027-01-04T08:05:00.000+08:00," + c.cell + ",,-1,false,flash-failed\r\n")
            << c.serialNumber;
    }
}

TEST(ReportTable, AlignedByDisplayWidthNumbersToTheRight)
{
    const std::vector<std::vector<Cell>> rows = {
        {{Cell::Kind::kText, "工位1"}, {Cell::Kind::kNumber, "7"}},
        {{Cell::Kind::kText, "ST-10"}, {Cell::Kind::kNone, ""}},
    };
    // 工位1 takes 2 + 2 + 1 = 5 columns, as wide as ST-10, though it has more bytes. The first
    // column is 7 wide because of its header, two spaces follow, and 7 is set right in the 6
    // columns of cycles: nine spaces in all. The missing value is a dash on the left, with no
    // blanks after it.
    EXPECT_EQ(TableText({"station", "cycles"}, rows, false), "station  cycles\n"
                                                             "工位1         7\n"
                                                             "ST-10    -\n");
}

// For a terminal a journal's text cannot act on it, break the table or turn the line.
TEST(ReportTable, TextsForATerminalAreSpelledVisibly)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    // Control bytes become ^ and a letter; bytes from 0x80 up in a sequence that is invalid or not
    // printable become M- and the form of the byte less 0x80, so 0xC2 gives M-B and 0x9B gives
    // M-^[. The literals are split after an escape because a following 2 or c would be read as
    // another hex digit.
    for (const Case& c :
         {Case{"plain 工位", "plain 工位"}, Case{"\x1b]0;owned\x07", "^[]0;owned^G"},
          Case{"a\tb\nc\rd", "a^Ib^Jc^Md"}, Case{"\x7f", "^?"},
          Case{"\xc2\x9b"
               "2J",
               "M-BM-^[2J"},
          Case{"\xe2\x80\xae"
               "cba",
               "M-bM-^@M-.cba"},
          Case{"\xff\xc3", "M-^?M-C"}, Case{"\xed\xa0\x80", "M-mM- M-^@"}}) {
        EXPECT_EQ(VisibleUtf8(c.text), c.shown) << c.text;
    }
    const std::vector<std::vector<Cell>> rows = {{{Cell::Kind::kText, "\x1b[2J"}}};
    // The last argument chooses the spelling: true is for a terminal, false keeps the bytes for a
    // pipe or a file.
    EXPECT_EQ(TableText({"station"}, rows, true), "station\n^[[2J\n");
    EXPECT_EQ(TableText({"station"}, rows, false), "station\n\x1b[2J\n");
}

// East Asian wide characters count two columns and others one. A byte that is no valid UTF-8 still
// counts one, so broken text can't upset the padding.
TEST(ReportTable, DisplayWidth)
{
    EXPECT_EQ(DisplayWidth("abc"), 3u);
    EXPECT_EQ(DisplayWidth("工位"), 4u);
    EXPECT_EQ(DisplayWidth("ＡＢ"), 4u);  // full-width forms
    EXPECT_EQ(DisplayWidth("é"), 1u);
    EXPECT_EQ(DisplayWidth("\xff"), 1u);
}

TEST(ReportHtml, EveryTextEscaped)
{
    EXPECT_EQ(HtmlEscaped("<b a=\"1\" c='2'>&</b>"),
              "&lt;b a=&quot;1&quot; c=&#39;2&#39;&gt;&amp;&lt;/b&gt;");
    // One hostile text goes in through a station and one through a device, so both parts of the
    // page are checked.
    StationRow station;
    station.station = "<script>alert(1)</script>";
    station.lastTime = "2027-01-04T08:00:00.000+08:00";
    const std::string page = ReportPage({station}, {Device("<img src=x onerror=alert(1)>")});
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    // Nothing is fetched: no address, and a policy that forbids any.
    EXPECT_EQ(page.find("http"), page.find("http-equiv"));
    // The escaped serial number still contains src=x as plain text, so the search is for src with
    // a quote after the equals sign, which only a real attribute would match.
    for (const char* fetching : {"<link", "<img", "<iframe", " src=\"", "url("})
        EXPECT_EQ(page.find(fetching), std::string::npos) << fetching;
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
}

TEST(ReportHtml, ColourByFailuresAndSilence)
{
    const std::int64_t asOf = 100000;
    struct Case {
        std::uint64_t flashes;
        std::uint64_t failed;
        std::uint64_t notVerified;
        bool lastFailed;
        std::int64_t silence;  // seconds before asOf
        StationColour colour;
        const char* why;
    };
    // Failed and unverified flashes are added up: 5 + 5 of 100 is red, 9 of 100 still amber.
    // Silence counts only past its limit, so 3600 seconds is green and 3601 amber. A failed last
    // flash is red even at 1 of 100, and no flashes at all is green.
    for (const Case& c : {
             Case{0, 0, 0, false, 0, StationColour::kGreen, ""},
             Case{100, 0, 0, false, 3600, StationColour::kGreen, ""},
             Case{100, 1, 0, false, 0, StationColour::kAmber, "1 of 100 flashes failed"},
             Case{100, 0, 9, false, 0, StationColour::kAmber, "9 of 100 flashes failed"},
             Case{100, 0, 0, false, 3601, StationColour::kAmber, "no line for 1 h"},
             Case{100, 5, 5, false, 0, StationColour::kRed, "10 of 100 flashes failed"},
             Case{100, 1, 0, true, 0, StationColour::kRed, "last flash failed"},
             Case{100, 0, 0, false, 24 * 3600 + 1, StationColour::kRed, "no line for 24 h"},
         }) {
        StationRow row;
        row.flashes = c.flashes;
        row.flashesFailed = c.failed;
        row.notVerified = c.notVerified;
        row.lastFlashFailed = c.lastFailed;
        std::string why;
        EXPECT_EQ(ColourOf(row, asOf, true, asOf - c.silence, why), c.colour) << c.why;
        EXPECT_EQ(why, c.why);
    }
}
