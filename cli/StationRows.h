#pragma once
// The rows of tarvik-label report: one a station, or one a cycle that carried a serial
// number (a device row), tallied from the station's journal lines in the order they
// were written (Tarvik.journal.1, then Tarvik.journal).
//
// Counting. A journal with cycle lines (each cycle ends in one "cycle" line) is counted
// by those: a cycle each, a flash where it holds "flashExitCode", flashesFailed and
// notVerified by its "result"; a device row for each that holds a serial number.
// Lines of an older journal, which have no "cycle" member, are counted as written: a
// cycle for each "symbol" or "message" line, a flash for each "flash-ended", failed
// when its exitCode is not 0; a device row for each "patched" serial number, with the
// exit code of the flash that followed it (before the next patch or start). Messages
// are the "message" lines of either. Lines that tarvik-label wrote ("by") are no
// station cycle and are not counted.

#include "JournalRecord.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct StationRow {
    std::string station;    // its lines' "station", else its folder's name
    std::string version;    // of its last start or cycle; empty when none said
    std::string lastStart;  // times as the lines hold them; empty when none
    std::string lastStop;
    std::string lastTime;  // of its last line
    std::uint64_t cycles = 0;
    std::uint64_t flashes = 0;
    std::uint64_t flashesFailed = 0;
    std::uint64_t notVerified = 0;
    std::uint64_t messages = 0;
    std::uint64_t linesSkipped = 0;  // lines not JSON, or cut

    // For the page, not a column: whether its last flash failed or was not verified;
    // cycles and failures (failed or not verified) per hour, by the hour since the
    // epoch in UTC.
    bool lastFlashFailed = false;
    struct HourCounts {
        std::uint64_t cycles = 0;
        std::uint64_t failures = 0;
    };
    std::map<std::int64_t, HourCounts> hours;
};

struct DeviceRow {
    std::string station;
    std::string time;
    std::string serialNumber;
    std::string uuid;  // empty when the cycle had none
    std::optional<std::int64_t> flashExitCode;
    std::optional<bool> verified;
    std::string result;  // empty when not known (an older journal's flash that succeeded)
};

// One cell of a row, for every format alike: a text, a number, true or false, or none.
struct Cell {
    enum class Kind { kText, kNumber, kBool, kNone };
    Kind kind;
    std::string text;  // the text, the number's digits, "true" or "false"
};

// The member names in the order of the columns.
std::vector<const char*> StationColumns();
std::vector<const char*> DeviceColumns();
std::vector<Cell> StationCells(const StationRow& row);
std::vector<Cell> DeviceCells(const DeviceRow& row);

// "2027-01-02T10:25:11.123+08:00" as seconds since the epoch (UTC) in seconds; false
// when the text does not start with a date, a time to the second and an offset
// (milliseconds may stand between).
bool JournalTimeSeconds(const std::string& time, std::int64_t& seconds);

// The hour since the epoch that holds seconds (since the epoch), rounded down before
// 1970 too.
std::int64_t HourOf(std::int64_t seconds);

// "2027-01-04", "2027-01-04T08", "2027-01-04 08:00", "2027-01-04T08:00:00" as the
// prefix a line's local time is compared with (the space read as T); false when it is
// none of them.
bool SinceText(const std::string& date, std::string& prefix);

// Tallies one station's lines into its row; device rows go to onDevice as they end.
class CStationTally {
public:
    // folderName: the station's name when its lines name none. since: the prefix of
    // SinceText; only lines whose time is that or later are counted (every line still
    // names the station, its version and its last start, stop and line).
    CStationTally(std::string folderName, std::string since,
                  std::function<void(const DeviceRow&)> onDevice);

    void Add(const JournalRecord& record);
    void AddSkipped(std::uint64_t lines) { m_row.linesSkipped += lines; }
    // Ends the last pending row of an older journal; the row.
    const StationRow& Finish();

private:
    void AddCycleLine(const JournalRecord& record);  // an "event":"cycle" line
    void AddOlderLine(const JournalRecord& record);  // a line of a journal before cycle lines
    void Cycle(const JournalRecord& record, bool failed);
    void EndPatch();
    const std::string& Name() const;

    std::string m_folderName;
    std::string m_since;
    std::function<void(const DeviceRow&)> m_onDevice;
    StationRow m_row;
    std::optional<DeviceRow> m_patch;  // an older journal's serial number, until its flash
};
