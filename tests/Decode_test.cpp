// tarvik-label decode: QR.bmp as the station writes it, read back with zbar's library,
// byte for byte. Runs under Wine too, where zbar is our own Windows build of it.
#include "DecodeCommand.h"
#include "GreyImage.h"
#include "Payload.h"
#include "PayloadFields.h"
#include "SymbolBitmap.h"
#include "TestSupport.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

class DecodeTest : public InTempFolder {
protected:
    // RunDecode's status; its standard output in out, its standard error in err.
    static int Decode(const char* path, bool fields, std::string& out, std::string& err)
    {
        int status = 0;
        {
            StreamToFile redirect(stderr, "err.txt", "wb");
            std::FILE* file = std::fopen("out.bin", "wb");
            status = RunDecode(path, fields, file);
            EXPECT_TRUE(file && std::fclose(file) == 0) << "out.bin is not written whole";
        }
        out = ReadFileBytes("out.bin");
        err = ReadFileBytes("err.txt");
        return status;
    }
};

TEST_F(DecodeTest, ReadsBackWhatTheStationWroteByteForByte)
{
    std::string longest;  // 8-bit text that takes a version-40 symbol
    for (int i = 0; longest.size() < 1266; ++i)
        longest += static_cast<char>("aZ/#\xB0\xA1 9"[i % 8]);
    longest += "\n\r";
    const struct {
        const char* what;
        std::string payload;
        int version;
    } cases[] = {
        {"the worked example", "U/12AB#S/  SN01 #Other/a/b\n\r", 4},
        {"version 1", "k/abc\n\r", 1},
        {"no reportable line", "\n\r", 1},
        {"GBK bytes", "U/1f3e#Name/\xD6\xD0\xCE\xC4\xC9\xE8\xB1\xB8#S/\xC4\xE3\xBA\xC3-01\n\r", 0},
        {"digits and upper case", "U/4C4C4544-0054-5210-8056-C4C04F565632#S/TRV2024A00001\n\r", 0},
        {"version 40", longest, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SymbolInfo info{};
        ASSERT_EQ(WriteSymbolBitmap(c.payload.c_str(), &info), 1);
        if (c.version) {
            EXPECT_EQ(info.version, c.version);
        }
        std::string out, err;
        EXPECT_EQ(Decode(nullptr, false, out, err), 0) << err;
        EXPECT_TRUE(out == c.payload) << "read back: " << out;
        EXPECT_EQ(err, "");
    }
}

// The demo station's Info.txt (CR LF lines, as its read script writes them), through
// the payload, the bitmap and back to its reportable lines.
TEST_F(DecodeTest, FieldsGiveBackTheReportableLines)
{
    WriteFileBytes(
        "Info.txt",
        "UUID=4C4C4544-0054-5210-8056-C4C04F565632\r\nSerialNumber=TRV2024A00001\r\n"
        "MACAddress=00-1A-2B-3C-4D-5E\r\nManufacturer=Tarvik Demo Works\r\nModel=TK-100\r\n"
        "Firmware=1.0.7\r\nNote= \r\nBoardRevision=C\r\nName=\xD6\xD0\xCE\xC4\r\n");
    RecordingOwner owner;
    std::int32_t length = 0;
    ASSERT_EQ(BuildPayload(&owner, nullptr, length), 1);
    std::string payload(static_cast<std::size_t>(length) + 1, '\0');
    ASSERT_EQ(BuildPayload(&owner, payload.data(), length), 1);
    ASSERT_EQ(WriteSymbolBitmap(payload.c_str()), 1);
    std::string out, err;
    ASSERT_EQ(Decode("QR.bmp", true, out, err), 0) << err;
    EXPECT_EQ(out, "UUID=4C4C4544-0054-5210-8056-C4C04F565632\nSerialNumber=TRV2024A00001\n"
                   "Manufacturer=Tarvik Demo Works\nModel=TK-100\nFirmware=1.0.7\nBoardRevision=C\n"
                   "Name=\xD6\xD0\xCE\xC4\n");
}

// What the payload made ambiguous stays as the payload has it; only whole keys U and S
// and the first "/" of an entry are taken back.
TEST(PayloadFields, UndoesOnlyWhatCanBeToldBack)
{
    const struct {
        std::string payload;
        std::string fields;
    } cases[] = {
        {"\n\r", ""},
        {"U/12AB#S/  SN01 #Other/a/b\n\r", "UUID=12AB\nSerialNumber=  SN01 \nOther=a/b\n"},
        {"/x\n\r", "=x\n"},  // an empty key
        {"DeviceU/U#SS/1\n\r",
         "DeviceU=U\nSS=1\n"},      // abbreviations in longer keys and in values stay
        {"k/a#b\n\r", "k=a\nb\n"},  // a "#" in a value split it for the builder too
        {"k/\xB0/\xA1#\n\r", "k=\xB0/\xA1\n\n"},
        {"no end", "no end\n"},  // not the builder's: taken as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(PayloadFields(c.payload.data(), c.payload.size()), c.fields) << c.payload;
}

// The same symbol stored in the other layouts a BMP may have.
TEST_F(DecodeTest, ReadsOtherBmpLayouts)
{
    const std::string payload = "U/0f6c1b2a#S/A1\n\r";
    ASSERT_EQ(WriteSymbolBitmap(payload.c_str()), 1);
    const std::string bmp = ReadFileBytes("QR.bmp");
    const std::size_t side = static_cast<unsigned char>(bmp[18]) |
                             static_cast<std::size_t>(static_cast<unsigned char>(bmp[19])) << 8;
    auto put32 = [](std::string& at, std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            at[offset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    };
    auto pixel = [&](std::size_t x, std::size_t storedRow) {
        return bmp[54 + storedRow * side * 3 + x * 3];
    };

    // Top-down: the rows reversed and the height negative; the same picture.
    std::string topDown = bmp;
    for (std::size_t row = 0; row < side; ++row)
        topDown.replace(54 + row * side * 3, side * 3, bmp, 54 + (side - 1 - row) * side * 3,
                        side * 3);
    put32(topDown, 22, static_cast<std::uint32_t>(-static_cast<std::int64_t>(side)));
    // 32 bits a pixel, blue green red and a byte left over.
    std::string wide = bmp.substr(0, 54);
    wide[28] = 32;
    for (std::size_t row = 0; row < side; ++row)
        for (std::size_t x = 0; x < side; ++x)
            wide += std::string(3, pixel(x, row)) + '\x7F';
    put32(wide, 2, static_cast<std::uint32_t>(wide.size()));
    // 8 bits a pixel through a table of two colours: 0 white, 1 black.
    std::string paletted = bmp.substr(0, 54);
    paletted[28] = 8;
    put32(paletted, 10, 54 + 8);
    put32(paletted, 46, 2);
    paletted += std::string("\xFF\xFF\xFF\0\0\0\0\0", 8);
    for (std::size_t row = 0; row < side; ++row)
        for (std::size_t x = 0; x < side; ++x)
            paletted += pixel(x, row) == '\0' ? '\1' : '\0';  // side is a multiple of 4: no padding

    for (const std::string* picture : {&topDown, &wide, &paletted}) {
        WriteFileBytes("other.bmp", *picture);
        std::string out, err;
        EXPECT_EQ(Decode("other.bmp", false, out, err), 0) << err;
        EXPECT_EQ(out, payload);
    }
}

std::string LittleEndian(std::uint32_t v, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(v >> (8 * i));
    return out;
}

// A small uncompressed BMP: rows as stored, each a string of greys (8 bits: an index into
// a table where entry i is grey i; 24 and 32 bits: blue = green = red), each row padded
// to 4 bytes with 0xEE, which is none of the greys used.
std::string SmallBmp(std::int32_t width, std::int32_t height, unsigned bits,
                     const std::vector<std::string>& storedRows)
{
    std::string table;
    if (bits == 8)
        for (unsigned i = 0; i < 256; ++i)
            table += std::string(3, static_cast<char>(i)) + '\0';
    std::string pixels;
    for (const std::string& row : storedRows) {
        std::string stored;
        for (char grey : row)
            stored += bits == 8 ? std::string(1, grey) : std::string(bits / 8, grey);
        stored.resize((stored.size() + 3) / 4 * 4, '\xEE');
        pixels += stored;
    }
    const auto offset = static_cast<std::uint32_t>(54 + table.size());
    return "BM" + LittleEndian(offset + static_cast<std::uint32_t>(pixels.size()), 4) +
           LittleEndian(0, 4) + LittleEndian(offset, 4) + LittleEndian(40, 4) +
           LittleEndian(static_cast<std::uint32_t>(width), 4) +
           LittleEndian(static_cast<std::uint32_t>(height), 4) + LittleEndian(1, 2) +
           LittleEndian(bits, 2) + LittleEndian(0, 4) +
           LittleEndian(static_cast<std::uint32_t>(pixels.size()), 4) + std::string(16, '\0') +
           table + pixels;
}

// Each row comes from where the BMP rules put it: a positive height stores the bottom
// row first, a negative one the top row; every stored row is padded to 4 bytes, and the
// padding is no pixel. The picture sits in a white border.
TEST(BmpReader, TakesEachRowFromItsPlace)
{
    const struct {
        const char* what;
        std::int32_t width;
        std::int32_t height;
        unsigned bits;
        std::vector<std::string> stored;
        std::vector<std::string> shown;  // from the top
    } cases[] = {
        {"24 bits, bottom-up, 3 bytes of padding",
         3,
         3,
         24,
         {"\x10\x11\x12", "\x84\x85\x86", "\xF0\xF1\xF2"},
         {"\xF0\xF1\xF2", "\x84\x85\x86", "\x10\x11\x12"}},
        {"24 bits, top-down",
         3,
         -3,
         24,
         {"\x10\x11\x12", "\x84\x85\x86", "\xF0\xF1\xF2"},
         {"\x10\x11\x12", "\x84\x85\x86", "\xF0\xF1\xF2"}},
        {"24 bits, one pixel a row, 1 byte of padding",
         1,
         2,
         24,
         {"\x10", "\x1F"},
         {"\x1F", "\x10"}},
        {"8 bits, bottom-up, 1 byte of padding",
         3,
         2,
         8,
         {"\x01\x02\x03", "\x04\x05\x06"},
         {"\x04\x05\x06", "\x01\x02\x03"}},
        {"8 bits, top-down, 3 bytes of padding",
         5,
         -2,
         8,
         {"\x01\x02\x03\x04\x05", "\x06\x07\x08\x09\x0A"},
         {"\x01\x02\x03\x04\x05", "\x06\x07\x08\x09\x0A"}},
        {"32 bits, bottom-up", 2, 2, 32, {"\x10\x11", "\x81\x82"}, {"\x81\x82", "\x10\x11"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bmp = SmallBmp(c.width, c.height, c.bits, c.stored);
        GreyImage image;
        std::string why;
        ASSERT_TRUE(
            ReadBmpGrey(reinterpret_cast<const unsigned char*>(bmp.data()), bmp.size(), image, why))
            << why;
        ASSERT_EQ(image.width, c.width + 2 * image.border);
        ASSERT_EQ(image.height, static_cast<int>(c.shown.size()) + 2 * image.border);
        for (std::size_t y = 0; y < c.shown.size(); ++y) {
            const unsigned char* row = image.PictureRow(static_cast<std::int64_t>(y));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(row), c.shown[y].size()),
                      c.shown[y])
                << "row " << y;
            EXPECT_EQ(row[-1], 0xFF) << "row " << y << ": the border's left";
            EXPECT_EQ(row[c.width], 0xFF) << "row " << y << ": the border's right";
        }
    }
}

std::string BigEndian32(std::uint32_t v)
{
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A PNG chunk: its length, type, data and CRC.
std::string PngChunk(const std::string& type, const std::string& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : type + data) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return BigEndian32(static_cast<std::uint32_t>(data.size())) + type + data + BigEndian32(~crc);
}

// The signature and header of a PNG of width x height pixels of 8-bit red, green, blue
// and alpha, not interlaced.
std::string PngStart(std::uint32_t width, std::uint32_t height)
{
    return std::string("\x89PNG\r\n\x1A\n", 8) +
           PngChunk("IHDR", BigEndian32(width) + BigEndian32(height) +
                                std::string("\x08\x06\x00\x00\x00", 5));
}

// A PNG of width x height pixels given by rgba. Its pixels go in stored deflate
// blocks, so that the test needs no zlib of its own.
std::string Png(int width, int height,
                const std::function<std::array<unsigned char, 4>(int, int)>& rgba)
{
    std::string raw;  // each row: filter type 0, then the pixels
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        for (int x = 0; x < width; ++x)
            for (unsigned char c : rgba(x, y))
                raw += static_cast<char>(c);
    }
    std::string zlib = "\x78\x01";
    std::uint32_t a = 1, b = 0;
    for (char c : raw) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    for (std::size_t at = 0; at < raw.size(); at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        zlib += static_cast<char>(at + n == raw.size() ? 1 : 0);
        zlib += std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(~n),
                            static_cast<char>(~n >> 8)};
        zlib += raw.substr(at, n);
    }
    zlib += BigEndian32(b << 16 | a);
    return PngStart(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)) +
           PngChunk("IDAT", zlib) + PngChunk("IEND", "");
}

// A screenshot's format: the symbol as PNG, alone, with its light modules transparent,
// and in a window of a screen. Under Wine through Windows' imaging component.
TEST_F(DecodeTest, ReadsPng)
{
    const std::string payload = "U/0f6c1b2a#S/A1#Name/\xD6\xD0\n\r";
    ASSERT_EQ(WriteSymbolBitmap(payload.c_str()), 1);
    const std::string bmp = ReadFileBytes("QR.bmp");
    const int side = static_cast<unsigned char>(bmp[18]) | static_cast<unsigned char>(bmp[19]) << 8;
    auto dark = [&](int x, int y) {
        return bmp[54 + static_cast<std::size_t>(y * side + x) * 3] == '\0';
    };
    using Pixel = std::array<unsigned char, 4>;
    const struct {
        const char* what;
        int width;
        int height;
        std::function<Pixel(int, int)> pixel;
    } cases[] = {
        {"the symbol", side, side,
         [&](int x, int y) {
             return dark(x, y) ? Pixel{0, 0, 0, 255} : Pixel{255, 255, 255, 255};
         }},
        {"light modules transparent", side, side,
         [&](int x, int y) {
             return dark(x, y) ? Pixel{0, 0, 0, 255} : Pixel{0, 0, 0, 0};
         }},
        {"on a screen of 800 x 600", 800, 600,
         [&](int x, int y) {
             const int sx = x - 300, sy = y - 200;
             if (sx >= 0 && sx < side && sy >= 0 && sy < side)
                 return dark(sx, sy) ? Pixel{0, 0, 0, 255} : Pixel{255, 255, 255, 255};
             if (sx >= -24 && sx < side + 24 && sy >= -24 && sy < side + 24)
                 return Pixel{255, 255, 255, 255};  // the window's white around it
             return Pixel{58, 110, 165, 255};       // the desktop
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes("shot.png", Png(c.width, c.height, c.pixel));
        std::string out, err;
        EXPECT_EQ(Decode("shot.png", false, out, err), 0) << err;
        EXPECT_TRUE(out == payload) << out;
    }
    // Cut off in its pixels: refused, saying so.
    WriteFileBytes("cut.png", Png(side, side, cases[0].pixel).substr(0, 2000));
    std::string out, err;
    EXPECT_EQ(Decode("cut.png", false, out, err), 1);
    EXPECT_EQ(err.rfind("tarvik-label: cut.png: a damaged PNG file: ", 0), 0u) << err;
    // Its header claims a picture too large: refused before its pixels are decoded.
    WriteFileBytes("large.png",
                   PngStart(6000, 6000) +
                       PngChunk("IDAT", std::string("\x78\x01\x01\0\0\xFF\xFF\0\0\0\x01", 11)) +
                       PngChunk("IEND", ""));
    EXPECT_EQ(Decode("large.png", false, out, err), 1);
    EXPECT_EQ(err.rfind("tarvik-label: large.png: a picture of 6000 x 6000 pixels is too large", 0),
              0u)
        << err;
}

TEST_F(DecodeTest, FailuresSayWhatAndWhy)
{
    // A picture with no symbol: a white QR.bmp of version 1's size.
    const SymbolBitmapGeometry g = GeometryForModules(21);
    unsigned char headers[54];
    FillBitmapHeaders(g, headers);
    WriteFileBytes("QR.bmp", std::string(reinterpret_cast<const char*>(headers), 54) +
                                 std::string(g.pixelBytes, '\xFF'));
    WriteFileBytes("text.bmp", "UUID=1\r\n");
    WriteFileBytes("short.bmp", std::string(reinterpret_cast<const char*>(headers), 54) +
                                    std::string(1000, '\xFF'));
    // An info header that claims more bytes than the file holds.
    std::string longHeader =
        std::string(reinterpret_cast<const char*>(headers), 54) + std::string(g.pixelBytes, '\xFF');
    longHeader.replace(14, 4, LittleEndian(static_cast<std::uint32_t>(longHeader.size()) - 13, 4));
    WriteFileBytes("long-header.bmp", longHeader);
    const struct {
        const char* path;
        const char* message;
    } cases[] = {
        {nullptr, "tarvik-label: QR.bmp: no QR symbol found in the picture\n"},
        {"text.bmp", "tarvik-label: text.bmp: neither a BMP nor a PNG file\n"},
        {"short.bmp",
         "tarvik-label: short.bmp: the BMP's pixels are cut off: 84672 bytes from byte 54 of a "
         "file of 1054\n"},
        {"long-header.bmp", "tarvik-label: long-header.bmp: a BMP info header of 84713 bytes is "
                            "not read (40 and more are)\n"},
        {"missing.bmp", "tarvik-label: cannot read missing.bmp: the file was not found"},
    };
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(Decode(c.path, false, out, err), 1);
        EXPECT_EQ(err.substr(0, std::string(c.message).size()), c.message);
        EXPECT_EQ(out, "");
    }
}

}  // namespace
