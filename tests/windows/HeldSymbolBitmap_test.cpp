// WriteSymbolBitmap while someone else (a viewer, a station script) holds QR.bmp open:
// Windows refuses to replace a file that is open, so the write gives 0, and the picture
// that is there must stay whole, with no temporary file left beside it.

#include "OwnedHandle.h"
#include "SymbolBitmap.h"
#include "TestSupport.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

class HeldSymbolBitmapTest : public InTempFolder {};

constexpr char kFirstPayload[] = "UUID/0f6c1b2a#SN/A1\n\r";
constexpr char kSecondPayload[] = "UUID/77aa01ff#SN/B2\n\r";

TEST_F(HeldSymbolBitmapTest, AHeldPictureStaysWholeAndNothingIsLeftBeside)
{
    const struct {
        DWORD share;
        const char* what;
    } holders[] = {
        {0, "held without sharing"},
        {FILE_SHARE_READ, "held by a reader sharing read"},
        {FILE_SHARE_READ | FILE_SHARE_WRITE, "held sharing read and write"},
    };
    ASSERT_EQ(WriteSymbolBitmap(kFirstPayload), 1);
    const std::string first = ReadFileBytes("QR.bmp");
    ASSERT_GT(first.size(), 54u);

    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.what);
        {
            const OwnedHandle held = OpenAsOther("QR.bmp", GENERIC_READ, holder.share);
            ASSERT_TRUE(held.IsValid()) << "error " << ::GetLastError();
            EXPECT_EQ(WriteSymbolBitmap(kSecondPayload), 0);
            EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"QR.bmp"});
        }
        EXPECT_EQ(ReadFileBytes("QR.bmp"), first);
    }

    // Released, the same write goes through: it was the holder that stopped it.
    SymbolInfo info{};
    ASSERT_EQ(WriteSymbolBitmap(kSecondPayload, &info), 1);
    const std::string second = ReadFileBytes("QR.bmp");
    EXPECT_EQ(second.size(), info.fileBytes);
    EXPECT_NE(second, first);
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"QR.bmp"});
}

TEST_F(HeldSymbolBitmapTest, AFileNotMadeByUsIsKeptByteForByte)
{
    // Whatever the station left there, even bytes that are no bitmap at all.
    const std::string old("not a bitmap\0\xFF\r\n\0", 17);
    WriteFileBytes("QR.bmp", old);
    {
        const OwnedHandle held = OpenAsOther("QR.bmp", GENERIC_READ | GENERIC_WRITE, 0);
        ASSERT_TRUE(held.IsValid()) << "error " << ::GetLastError();
        EXPECT_EQ(WriteSymbolBitmap(kFirstPayload), 0);
    }
    EXPECT_EQ(ReadFileBytes("QR.bmp"), old);
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"QR.bmp"});
}

}  // namespace
