// Whether Info.txt is still the file noted before the read script started: the same file,
// size and last-write time; a file that cannot be identified is judged by size and time,
// so that it is never taken for a new one.

#include "FileMark.h"

#include <gtest/gtest.h>

TEST(FileMark, AFileIsUnchangedOnlyWhenItIsTheSameFileWithItsSizeAndTime)
{
    FileMark noted;
    noted.present = true;
    noted.identified = true;
    noted.volume = 0x1234;
    noted.index = 77;
    noted.size = 131;
    noted.written = 133800000000000000ULL;

    struct Case {
        const char* what;
        FileMark now;
        bool unchanged;
    };
    FileMark same = noted;
    FileMark rewritten = noted;
    rewritten.written += 1;  // 100 ns later
    FileMark longer = noted;
    longer.size += 1;
    FileMark replaced = noted;  // another file put in its place, keeping size and time
    replaced.index = 78;
    FileMark otherVolume = noted;
    otherVolume.volume = 0x4321;
    FileMark unidentified = noted;  // could not be opened for its identity this time
    unidentified.identified = false;
    unidentified.volume = 0;
    unidentified.index = 0;
    FileMark gone;
    const Case cases[] = {
        {"the same file, untouched", same, true},
        {"written again, a new time", rewritten, false},
        {"another size", longer, false},
        {"another file with the same size and time (renamed into place)", replaced, false},
        {"a file on another volume", otherVolume, false},
        {"not identified now: size and time decide", unidentified, true},
        {"gone: nothing to refuse (the payload builder says it is missing)", gone, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameUnchangedFile(noted, c.now), c.unchanged) << c.what;

    // Noted absent (removed before the script started): whatever is there now is new.
    EXPECT_FALSE(SameUnchangedFile(FileMark{}, same));
    // Noted without identity: size and time decide.
    EXPECT_TRUE(SameUnchangedFile(unidentified, same));
    EXPECT_FALSE(SameUnchangedFile(unidentified, rewritten));
}
