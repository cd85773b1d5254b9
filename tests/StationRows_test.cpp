// The rows of report: how a station's lines are counted, its device rows, times.
#include "JournalRecord.h"
#include "StationRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds small hand-written journals through the parser and the station tally, then checks the
// totals and device rows that come out. Tally does this for the StationTally tests: each line is
// parsed, added or counted as skipped, and the row is taken at the end, while device rows arrive
// through a callback along the way. Cycle and kStart build lines that share one run, station and
// version, so they read as one journal. The remaining tests call the date and time functions
// directly, with tables of accepted and refused texts.
struct Tallied {
    StationRow row;
    std::vector<DeviceRow> devices;
};

Tallied Tally(const std::vector<std::string>& lines, const std::string& since = "")
{
    // Declared before the tally because the callback holds a reference to it: locals are destroyed
    // in reverse order, so it outlives the tally.
    Tallied t;
    CStationTally tally("folder", since, [&](const DeviceRow& d) { t.devices.push_back(d); });
    // One record serves all lines, so the counts depend on the parser leaving nothing of the
    // previous line in it, such as an exit code or a serial number.
    JournalRecord r;
    for (const std::string& line : lines) {
        // A line that does not parse still reaches the tally, as one skipped line, so a journal
        // cut off in mid-line is counted and not dropped silently.
        if (ParseJournalRecord(line, r))
            tally.Add(r);
        else
            tally.AddSkipped(1);
    }
    t.row = tally.Finish();
    return t;
}

// The rest is pasted in just before the closing brace, so it has to begin with a comma and hold
// complete JSON members. The raw strings keep both backslashes of the folder, which JSON reads as
// one.
std::string Cycle(const std::string& time, int cycle, const std::string& rest)
{
    return R"({"time":")" + time + R"(","event":"cycle","run":"00112233445566ff","cycle":)" +
           std::to_string(cycle) +
           R"(,"station":"ST-9","folder":"C:\\Tarvik","version":"1.0.0.1")" + rest + "}";
}

// Two adjacent raw literals joined into one line. Its run and station equal those in Cycle, but it
// has no cycle number.
const char kStart[] =
    R"({"time":"2027-01-04T08:00:00.000+08:00","event":"start","version":"1.0.0.1",)"
    R"("folder":"C:\\Tarvik","process":1,"run":"00112233445566ff","station":"ST-9"})";

}  // namespace

TEST(StationTally, AJournalWithCycleLinesIsCountedByThem)
{
    // Cycles 2 to 5 carry a serial number, 3 to 5 a flash exit code. The symbol, message and
    // flash-ended lines bear the number of the cycle line after them; counting them as well would
    // give more than five cycles and three flashes.
    const Tallied t = Tally({
        kStart,
        R"({"time":"2027-01-04T08:00:01.000+08:00","event":"symbol","payload":"U/1","version":1,"cycle":1})",
        Cycle("2027-01-04T08:00:01.100+08:00", 1,
              R"(,"trigger":"start-up","uuid":"U1","result":"shown","ms":900)"),
        R"({"time":"2027-01-04T08:01:00.000+08:00","event":"message","text":"refused","cycle":2})",
        Cycle("2027-01-04T08:01:00.100+08:00", 2,
              R"(,"trigger":"enter","serialNumber":"A&B","result":"refused","text":"x","ms":5)"),
        R"({"time":"2027-01-04T08:02:09.000+08:00","event":"flash-ended","process":5,"exitCode":2,"ms":9000,"cycle":3})",
        Cycle(
            "2027-01-04T08:02:09.100+08:00", 3,
            R"(,"trigger":"confirm","serialNumber":"SN3","uuid":"U3","flashExitCode":2,"result":"flash-failed","ms":9100)"),
        Cycle(
            "2027-01-04T09:03:09.100+08:00", 4,
            R"(,"trigger":"flash","serialNumber":"SN4","flashExitCode":0,"verified":false,"result":"not-verified","ms":9100)"),
        Cycle(
            "2027-01-04T09:04:09.100+08:00", 5,
            R"(,"trigger":"flash","serialNumberHex":"81ff","flashExitCode":0,"verified":true,"result":"verified","ms":9100)"),
        R"({"time":"2027-01-04T09:05:00.000+08:00","event":"stop","run":"00112233445566ff","reason":"closed"})",
    });
    EXPECT_EQ(t.row.station, "ST-9");
    EXPECT_EQ(t.row.version, "1.0.0.1");
    EXPECT_EQ(t.row.lastStart, "2027-01-04T08:00:00.000+08:00");
    EXPECT_EQ(t.row.lastStop, "2027-01-04T09:05:00.000+08:00");
    EXPECT_EQ(t.row.lastTime, "2027-01-04T09:05:00.000+08:00");
    EXPECT_EQ(t.row.cycles, 5u);  // the symbol, message and flash-ended lines are in them
    EXPECT_EQ(t.row.flashes, 3u);
    // Only cycle 3 counts here, with exit code 2. Cycle 4 ended with exit code 0 but verified
    // false, so it goes to notVerified instead.
    EXPECT_EQ(t.row.flashesFailed, 1u);
    EXPECT_EQ(t.row.notVerified, 1u);
    EXPECT_EQ(t.row.messages, 1u);
    EXPECT_EQ(t.row.linesSkipped, 0u);
    // Tells of the latest flash only: cycle 5 succeeded, so the failure in cycle 3 no longer
    // shows.
    EXPECT_FALSE(t.row.lastFlashFailed);
    // ASSERT, not EXPECT: a wrong count ends the test here, before the indexing below could run
    // past the end.
    ASSERT_EQ(t.devices.size(), 4u);  // the start-up cycle had no serial number
    EXPECT_EQ(t.devices[0].serialNumber, "A&B");
    EXPECT_EQ(t.devices[0].result, "refused");
    EXPECT_FALSE(t.devices[0].flashExitCode.has_value());
    EXPECT_EQ(t.devices[1].uuid, "U3");
    EXPECT_EQ(*t.devices[1].flashExitCode, 2);
    // Empty and false differ: cycle 3 has no verified member at all, while cycle 4, checked next,
    // says false.
    EXPECT_FALSE(t.devices[1].verified.has_value());
    EXPECT_FALSE(*t.devices[2].verified);
    // A serial number given as serialNumberHex is reported as its hex digits, not turned back into
    // bytes.
    EXPECT_EQ(t.devices[3].serialNumber, "81ff");
    EXPECT_EQ(t.devices[3].station, "ST-9");
    EXPECT_EQ(t.devices[3].time, "2027-01-04T09:04:09.100+08:00");
    // Per hour (UTC 00:00 and 01:00): three cycles and one failure, then two and one.
    ASSERT_EQ(t.row.hours.size(), 2u);
    // Keys are whole hours, so 09:03 at +08:00 falls under the key one above that of 08:00.
    // Failures here include both kinds: flash-failed in cycle 3 and not-verified in cycle 4. The
    // refused cycle 2 is not one.
    const std::int64_t first = t.row.hours.begin()->first;
    EXPECT_EQ(t.row.hours.at(first).cycles, 3u);
    EXPECT_EQ(t.row.hours.at(first).failures, 1u);
    EXPECT_EQ(t.row.hours.at(first + 1).cycles, 2u);
    EXPECT_EQ(t.row.hours.at(first + 1).failures, 1u);
}

// Before cycle lines: a cycle a symbol or message, a flash a flash-ended (failed when
// its exit code is not 0), a device row a patched serial number with the next flash.
TEST(StationTally, AnOlderJournalIsCountedByItsSymbolFlashAndMessageLines)
{
    // Three cycles come from symbols U/1 and U/2 and the message. The lines marked by tarvik-label
    // add neither a cycle nor a device row, and the last line, cut off in its time, is the skipped
    // one.
    const Tallied t = Tally({
        R"({"time":"2026-12-01T08:00:00.000+08:00","event":"start","version":"1.0.0.1","folder":"C:\\Tarvik","process":1})",
        R"({"time":"2026-12-01T08:00:01.000+08:00","event":"symbol","payload":"U/1","version":1})",
        R"({"time":"2026-12-01T08:01:00.000+08:00","event":"patched","serialNumber":"SN1"})",
        R"({"time":"2026-12-01T08:01:09.000+08:00","event":"flash-ended","process":5,"exitCode":0,"ms":9})",
        R"({"time":"2026-12-01T08:01:10.000+08:00","event":"symbol","payload":"U/2","version":1})",
        R"({"time":"2026-12-01T08:02:00.000+08:00","event":"patched","serialNumber":"SN2"})",
        R"({"time":"2026-12-01T08:02:05.000+08:00","event":"message","text":"Info.txt"})",
        R"({"time":"2026-12-01T08:03:00.000+08:00","event":"patched","serialNumberHex":"c1"})",
        R"({"time":"2026-12-01T08:03:09.000+08:00","event":"flash-ended","process":6,"exitCode":1,"ms":9})",
        R"({"time":"2026-12-01T08:04:00.000+08:00","event":"symbol","by":"tarvik-label","payload":"x","version":1})",
        R"({"time":"2026-12-01T08:05:00.000+08:00","event":"patched","by":"tarvik-label","serialNumber":"TOOL"})",
        R"({"time":"2026-12-01T08:06)",
    });
    // No line here names a station, so the row keeps the name given to the tally's constructor.
    EXPECT_EQ(t.row.station, "folder");
    EXPECT_EQ(t.row.cycles, 3u);
    EXPECT_EQ(t.row.flashes, 2u);
    EXPECT_EQ(t.row.flashesFailed, 1u);
    EXPECT_EQ(t.row.notVerified, 0u);
    EXPECT_EQ(t.row.messages, 1u);
    EXPECT_EQ(t.row.linesSkipped, 1u);
    EXPECT_TRUE(t.row.lastFlashFailed);
    ASSERT_EQ(t.devices.size(), 3u);
    EXPECT_EQ(t.devices[0].serialNumber, "SN1");
    EXPECT_EQ(*t.devices[0].flashExitCode, 0);
    EXPECT_EQ(t.devices[0].result, "");
    EXPECT_EQ(t.devices[0].station, "folder");
    EXPECT_EQ(t.devices[1].serialNumber, "SN2");  // an enter: no flash followed
    EXPECT_FALSE(t.devices[1].flashExitCode.has_value());
    // The exit code 1 belongs to this serial number, the latest one patched before the flash, and
    // not to SN2, which was still without a flash.
    EXPECT_EQ(t.devices[2].serialNumber, "c1");
    EXPECT_EQ(t.devices[2].result, "flash-failed");
}

// A station updated on the way: the older lines as such, the newer by their cycles.
TEST(StationTally, OlderLinesThenCycleLines)
{
    const Tallied t = Tally({
        R"({"time":"2027-01-03T08:00:00.000+08:00","event":"start","version":"1.0.0.0","folder":"C:\\Tarvik","process":1})",
        R"({"time":"2027-01-03T08:00:01.000+08:00","event":"symbol","payload":"U/1","version":1})",
        R"({"time":"2027-01-03T08:01:09.000+08:00","event":"flash-ended","process":5,"exitCode":0,"ms":9})",
        kStart,
        R"({"time":"2027-01-04T08:00:01.000+08:00","event":"symbol","payload":"U/1","version":1,"cycle":1})",
        Cycle("2027-01-04T08:00:01.100+08:00", 1,
              R"(,"trigger":"start-up","result":"shown","ms":900)"),
    });
    // The later start line replaces both the fallback station name and the older version 1.0.0.0.
    EXPECT_EQ(t.row.station, "ST-9");
    EXPECT_EQ(t.row.version, "1.0.0.1");
    // One from the older symbol line and one from the cycle line. The second symbol has a cycle
    // number, so it is not counted by itself.
    EXPECT_EQ(t.row.cycles, 2u);
    EXPECT_EQ(t.row.flashes, 1u);
}

// --since counts from that local time on; the last start, stop and line come from all.
TEST(StationTally, SinceCountsOnlyLaterLines)
{
    // Cycle 2 lies one millisecond before 08:00 and cycle 3 exactly on it, so a limit of T08 drops
    // the first and keeps the second: the limit itself is included.
    const std::vector<std::string> lines = {
        kStart,
        Cycle(
            "2027-01-04T08:00:01.100+08:00", 1,
            R"(,"trigger":"flash","serialNumber":"S1","flashExitCode":1,"result":"flash-failed","ms":9)"),
        Cycle(
            "2027-01-05T07:59:59.999+08:00", 2,
            R"(,"trigger":"flash","serialNumber":"S2","flashExitCode":0,"verified":true,"result":"verified","ms":9)"),
        Cycle(
            "2027-01-05T08:00:00.000+08:00", 3,
            R"(,"trigger":"flash","serialNumber":"S3","flashExitCode":0,"verified":true,"result":"verified","ms":9)"),
    };
    struct Case {
        std::string since;
        std::uint64_t cycles;
        std::uint64_t failed;
    };
    for (const Case& c : {Case{"", 3, 1}, Case{"2027-01-05", 2, 0}, Case{"2027-01-05T08", 1, 0},
                          Case{"2027-01-05T08:00:01", 0, 0}}) {
        const Tallied t = Tally(lines, c.since);
        EXPECT_EQ(t.row.cycles, c.cycles) << c.since;
        EXPECT_EQ(t.row.flashesFailed, c.failed) << c.since;
        // Holds because each cycle line here has a serial number, so rows and cycles are limited
        // alike.
        EXPECT_EQ(t.devices.size(), c.cycles) << c.since;
        // Stays the same for each limit, though the start line is earlier than all of them but the
        // empty one.
        EXPECT_EQ(t.row.lastStart, "2027-01-04T08:00:00.000+08:00");
        EXPECT_EQ(t.row.lastTime, "2027-01-05T08:00:00.000+08:00");
    }
}

TEST(SinceText, TheShapesADateMayTake)
{
    struct Case {
        const char* date;
        const char* prefix;  // nullptr: refused
    };
    // Accepted texts stop after the day, hour, minute or second, with two digits in each part
    // after the year. A space before the hour becomes the T that journal times have there.
    for (const Case& c :
         {Case{"2027-01-04", "2027-01-04"}, Case{"2027-01-04T08", "2027-01-04T08"},
          Case{"2027-01-04 08:30", "2027-01-04T08:30"},
          Case{"2027-01-04T08:30:05", "2027-01-04T08:30:05"}, Case{"2027-1-4", nullptr},
          Case{"2027-01-04T8", nullptr}, Case{"today", nullptr}, Case{"", nullptr},
          Case{"2027-01-04T08:30:05.000", nullptr}}) {
        std::string prefix = "unchanged";
        EXPECT_EQ(SinceText(c.date, prefix), c.prefix != nullptr) << c.date;
        // A refused case has a null prefix, and comparing a std::string with a null pointer is
        // undefined.
        if (c.prefix) {
            EXPECT_EQ(prefix, c.prefix);
        }
    }
}

TEST(JournalTimeSeconds, LocalTimesWithTheirOffset)
{
    struct Case {
        const char* time;
        bool reads;
        std::int64_t seconds;
    };
    // The offset is subtracted and the fraction dropped: 08:05:00.123 at +08:00, 00:05 Z and 18:35
    // the day before at -05:30 are one instant. A time without an offset is refused, since its
    // instant would be unknown.
    for (const Case& c : {
             Case{"1970-01-01T00:00:00.000+00:00", true, 0},
             Case{"1970-01-01T08:00:00+08:00", true, 0},
             Case{"2027-01-04T08:05:00.123+08:00", true, 1799021100},
             Case{"2027-01-04T00:05:00.123Z", true, 1799021100},
             Case{"2027-01-03T18:35:00.000-05:30", true, 1799021100},
             Case{"2024-02-29T12:00:00.000+00:00", true, 1709208000},
             Case{"1969-12-31T23:00:00.000+00:00", true, -3600},
             Case{"2027-01-04T08:05:00.000", false, 0},
             Case{"2027-13-04T08:05:00.000+08:00", false, 0},
             Case{"2027-01-04 08:05:00.000+08:00", false, 0},
             Case{"2027-01-04T08:05", false, 0},
             Case{"", false, 0},
         }) {
        std::int64_t seconds = 0;
        EXPECT_EQ(JournalTimeSeconds(c.time, seconds), c.reads) << c.time;
        if (c.reads) {
            EXPECT_EQ(seconds, c.seconds) << c.time;
        }
    }
    // Rounds down, not toward zero: plain integer division would put -1 in hour 0, together with
    // the first hour after 1970 began.
    EXPECT_EQ(HourOf(-1), -1);
    EXPECT_EQ(HourOf(3599), 0);
    EXPECT_EQ(HourOf(3600), 1);
}
