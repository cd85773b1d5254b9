#include "Messages.h"
#include "QrSymbol.h"
#include "SymbolBitmap.h"
#include "TestSupport.h"

#include <qrencode.h>

#include <cstring>
#include <string>

namespace {

unsigned Get32(const std::string& file, std::size_t at)
{
    const auto byte = [&](std::size_t k) {
        return static_cast<unsigned>(static_cast<unsigned char>(file[at + k]));
    };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

TEST(SymbolBitmapGeometry, SizesForEachSide)
{
    struct Case {
        int modules;
        int side;
        int stride;
        std::uint32_t pixelBytes;
        std::uint32_t fileBytes;
    } cases[] = {
        {21, 168, 504, 84672, 84726},
        {25, 200, 600, 120000, 120054},
        {177, 1416, 4248, 6015168, 6015222},
    };
    for (const Case& c : cases) {
        const SymbolBitmapGeometry g = GeometryForModules(c.modules);
        EXPECT_EQ(g.side, c.side);
        EXPECT_EQ(g.stride, c.stride);
        EXPECT_EQ(g.pixelBytes, c.pixelBytes);
        EXPECT_EQ(g.fileBytes, c.fileBytes);
    }
}

// The rows kept for each module row: the fewest copies for which the headers and the
// runs fit the pieces of one write.
TEST(SymbolBitmapGeometry, RowCopiesKeptForOneWrite)
{
    struct Case {
        int modules;
        std::size_t mostPieces;
        int copies;
    } cases[] = {
        {21, 1024, 1},  {125, 1024, 1}, {129, 1024, 2},  // versions 27 and 28
        {177, 1024, 2}, {21, 169, 1},   {21, 168, 2},    // exactly 1 + 8 x 21, one fewer
        {177, 178, 8},  {177, 100, 8},                   // never more than eight
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowCopiesKept(c.modules, c.mostPieces), c.copies)
            << c.modules << " modules, " << c.mostPieces << " pieces";
}

class SymbolBitmapTest : public InTempFolder {};

TEST_F(SymbolBitmapTest, VersionOneHeadersByteForByte)
{
    SymbolInfo info{};
    ASSERT_EQ(WriteSymbolBitmap("abcdefg", &info), 1);
    EXPECT_EQ(info.version, 1);
    EXPECT_EQ(info.modules, 21);
    const std::string file = ReadFileBytes("QR.bmp");
    ASSERT_EQ(file.size(), 84726u);
    const unsigned char expected[54] = {
        0x42, 0x4D, 0xF6, 0x4A, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,
        0x28, 0x00, 0x00, 0x00, 0xA8, 0x00, 0x00, 0x00, 0xA8, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x4A, 0x01, 0x00, 0xC4, 0x0E, 0x00, 0x00,
        0xC4, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    EXPECT_EQ(file.substr(0, 54), std::string(reinterpret_cast<const char*>(expected), 54));
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"QR.bmp"});  // no temporary left
}

TEST_F(SymbolBitmapTest, SizesOfLargerVersions)
{
    ASSERT_EQ(WriteSymbolBitmap("abcdefgh"), 1);
    EXPECT_EQ(ReadFileBytes("QR.bmp").size(), 120054u);
    const std::string longest(1268, 'a');  // 8-bit mode at level H: always fits version 40
    SymbolInfo info{};
    ASSERT_EQ(WriteSymbolBitmap(longest.c_str(), &info), 1);
    EXPECT_EQ(info.version, 40);
    const std::string file = ReadFileBytes("QR.bmp");
    EXPECT_EQ(file.size(), 6015222u);
    EXPECT_EQ(Get32(file, 2), 6015222u);
    EXPECT_EQ(Get32(file, 34), 6015168u);
}

// The first stored row is the symbol's top row: both upper finder patterns' top edges
// are black there, and the last stored row carries the lower-left finder's bottom edge.
// Every module is eight pixel rows alike, whether its row is kept once (up to version
// 27) or twice (version 28 on).
TEST_F(SymbolBitmapTest, PixelsFollowTheModulesTopRowFirst)
{
    const std::string payloads[] = {
        "U/12AB#S/  SN01 #Other/a/b\n\r",  // version 4
        std::string(1268, 'a'),            // version 40
    };
    for (const std::string& payload : payloads) {
        ASSERT_EQ(WriteSymbolBitmap(payload.c_str()), 1);
        const std::string file = ReadFileBytes("QR.bmp");
        const std::string pixels = file.substr(54);

        const SymbolPtr symbol(QRcode_encodeString(payload.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1));
        ASSERT_TRUE(symbol);
        const SymbolBitmapGeometry g = GeometryForModules(symbol->width);
        ASSERT_EQ(pixels.size(), g.pixelBytes);
        const auto stride = static_cast<std::size_t>(g.stride);
        const auto modules = static_cast<std::size_t>(g.modules);
        const std::string black(168, '\0');
        EXPECT_EQ(pixels.substr(0, 168), black);
        EXPECT_EQ(pixels.substr(stride - 168, 168), black);
        EXPECT_EQ(pixels.substr(pixels.size() - stride, 168), black);
        for (std::size_t y = 0; y < modules; ++y) {
            const std::size_t rowStart = y * 8 * stride;
            for (std::size_t copy = 1; copy < 8; ++copy)
                ASSERT_EQ(
                    pixels.compare(rowStart + copy * stride, stride, pixels, rowStart, stride), 0)
                    << modules << " modules: module row " << y << " pixel row " << copy;
            for (std::size_t x = 0; x < modules; ++x) {
                const bool dark = symbol->data[y * modules + x] & 1;
                const std::string expected(24, dark ? '\0' : '\xFF');
                ASSERT_EQ(pixels.substr(rowStart + x * 24, 24), expected)
                    << modules << " modules: module " << x << "," << y;
            }
        }
    }
}

TEST_F(SymbolBitmapTest, NoSymbolLeavesTheOldFileAsItWas)
{
    WriteFileBytes("QR.bmp", "old picture");
    const std::string tooLong(1274, 'a');
    for (const char* payload : {"", tooLong.c_str(), static_cast<const char*>(nullptr)})
        EXPECT_EQ(WriteSymbolBitmap(payload), 0);
    EXPECT_EQ(ReadFileBytes("QR.bmp"), "old picture");
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"QR.bmp"});
}

// Each failure the Show action can meet has the station's message of its own; a file
// that cannot be written says why, in the framework's words.
TEST_F(SymbolBitmapTest, EachFailureHasItsMessage)
{
    SymbolInfo info{};
    const std::string tooLong(1274, 'a');
    ASSERT_EQ(WriteSymbolBitmap(tooLong.c_str(), &info), 0);
    EXPECT_EQ(std::string(SymbolFailureText(info).GetString()), kPayloadTooLongText);

    // A folder in QR.bmp's place: the file cannot be written.
    WriteFileBytes("sub", "");
    ASSERT_EQ(WriteSymbolBitmap("abc", &info, "sub/QR.bmp"), 0);
    ASSERT_EQ(info.failure, SymbolFailure::output);
    const std::string text = SymbolFailureText(info, "sub/QR.bmp").GetString();
    const std::string first = std::string(kSymbolNotWrittenText) + "\nsub/QR.bmp: ";
    EXPECT_EQ(text.substr(0, first.size()), first) << text;
    EXPECT_GT(text.size(), first.size());
}

TEST_F(SymbolBitmapTest, ReplacesAnExistingFileWhole)
{
    WriteFileBytes("QR.bmp", std::string(300000, 'x'));  // longer than the new one
    ASSERT_EQ(WriteSymbolBitmap("abcdefg"), 1);
    EXPECT_EQ(ReadFileBytes("QR.bmp").size(), 84726u);
}

#ifndef _WIN32
// libqrencode's own tool, given the same bytes and options, draws the same modules.
TEST_F(SymbolBitmapTest, ModulesMatchTheQrencodeTool)
{
    const std::string payload = "U/0123456789ABCDEF#S/SN-42 \xD6\xD0#Model/X1\n\r";
    ASSERT_EQ(WriteSymbolBitmap(payload.c_str()), 1);
    WriteFileBytes("payload.bin", payload);
    std::string ascii;
    ASSERT_EQ(RunCommand("qrencode -l H -t ASCII -m 0 -o - < payload.bin", &ascii), 0);
    const std::string file = ReadFileBytes("QR.bmp");
    const int side = static_cast<int>(Get32(file, 18));
    const auto modules = static_cast<std::size_t>(side / 8);
    const std::size_t stride = modules * 24;
    std::string drawn;
    for (std::size_t y = 0; y < modules; ++y) {
        for (std::size_t x = 0; x < modules; ++x)
            drawn += file[54 + y * 8 * stride + x * 24] == '\0' ? "##" : "  ";
        drawn += '\n';
    }
    EXPECT_EQ(drawn, ascii);
}

// An independent decoder reads the payload back, byte for byte, from the file with a
// quiet zone added around it (the bitmap itself has none).
TEST_F(SymbolBitmapTest, ZbarReadsThePayloadBack)
{
    const std::string payloads[] = {
        "U/12AB#S/  SN01 #Other/a/b\n\r",
        "U/1f3e\xC4\xE3\xBA\xC3#S/lower case text#N/" + std::string(300, 'z') + "\n\r",
    };
    for (const std::string& payload : payloads) {
        ASSERT_EQ(WriteSymbolBitmap(payload.c_str()), 1);
        ASSERT_EQ(RunCommand("convert QR.bmp -bordercolor white -border 32 framed.png"), 0);
        std::string read;
        ASSERT_EQ(RunCommand("zbarimg --quiet --raw -Sbinary framed.png", &read), 0);
        // zbarimg ends some outputs with a line feed of its own.
        if (read.size() == payload.size() + 1 && read.back() == '\n')
            read.pop_back();
        EXPECT_EQ(read, payload);
    }
}
#endif

}  // namespace
