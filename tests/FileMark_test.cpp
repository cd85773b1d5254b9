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
    noted.identity.volume = 0x1234;
    noted.identity.idLow = 77;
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
    replaced.identity.idLow = 78;
    FileMark otherVolume = noted;
    otherVolume.identity.volume = 0x4321;
    FileMark unidentified = noted;  // could not be opened for its identity this time
    unidentified.identified = false;
    unidentified.identity.volume = 0;
    unidentified.identity.idLow = 0;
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

TEST(FileMark, AnUnremovedFileThatStillBeginsWithWhatItHeldIsTheEarlierDevices)
{
    KeptInfo kept;
    kept.mark.present = true;
    kept.mark.identified = true;
    kept.mark.identity.volume = 0x1234;
    kept.mark.identity.idLow = 77;
    kept.mark.size = 21;
    kept.mark.written = 133800000000000000ULL;
    kept.known = true;
    kept.bytes = "UUID=D1\r\nModel=TK-1\r\n";

    FileMark changed = kept.mark;  // the same file, written since
    changed.written += 10000000;
    changed.size = 40;
    FileMark renamed = changed;  // another file renamed into place
    renamed.identity.idLow = 78;
    FileMark untouched = kept.mark;
    const std::string appended = kept.bytes + "UUID=D2\r\nModel=TK-1\r\n";
    const std::string rewritten = "UUID=D2\r\nModel=TK-1\r\n";
    const std::string shorter = "UUID=D2\r\n";

    struct Case {
        const char* what;
        FileMark now;
        const std::string* head;
        bool earlier;
    };
    const Case cases[] = {
        {"unchanged", untouched, &kept.bytes, true},
        {"lines added after the old device's", changed, &appended, true},
        {"rewritten from its start", changed, &rewritten, false},
        {"rewritten shorter", changed, &shorter, false},
        {"another file renamed into place, even beginning alike", renamed, &appended, false},
        {"changed, but cannot be read now: left to the payload builder", changed, nullptr, false},
        {"gone", FileMark{}, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StillEarlierInfo(kept, c.now, c.head), c.earlier) << c.what;

    // What it held could not be kept (unreadable, or too long): a same file changed may
    // be one with lines added, and is refused; another file is still taken.
    KeptInfo unknown = kept;
    unknown.known = false;
    unknown.bytes.clear();
    EXPECT_TRUE(StillEarlierInfo(unknown, changed, &rewritten));
    EXPECT_FALSE(StillEarlierInfo(unknown, renamed, &rewritten));
    // Removed, so nothing kept: whatever is there is the read's.
    EXPECT_FALSE(StillEarlierInfo(KeptInfo{}, changed, &appended));

    // Kept empty: an empty file holds no device, so the same file grown since holds the
    // read's lines alone and is taken; left empty, it is still the file noted.
    KeptInfo empty = kept;
    empty.mark.size = 0;
    empty.bytes.clear();
    FileMark grown = empty.mark;
    grown.written += 10000000;
    grown.size = rewritten.size();
    EXPECT_FALSE(StillEarlierInfo(empty, grown, &rewritten));
    EXPECT_TRUE(StillEarlierInfo(empty, empty.mark, &empty.bytes));
}
