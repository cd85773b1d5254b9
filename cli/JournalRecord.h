#pragma once
// The members of one Tarvik.journal line that report and trace read (the line's format
// is in label/Journal.h and DEPLOY.md); every other member is passed over. Only the
// line's own members count, never those of an object or array inside it.
//
// A text given as "<name>Hex" (the station's bytes in hex, when they were no text of
// its code page) is held as that hex text, under the name's own field: shown as it
// came, never guessed.

#include <cstdint>
#include <string>
#include <string_view>

struct JournalRecord {
    // Texts in UTF-8 as the line holds them; empty when the line has none.
    std::string time;  // "2027-01-02T10:25:11.123+08:00"
    std::string event;
    std::string station;
    std::string version;
    std::string serialNumber;
    std::string uuid;
    std::string result;
    std::string by;  // "tarvik-label" on the lines the tool writes

    bool hasCycle = false;  // a "cycle" member: the line belongs to a cycle of a run
    bool hasFlashExitCode = false;
    bool hasExitCode = false;
    bool hasVerified = false;
    bool verified = false;
    std::int64_t flashExitCode = 0;
    std::int64_t exitCode = 0;

    // Empties every field, keeping the texts' room for the next line.
    void Clear();
};

// Reads line (one line of the journal, without its LF) into record. False when the line
// is no JSON object whose "time" and "event" are texts: a cut line, garbage.
bool ParseJournalRecord(std::string_view line, JournalRecord& record);
