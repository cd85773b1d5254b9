#include "file/TemporaryName.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Only a name made by MakeTemporaryName is ever swept; a near miss is somebody else's file.
TEST(TemporaryNameTest, OnlyOurExactNamesAreOurs)
{
    EXPECT_STREQ(MakeTemporaryName("QR.bmp", 4242, 7).GetString(), "QR.bmp.~tarvik-4242-7");
    const struct {
        const char* name;
        unsigned long pid;  // 0: not ours
    } cases[] = {
        {"QR.bmp.~tarvik-4242-7", 4242},
        {"FlashSerialNumber.cmd.~tarvik-1-0", 1},
        {"a.~tarvik-2147483647-4294967295", 2147483647},
        {"x.~tarvik-1-2.~tarvik-33-4", 33},  // the last tag counts
        {".~tarvik-4242-7", 0},              // no target name before the tag
        {"QR.bmp.~tarvik-0-7", 0},           // pid 0: no process, or our own group
        {"QR.bmp.~tarvik-04242-7", 0},       // leading zeros: not a name we make
        {"QR.bmp.~tarvik-4242-07", 0},
        {"QR.bmp.~tarvik--4242-7", 0},
        {"QR.bmp.~tarvik-+4242-7", 0},
        {"QR.bmp.~tarvik-4242-", 0},
        {"QR.bmp.~tarvik-4242", 0},
        {"QR.bmp.~tarvik--7", 0},
        {"QR.bmp.~tarvik-4242-7.bak", 0},
        {"QR.bmp.~tarvik-4242-7 ", 0},
        {"QR.bmp.~tarvik-4242-7-1", 0},
        {"QR.bmp.~TARVIK-4242-7", 0},
        {"QR.bmp~tarvik-4242-7", 0},
        {"QR.bmp.~tarvik-2147483648-7", 0},  // past the largest pid
        {"QR.bmp.~tarvik-1-4294967296", 0},  // past the largest counter
        {"QR.bmp.~tarvik-99999999999999999999-7", 0},
        {"QR.bmp", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned long pid = 0;
        EXPECT_EQ(ParseTemporaryName(c.name, INT_MAX, pid), c.pid != 0);
        if (c.pid != 0) {
            EXPECT_EQ(pid, c.pid);
        }
    }
}

}  // namespace
