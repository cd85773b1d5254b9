// tarvik-label decode on pictures made to wear it out: long thin strips, a picture too
// large to scan, a picture full of finder patterns. The tool runs in a child whose
// address space is limited, so that a run that wants gigabytes fails rather than
// swaps, and under timeout, so that one that would scan for minutes is ended (the
// limits are generous: they catch an unbounded run, they do not time a bounded one).
#include "GreyImage.h"
#include "SymbolBitmap.h"
#include "TestSupport.h"

#include <cstdint>
#include <functional>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#ifndef _WIN32
namespace {

// A picture as an 8-bit BMP through a grey colour table, stored top-down: grey(x, y)
// for each pixel, y = 0 the top row.
std::string GreyBmp(int width, int height, const std::function<unsigned char(int, int)>& grey)
{
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    const std::size_t pixelBytes = stride * static_cast<std::size_t>(height);
    std::string bmp(54 + 1024, '\0');
    auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, static_cast<std::uint32_t>(bmp.size() + pixelBytes), 4);
    put(10, static_cast<std::uint32_t>(bmp.size()), 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(-height), 4);
    put(26, 1, 2);
    put(28, 8, 2);
    put(34, static_cast<std::uint32_t>(pixelBytes), 4);
    put(46, 256, 4);
    for (std::uint32_t i = 0; i < 256; ++i)
        put(54 + 4 * i, i * 0x010101u, 4);
    bmp.reserve(bmp.size() + pixelBytes);
    for (int y = 0; y < height; ++y) {
        std::string row(stride, '\0');
        for (int x = 0; x < width; ++x)
            row[static_cast<std::size_t>(x)] = static_cast<char>(grey(x, y));
        bmp += row;
    }
    return bmp;
}

class DecodeLimitsTest : public InTempFolder {
protected:
    // decode of file by the tool, in at most 384 MiB of address space and two minutes;
    // its standard output in out, its standard error in err.txt.
    int DecodeBounded(const std::string& file, std::string* out)
    {
        return RunCommand("prlimit --as=" + std::to_string(384u << 20) + " timeout 120 " +
                              ShellQuote(ProgramPath("tarvik-label")) + " -C " +
                              ShellQuote(Folder()) + " decode " + file + " 2>err.txt",
                          out);
    }
    void SetUp() override
    {
        InTempFolder::SetUp();
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
#endif
    }
};

// The white border comes from the shorter side: a strip of 100,000 x 1 pixels (which
// took gigabytes and minutes when the border came from the longer side) is scanned at
// once, and a symbol at the end of a long strip is found.
TEST_F(DecodeLimitsTest, StripsAreScannedWithABorderOfTheirWidth)
{
    const std::string payload = "k/abc\n\r";
    ASSERT_EQ(WriteSymbolBitmap(payload.c_str()), 1);
    const std::string symbol = ReadFileBytes("QR.bmp");  // 168 x 168, 24 bits
    auto symbolOrWhite = [&](int x, int y) -> unsigned char {
        if (x >= 168 || y >= 168)
            return 0xFF;
        return static_cast<unsigned char>(
            symbol[54 + static_cast<std::size_t>(y) * 504 + static_cast<std::size_t>(x) * 3]);
    };
    const struct {
        const char* what;
        int width;
        int height;
        bool withSymbol;
    } cases[] = {
        {"100,000 x 1, white", 100000, 1, false},
        {"1 x 100,000, white", 1, 100000, false},
        {"the symbol at the left end of 20,000 x 168", 20000, 168, true},
        {"the symbol at the top of 168 x 20,000", 168, 20000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes("strip.bmp", GreyBmp(c.width, c.height, [&](int x, int y) -> unsigned char {
                           return c.withSymbol ? symbolOrWhite(x, y) : 0xFF;
                       }));
        std::string out;
        const int status = DecodeBounded("strip.bmp", &out);
        const std::string err = ReadFileBytes("err.txt");
        if (c.withSymbol) {
            EXPECT_EQ(status, 0) << err;
            EXPECT_EQ(out, payload);
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(err, "tarvik-label: strip.bmp: no QR symbol found in the picture\n");
        }
    }
}

// A picture that with its border passes what zbar is given is refused from its header.
TEST_F(DecodeLimitsTest, PictureTooLargeIsRefusedFromItsHeader)
{
    struct Case {
        int width;
        int height;
    };
    for (const Case& c : {Case{6000, 6000}, Case{2, 2000000}, Case{0x7FFFFFFF, 1}}) {
        std::string header = GreyBmp(1, 1, [](int, int) -> unsigned char { return 0xFF; });
        for (int i = 0; i < 4; ++i) {
            header[18 + static_cast<std::size_t>(i)] = static_cast<char>(c.width >> (8 * i));
            header[22 + static_cast<std::size_t>(i)] = static_cast<char>(c.height >> (8 * i));
        }
        WriteFileBytes("large.bmp", header);
        EXPECT_EQ(DecodeBounded("large.bmp", nullptr), 1);
        const std::string err = ReadFileBytes("err.txt");
        EXPECT_EQ(err.rfind("tarvik-label: large.bmp: a picture of " + std::to_string(c.width) +
                                " x " + std::to_string(c.height) + " pixels is too large",
                            0),
                  0u)
            << err;
    }
}

// A large file whose headers refuse it is refused from its first bytes: its pixels are
// never read. Files of 120 MiB or 60 MiB (sparse: the pixels are a hole) that claim too
// large a picture, 16 bits a pixel, or more pixels than the file holds (64,000,000
// bytes); the run's peak memory stays a small fraction of the file, where reading the
// file whole took all of it.
TEST_F(DecodeLimitsTest, RefusedPictureIsNotReadPastItsHeaders)
{
    const struct {
        const char* what;
        std::uint32_t width;
        std::uint32_t height;
        std::uint16_t bits;
        std::uint64_t fileBytes;
        const char* refusal;  // the start of the message after the file's name
    } cases[] = {
        {"too large", 8000, 8000, 8, std::uint64_t(120) << 20,
         "a picture of 8000 x 8000 pixels is too large"},
        {"16 bits a pixel", 4000, 4000, 16, std::uint64_t(120) << 20, "a BMP of 16 bits a pixel"},
        {"more pixels than the file holds", 4000, 4000, 32, std::uint64_t(60) << 20,
         "the BMP's pixels are cut off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string header = GreyBmp(1, 1, [](int, int) -> unsigned char { return 0xFF; });
        for (std::size_t i = 0; i < 4; ++i) {
            header[18 + i] = static_cast<char>(c.width >> (8 * i));
            header[22 + i] = static_cast<char>(c.height >> (8 * i));
        }
        header[28] = static_cast<char>(c.bits);
        header[29] = static_cast<char>(c.bits >> 8);
        WriteFileBytes("large.bmp", header);
        ASSERT_EQ(::truncate("large.bmp", static_cast<off_t>(c.fileBytes)), 0);
        int status = -1;
        const long peak = PeakKilobytesOf(ShellQuote(ProgramPath("tarvik-label")) + " -C " +
                                              ShellQuote(Folder()) + " decode large.bmp 2>" +
                                              ShellQuote(Folder() + "/err.txt"),
                                          status);
        EXPECT_EQ(status, 1);
        const std::string err = ReadFileBytes("err.txt");
        EXPECT_EQ(err.rfind(std::string("tarvik-label: large.bmp: ") + c.refusal, 0), 0u) << err;
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, 24 * 1024)
            << "kilobytes at the peak, for a file of " << (c.fileBytes >> 20) << " MiB";
    }
}

// 65,536 finder patterns, each 7 pixels a side: zbar tries sets of three of them for
// many seconds (about twenty here), and is stopped after its share of processor time.
TEST_F(DecodeLimitsTest, PictureFullOfFinderPatternsIsGivenUp)
{
    static const char* const kFinder[7] = {"1111111", "1000001", "1011101", "1011101",
                                           "1011101", "1000001", "1111111"};
    WriteFileBytes("finders.bmp", GreyBmp(2048, 2048, [](int x, int y) -> unsigned char {
                       const int u = x % 8, v = y % 8;
                       return u < 7 && v < 7 && kFinder[v][u] == '1' ? 0 : 0xFF;
                   }));
    EXPECT_EQ(DecodeBounded("finders.bmp", nullptr), 1);
    EXPECT_EQ(ReadFileBytes("err.txt"),
              "tarvik-label: finders.bmp: zbar gave up after 2 s of processor time: the picture "
              "holds too many shapes like a QR symbol's corners\n");
}

}  // namespace
#endif

// The border and the pixels scanned, as arithmetic.
TEST(QuietZone, ComesFromTheShorterSide)
{
    const struct {
        std::int64_t width;
        std::int64_t height;
        std::int64_t border;
        std::uint64_t scanned;
    } cases[] = {
        {168, 168, 34, 236ull * 236},       // QR.bmp of version 1
        {1416, 1416, 284, 1984ull * 1984},  // of version 40
        {100000, 1, 8, 100016ull * 17},     // a strip: the least border
        {1, 100000, 8, 17ull * 100016},     //
        {3840, 2160, 432, 4704ull * 3024},  // a 4K screenshot
        {20, 20, 8, 36ull * 36},            // small: the least border
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuietZonePixels(c.width, c.height), c.border) << c.width << " x " << c.height;
        EXPECT_EQ(ScannedPixels(c.width, c.height), c.scanned) << c.width << " x " << c.height;
    }
    std::string why;
    EXPECT_TRUE(CheckScannable(4096, 4096, why))
        << why;  // 5,736 a side with its border; 4,200 has 5,880
    EXPECT_FALSE(CheckScannable(4200, 4200, why));
    EXPECT_FALSE(CheckScannable(std::int64_t(1) << 32, 1, why));
    EXPECT_FALSE(CheckScannable(0, 5, why));
}
