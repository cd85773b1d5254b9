#include "file/SystemRandom.h"
#include "file/TemporaryName.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace {

// Only a name made by MakeTemporaryName or MakeBackupName is ever swept; a near miss is
// somebody else's file, and so is every name of the old scheme (a decimal counter).
TEST(TemporaryNameTest, OnlyOurExactNamesAreOurs)
{
    EXPECT_STREQ(MakeTemporaryName("QR.bmp", 4242, 0x1f).GetString(),
                 "QR.bmp.~tarvik-4242-000000000000001f");
    EXPECT_STREQ(MakeBackupName("QR.bmp", 4242, 0xfedcba9876543210ull).GetString(),
                 "QR.bmp.~tarvik-old-4242-fedcba9876543210");
    const struct {
        const char* name;
        unsigned long pid;  // 0: not ours
        bool backup;
        std::size_t targetLength;  // bytes
    } cases[] = {
        {"QR.bmp.~tarvik-4242-000000000000001f", 4242, false, 6},
        {"QR.bmp.~tarvik-old-4242-000000000000001f", 4242, true, 6},
        {"FlashSerialNumber.cmd.~tarvik-1-0123456789abcdef", 1, false, 21},
        {"a.~tarvik-2147483647-ffffffffffffffff", 2147483647, false, 1},
        {"x.~tarvik-1-2.~tarvik-33-0000000000000004", 33, false, 13},  // the last tag counts
        {".~tarvik-4242-000000000000001f", 0, false, 0},     // no target name before the tag
        {"QR.bmp.~tarvik-0-000000000000001f", 0, false, 0},  // pid 0
        {"QR.bmp.~tarvik-04242-000000000000001f", 0, false, 0},
        {"QR.bmp.~tarvik--4242-000000000000001f", 0, false, 0},
        {"QR.bmp.~tarvik-+4242-000000000000001f", 0, false, 0},
        {"QR.bmp.~tarvik-4242-000000000000001F", 0, false, 0},   // upper case: not ours
        {"QR.bmp.~tarvik-4242-00000000000001f", 0, false, 0},    // 15 digits
        {"QR.bmp.~tarvik-4242-0000000000000001f", 0, false, 0},  // 17 digits
        {"QR.bmp.~tarvik-4242-000000000000001g", 0, false, 0},
        {"QR.bmp.~tarvik-4242-000000000000001f.bak", 0, false, 0},
        {"QR.bmp.~tarvik-4242-000000000000001f ", 0, false, 0},
        {"QR.bmp.~tarvik-old-old-4242-000000000000001f", 0, false, 0},
        {"QR.bmp.~tarvik-old--000000000000001f", 0, false, 0},
        {"QR.bmp.~tarvik-4242-", 0, false, 0},
        {"QR.bmp.~TARVIK-4242-000000000000001f", 0, false, 0},
        {"QR.bmp~tarvik-4242-000000000000001f", 0, false, 0},
        {"QR.bmp.~tarvik-2147483648-000000000000001f", 0, false, 0},  // past the largest pid
        {"QR.bmp.~tarvik-4242-7", 0, false, 0},                       // the old scheme's
        {"FlashSerialNumber.cmd.~tarvik-1-0", 0, false, 0},
        {"QR.bmp.~tarvik-1-4294967295", 0, false, 0},
        {"QR.bmp", 0, false, 0},
        {"", 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryNameParts parts;
        EXPECT_EQ(ParseTemporaryName(c.name, INT_MAX, parts), c.pid != 0);
        if (c.pid != 0) {
            EXPECT_EQ(parts.pid, c.pid);
            EXPECT_EQ(parts.backup, c.backup);
            EXPECT_EQ(parts.targetLength, c.targetLength);
        }
    }
}

// The random part comes from the system's generator: a thousand draws, all different,
// every bit position seen both set and clear.
TEST(TemporaryNameTest, RandomPartsDoNotRepeat)
{
    std::set<std::uint64_t> seen;
    std::uint64_t anySet = 0;
    std::uint64_t anyClear = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t value = SystemRandom64("QR.bmp");
        seen.insert(value);
        anySet |= value;
        anyClear |= ~value;
    }
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_EQ(anySet, ~std::uint64_t{0});
    EXPECT_EQ(anyClear, ~std::uint64_t{0});
}

}  // namespace
