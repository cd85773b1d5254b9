#pragma once
// Tarvik.journal: one line per event of the station, in the station folder, for tracing
// which device was shown and which serial number flashed, and for collecting from many
// stations. JSON Lines in UTF-8: each line one object, ended by LF, whose first two
// members are always
//   "time":  the local time with its offset from UTC, "2027-01-02T10:25:11.123+08:00"
//   "event": what happened (the events and their members are listed in DEPLOY.md)
// then the event's own members: numbers as JSON numbers, texts as JSON strings.
// The station's texts (the payload, a serial number, a message) are in its ANSI code
// page and are written converted to UTF-8, exactly; a text that is not valid in that
// page is written instead as its bytes in hex, under the member's name with "Hex"
// appended ("payloadHex"), so that nothing is changed or guessed.
//
// Bounded: a line that would take the file past kJournalMostBytes first renames it to
// Tarvik.journal.1 (replacing the one kept before), so the two together stay under
// twice that. Where the kept file cannot be replaced, the journal grows on up to twice
// kJournalMostBytes, and the first line past the bound is preceded by a "journal" event
// with "notRotated": the kept file's name and "error": the system's error number.
//
// One writer at a time: every writer (Tarvik's threads, tarvik-label) holds
// Tarvik.journal.lock (the journal's name with ".lock") for its whole line, so no two
// rotate at once and no line is lost to a rotation. A lock not had within
// kJournalLockWaitMs leaves that line to be written without it.
//
// Written one line per append, each line one write at the file's end, and flushed to
// the disk: a power cut loses at most the line being written and leaves every earlier
// one whole. A line always starts on a fresh line: when the file does not end with LF (a
// write cut short), the line is written with an LF in front, so a cut line stands alone
// and the next is well formed.
//
// A journal that cannot be written never stops the station: nothing waits for the file
// but the lock, and nothing is shown. The lines that could not be written are counted,
// and the first line written again is preceded by a "journal" event with "lost": that
// count.

#include "LocalTime.h"
#include "file/AppendFile.h"
#include "text/CString.h"
#include "text/JsonString.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

inline constexpr char kJournalFileName[] = "Tarvik.journal";
inline constexpr char kJournalKeptFileName[] = "Tarvik.journal.1";
// The station journal's lock (CJournal: the journal's name with ".lock"); holds no data.
inline constexpr char kJournalLockFileName[] = "Tarvik.journal.lock";
// Bytes past which the journal is renamed to the kept one: 10 MiB.
constexpr std::uint64_t kJournalMostBytes = std::uint64_t(10) * 1024 * 1024;
// The longest wait for the lock, in ms: one line's write and flush takes milliseconds,
// eight writers at once a fraction of this, and a station must not stall long on a lock
// that someone holds (the line is then written without it).
constexpr unsigned kJournalLockWaitMs = 250;

// "2027-01-02T10:25:11.123+08:00": ISO 8601, milliseconds, the offset as +hh:mm.
std::string JournalTimeText(const LocalTime& time);

// bytes in the process's ANSI code page, as UTF-8 in out, and true; false (out
// unspecified) when a byte sequence is no character of that page.
bool AnsiToUtf8Exactly(const char* bytes, std::size_t count, std::string& out);

// UTF-16 as UTF-8, appended to out; an unpaired surrogate becomes U+FFFD.
void AppendUtf16AsUtf8(const char16_t* text, std::size_t count, std::string& out);

// One line of the journal, member by member, in the order added.
class JournalLine {
public:
    // event: ASCII, e.g. "symbol".
    explicit JournalLine(const char* event);

    // A text of the station, in the ANSI code page (see above for the fallback).
    JournalLine& Text(const char* name, const char* ansi, std::size_t count);
    JournalLine& Text(const char* name, const CString& ansi);
    JournalLine& Text(const char* name, const char* ansi);
    // A text already in UTF-8 (or ASCII).
    JournalLine& Utf8(const char* name, const std::string& utf8);
    // A text in UTF-16 (a Windows path).
    JournalLine& Utf16(const char* name, const char16_t* text, std::size_t count);
    JournalLine& Number(const char* name, std::int64_t value);
    JournalLine& Bool(const char* name, bool value);
    // Bytes that are no text of any page known here, in hex under name + "Hex".
    JournalLine& Hex(const char* name, const char* bytes, std::size_t count);

    // The whole line at time, with its LF.
    std::string Finish(const LocalTime& time) const;

private:
    void Name(const char* name);

    std::string m_event;    // ASCII
    std::string m_members;  // ,"name":value ... (each with its leading comma)
};

// The line of a serial number handed over by command (tarvik-label enter or confirm):
// "hand-over" with "command" ("enter" or "confirm"), the serial number handed over (in
// the ANSI code page), and the process that handed it: its id and its program's path
// (UTF-16, empty when not known).
JournalLine HandOverLine(const char* command, const CString& serialNumber, std::uint32_t processId,
                         const std::u16string& program);

// The run's id in the journal: 16 lowercase hex digits of random, one per start of Tarvik.
std::string RunIdText(std::uint64_t random);

// One station cycle as its closing "cycle" line tells it: from its trigger (start-up,
// Enter, confirm, a flash handed over, the Show button) to its end. Texts of the station
// are in the ANSI code page; an absent member is left out of the line.
struct CycleRecord {
    std::string run;                            // RunIdText
    std::int64_t cycle = 0;                     // 1, 2, ... within the run
    std::string station;                        // the computer's name, UTF-8
    std::string folder;                         // the station folder, UTF-8
    std::string version;                        // "1.0.0.1"
    std::string trigger;                        // start-up, enter, confirm, flash, show
    std::optional<std::string> serialNumber;    // as handed over or typed (ANSI)
    std::optional<std::u16string> serialText;   // one the ANSI page cannot hold, as given
    std::optional<std::string> uuid;            // the UUID line's value of the symbol shown
    std::optional<std::string> payload;         // the symbol's, when one was shown
    std::optional<std::int64_t> flashExitCode;  // when a flash ran
    std::optional<bool> verified;               // for "flash" alone
    // shown, message, refused, verified, not-verified, flash-failed; and replaced, for a
    // cycle that a newer trigger ended before its own end came
    std::string result;
    std::optional<std::string> text;  // the message or refusal (ANSI)
    std::int64_t ms = 0;              // from the trigger to the end, in milliseconds
};

// The "cycle" line of record, its members in the order CycleRecord declares them.
JournalLine CycleLine(const CycleRecord& record);

// True when a line of lineBytes must go to a new file: the journal holds lines already
// (size > 0) and the line would take it past kJournalMostBytes.
bool JournalRotates(std::uint64_t size, std::size_t lineBytes);

// True when, the kept file not replaced, a line of lineBytes may still go to a journal of
// size bytes: the two stay within twice kJournalMostBytes.
bool JournalFitsPastBound(std::uint64_t size, std::size_t lineBytes);

// The bytes one append writes: an LF first when the file does not end with one (a cut
// line), then the "journal" line with the lost count when lines were lost, then line.
std::string JournalAppendBytes(bool endsWithLineFeed, std::uint64_t lost, const LocalTime& time,
                               const std::string& line);

// One journal file. Safe to use from several threads (a script's end is seen on a
// thread of its own).
class CJournal {
public:
    // fileName and keptFileName: the journal and the one kept before it; flush: each
    // line to the disk before Add returns (off only for measuring what that costs).
    explicit CJournal(const char* fileName = kJournalFileName,
                      const char* keptFileName = kJournalKeptFileName, bool flush = true);

    // Writes line at the time now. Never raises, and waits for the lock no longer than
    // kJournalLockWaitMs: a line that cannot be written is counted as lost.
    void Add(const JournalLine& line) noexcept;

    std::uint64_t Lost() const;  // lines lost since the last line written

private:
    void Write(const JournalLine& line);
    void AppendTo(CAppendFile& file, const LocalTime& now, const std::string& line) const;

    const char* m_fileName;
    const char* m_keptFileName;
    std::string m_lockFileName;  // the journal's name with ".lock"
    bool m_flush;
    mutable std::mutex m_mutex;  // guards m_lost and keeps our own lines whole and in order
    std::uint64_t m_lost = 0;
};

// The station folder's journal (Tarvik.journal in the current folder), one per process.
CJournal& StationJournal();

// Adds line to the station folder's journal.
inline void Journal(const JournalLine& line)
{
    StationJournal().Add(line);
}
