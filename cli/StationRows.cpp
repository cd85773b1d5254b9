#include "StationRows.h"

#include <cctype>
#include <utility>

std::vector<const char*> StationColumns()
{
    return {"station", "version",       "lastStart",   "lastStop", "lastTime",    "cycles",
            "flashes", "flashesFailed", "notVerified", "messages", "linesSkipped"};
}

std::vector<const char*> DeviceColumns()
{
    return {"station", "time", "serialNumber", "uuid", "flashExitCode", "verified", "result"};
}

namespace {

Cell Text(const std::string& text)
{
    return text.empty() ? Cell{Cell::Kind::kNone, ""} : Cell{Cell::Kind::kText, text};
}

Cell Number(std::int64_t value)
{
    return Cell{Cell::Kind::kNumber, std::to_string(value)};
}

Cell Count(std::uint64_t value)
{
    return Cell{Cell::Kind::kNumber, std::to_string(value)};
}

// The digits of text from at, count of them, as a number; false when one is no digit.
bool Digits(const std::string& text, std::size_t at, std::size_t count, int& value)
{
    if (text.size() < at + count)
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar (H. Hinnant's
// days_from_civil).
std::int64_t DaysFromCivil(int year, int month, int day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - static_cast<int>(era * 400);
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::int64_t HourOf(std::int64_t seconds)
{
    return seconds >= 0 ? seconds / 3600 : (seconds - 3599) / 3600;
}

std::vector<Cell> StationCells(const StationRow& row)
{
    return {Text(row.station),   Text(row.version),        Text(row.lastStart),
            Text(row.lastStop),  Text(row.lastTime),       Count(row.cycles),
            Count(row.flashes),  Count(row.flashesFailed), Count(row.notVerified),
            Count(row.messages), Count(row.linesSkipped)};
}

std::vector<Cell> DeviceCells(const DeviceRow& row)
{
    Cell verified{Cell::Kind::kNone, ""};
    if (row.verified)
        verified = Cell{Cell::Kind::kBool, *row.verified ? "true" : "false"};
    return {Text(row.station),
            Text(row.time),
            Text(row.serialNumber),
            Text(row.uuid),
            row.flashExitCode ? Number(*row.flashExitCode) : Cell{Cell::Kind::kNone, ""},
            verified,
            Text(row.result)};
}

bool JournalTimeSeconds(const std::string& time, std::int64_t& seconds)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(time, 0, 4, year) || time[4] != '-' || !Digits(time, 5, 2, month) ||
        time[7] != '-' || !Digits(time, 8, 2, day) || time[10] != 'T' ||
        !Digits(time, 11, 2, hour) || time[13] != ':' || !Digits(time, 14, 2, minute) ||
        time[16] != ':' || !Digits(time, 17, 2, second))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    std::size_t at = 19;
    if (at < time.size() && time[at] == '.') {
        ++at;
        while (at < time.size() && std::isdigit(static_cast<unsigned char>(time[at])))
            ++at;
    }
    int offset = 0;
    if (at < time.size() && time[at] == 'Z') {
        offset = 0;
    } else {
        int offsetHours = 0, offsetMinutes = 0;
        if (at >= time.size() || (time[at] != '+' && time[at] != '-') ||
            !Digits(time, at + 1, 2, offsetHours) || time.size() < at + 6 || time[at + 3] != ':' ||
            !Digits(time, at + 4, 2, offsetMinutes))
            return false;
        offset = (offsetHours * 60 + offsetMinutes) * 60 * (time[at] == '-' ? -1 : 1);  // < 1 day
    }
    seconds = DaysFromCivil(year, month, day) * 86400 + std::int64_t{hour} * 3600 +
              std::int64_t{minute} * 60 + second - offset;
    return true;
}

bool SinceText(const std::string& date, std::string& prefix)
{
    // The shapes accepted, by length: digits where '9' stands, the rest as given.
    static const char* const kShapes[] = {"9999-99-99", "9999-99-99T99", "9999-99-99T99:99",
                                          "9999-99-99T99:99:99"};
    std::string text = date;
    if (text.size() > 10 && text[10] == ' ')
        text[10] = 'T';
    for (const char* shape : kShapes) {
        const std::string s = shape;
        if (s.size() != text.size())
            continue;
        bool fits = true;
        for (std::size_t i = 0; i < s.size() && fits; ++i)
            fits = s[i] == '9' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0
                               : text[i] == s[i];
        if (fits) {
            prefix = text;
            return true;
        }
    }
    return false;
}

CStationTally::CStationTally(std::string folderName, std::string since,
                             std::function<void(const DeviceRow&)> onDevice)
    : m_folderName(std::move(folderName)), m_since(std::move(since)),
      m_onDevice(std::move(onDevice))
{
}

const std::string& CStationTally::Name() const
{
    return m_row.station.empty() ? m_folderName : m_row.station;
}

void CStationTally::EndPatch()
{
    if (m_patch)
        m_onDevice(*m_patch);
    m_patch.reset();
}

void CStationTally::Cycle(const JournalRecord& record, bool failed)
{
    ++m_row.cycles;
    std::int64_t seconds = 0;
    if (JournalTimeSeconds(record.time, seconds)) {
        StationRow::HourCounts& hour = m_row.hours[HourOf(seconds)];
        ++hour.cycles;
        hour.failures += failed;
    }
}

void CStationTally::Add(const JournalRecord& record)
{
    const bool start = record.event == "start";
    if (!record.station.empty() && (start || record.event == "cycle"))
        m_row.station = record.station;
    if (!record.version.empty() && (start || record.event == "cycle"))
        m_row.version = record.version;
    if (start) {
        m_row.lastStart = record.time;
        EndPatch();
    }
    if (record.event == "stop")
        m_row.lastStop = record.time;
    m_row.lastTime = record.time;

    if (record.time.compare(0, m_since.size(), m_since) < 0 || !record.by.empty())
        return;
    if (record.event == "message")
        ++m_row.messages;
    if (record.event == "cycle")
        AddCycleLine(record);
    else if (!record.hasCycle)  // a line of a cycle is counted by its cycle line
        AddOlderLine(record);
}

void CStationTally::AddCycleLine(const JournalRecord& record)
{
    const bool failed = record.result == "flash-failed" || record.result == "not-verified";
    Cycle(record, failed);
    if (record.hasFlashExitCode) {
        ++m_row.flashes;
        m_row.lastFlashFailed = failed;
    }
    m_row.flashesFailed += record.result == "flash-failed";
    m_row.notVerified += record.result == "not-verified";
    if (record.serialNumber.empty())
        return;
    DeviceRow row;
    row.station = record.station.empty() ? Name() : record.station;
    row.time = record.time;
    row.serialNumber = record.serialNumber;
    row.uuid = record.uuid;
    if (record.hasFlashExitCode)
        row.flashExitCode = record.flashExitCode;
    if (record.hasVerified)
        row.verified = record.verified;
    row.result = record.result;
    m_onDevice(row);
}

void CStationTally::AddOlderLine(const JournalRecord& record)
{
    if (record.event == "symbol" || record.event == "message") {
        Cycle(record, false);
    } else if (record.event == "flash-ended") {
        const bool failed = !record.hasExitCode || record.exitCode != 0;
        ++m_row.flashes;
        m_row.flashesFailed += failed;
        m_row.lastFlashFailed = failed;
        std::int64_t seconds = 0;
        if (failed && JournalTimeSeconds(record.time, seconds))
            ++m_row.hours[HourOf(seconds)].failures;
        if (m_patch) {
            if (record.hasExitCode)
                m_patch->flashExitCode = record.exitCode;
            if (failed)
                m_patch->result = "flash-failed";
            EndPatch();
        }
    } else if (record.event == "patched" && !record.serialNumber.empty()) {
        EndPatch();
        m_patch = DeviceRow{Name(), record.time, record.serialNumber, "", {}, {}, ""};
    }
}

const StationRow& CStationTally::Finish()
{
    EndPatch();
    if (m_row.station.empty())
        m_row.station = m_folderName;
    return m_row;
}
