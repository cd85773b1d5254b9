#pragma once
// The time now on the machine's clock, as its user reads it: the local date and time and
// how far local time stands from UTC, for records a person or a script compares across
// stations in different time zones.

#include <cstdint>

struct LocalTime {
    int year;           // e.g. 2027
    int month;          // 1 to 12
    int day;            // 1 to 31
    int hour;           // 0 to 23
    int minute;         // 0 to 59
    int second;         // 0 to 60 (60: a leap second, where the system shows one)
    int millisecond;    // 0 to 999
    int offsetMinutes;  // local time minus UTC, minutes: +480 for China, -300 for New York
};

// Now. Throws nothing: a clock the system cannot read gives its epoch in UTC.
LocalTime LocalTimeNow();
