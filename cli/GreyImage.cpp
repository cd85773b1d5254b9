#include "GreyImage.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint32_t Get16(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0] | at[1] << 8);
}

std::uint32_t Get32(const unsigned char* at)
{
    return Get16(at) | Get16(at + 2) << 16;
}

// Brightness of a colour, with the weights of ITU-R BT.601 in 8-bit fixed point.
unsigned char Grey(unsigned blue, unsigned green, unsigned red)
{
    return static_cast<unsigned char>((77 * red + 150 * green + 29 * blue + 128) >> 8);
}

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// The bit position of each colour's byte (blue, green, red) from a 32-bit picture's
// masks (red, green, blue, 4 bytes each). False when a mask is not one whole byte.
bool ReadColourShifts(const unsigned char* masks, unsigned (&shift)[3])
{
    for (std::size_t colour = 0; colour < 3; ++colour) {
        const std::uint32_t mask = Get32(masks + 4 * (2 - colour));
        unsigned at = 0;
        while (at < 32 && mask != (std::uint32_t(0xFF) << at))
            at += 8;
        if (at >= 32)
            return false;
        shift[colour] = at;
    }
    return true;
}

// The grey of each entry of an 8-bit picture's colour table, which starts at byte table
// of the file's size bytes: up to 256 entries of blue, green, red, 0, before the pixels
// at pixelOffset. False when the table is cut off.
bool ReadPalette(const unsigned char* bytes, std::size_t size, std::size_t table,
                 std::uint32_t pixelOffset, unsigned char (&palette)[256])
{
    std::uint32_t colours = Get32(bytes + kFileHeaderBytes + 32);
    if (colours == 0 || colours > 256)
        colours = 256;
    if (table + 4 * std::size_t(colours) > size || table + 4 * std::size_t(colours) > pixelOffset)
        return false;
    for (std::uint32_t i = 0; i < colours; ++i) {
        const unsigned char* entry = bytes + table + 4 * std::size_t(i);
        palette[i] = Grey(entry[0], entry[1], entry[2]);
    }
    return true;
}

// The grey of each of a stored row's width pixels of 8 bits (through palette), 24 bits
// (blue, green, red) or 32 bits (each colour's byte at its shift), into grey.
void GreyRow(const unsigned char* row, std::int32_t width, std::uint32_t bits,
             const unsigned (&shift)[3], const unsigned char (&palette)[256], unsigned char* grey)
{
    const std::size_t bytesPerPixel = bits / 8;
    for (std::int32_t x = 0; x < width; ++x) {
        const unsigned char* pixel = row + static_cast<std::size_t>(x) * bytesPerPixel;
        if (bits == 8) {
            grey[x] = palette[pixel[0]];
        } else if (bits == 24) {
            grey[x] = Grey(pixel[0], pixel[1], pixel[2]);
        } else {
            const std::uint32_t value = Get32(pixel);
            grey[x] =
                Grey(value >> shift[0] & 0xFF, value >> shift[1] & 0xFF, value >> shift[2] & 0xFF);
        }
    }
}

}  // namespace

std::int64_t QuietZonePixels(std::int64_t width, std::int64_t height)
{
    return std::max<std::int64_t>(8, (std::min(width, height) + 4) / 5);
}

std::uint64_t ScannedPixels(std::int64_t width, std::int64_t height)
{
    const std::int64_t border = QuietZonePixels(width, height);
    return static_cast<std::uint64_t>(width + 2 * border) *
           static_cast<std::uint64_t>(height + 2 * border);
}

bool CheckScannable(std::int64_t width, std::int64_t height, std::string& why)
{
    if (width <= 0 || height <= 0) {
        why = "a picture with no pixels";
        return false;
    }
    // Sides past 2^31 are no picture's (BMP and PNG store 31 bits); up to it, with a
    // border of a fifth of the shorter, the product stays inside 64 bits.
    constexpr std::int64_t kLongestSide = std::int64_t(1) << 31;
    if (width > kLongestSide || height > kLongestSide ||
        ScannedPixels(width, height) > kMostScannedPixels) {
        why = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels is too large: with its white border it is more than the " +
              std::to_string(kMostScannedPixels) + " pixels zbar is given";
        return false;
    }
    return true;
}

bool MakeFramedImage(std::int64_t width, std::int64_t height, GreyImage& image, std::string& why)
{
    if (!CheckScannable(width, height, why))
        return false;
    // Each side is at most kMostScannedPixels here: int holds it.
    const std::int64_t border = QuietZonePixels(width, height);
    image.border = static_cast<int>(border);
    image.width = static_cast<int>(width + 2 * border);
    image.height = static_cast<int>(height + 2 * border);
    image.pixels.assign(static_cast<std::size_t>(ScannedPixels(width, height)), 0xFF);
    return true;
}

bool CheckBmpHeader(const unsigned char* bytes, std::size_t headerBytes, std::uint64_t fileSize,
                    BmpLayout& layout, std::string& why)
{
    if (headerBytes > fileSize)
        headerBytes = static_cast<std::size_t>(fileSize);
    if (headerBytes < kFileHeaderBytes + 40 || bytes[0] != 'B' || bytes[1] != 'M') {
        why = "not a BMP file";
        return false;
    }
    layout.pixelOffset = Get32(bytes + 10);
    const unsigned char* info = bytes + kFileHeaderBytes;
    layout.infoSize = Get32(info);
    if (layout.infoSize < 40 || layout.infoSize > fileSize - kFileHeaderBytes) {
        why = "a BMP info header of " + std::to_string(layout.infoSize) +
              " bytes is not read (40 and more are)";
        return false;
    }
    layout.width = static_cast<std::int32_t>(Get32(info + 4));
    const auto rawHeight = static_cast<std::int32_t>(Get32(info + 8));
    layout.bits = Get16(info + 14);
    const std::uint32_t compression = Get32(info + 16);
    layout.topDown = rawHeight < 0;
    layout.height = layout.topDown ? -static_cast<std::int64_t>(rawHeight) : rawHeight;
    if (layout.width <= 0 || layout.height <= 0) {
        why = "a BMP with no pixels";
        return false;
    }
    if (!CheckScannable(layout.width, layout.height, why))
        return false;  // before its pixels are looked for: the header alone says it
    const std::uint32_t bits = layout.bits;
    layout.bitfields = compression == kBiBitfields && bits == 32;
    if (!(bits == 8 || bits == 24 || bits == 32) || !(compression == kBiRgb || layout.bitfields)) {
        why = "a BMP of " + std::to_string(bits) + " bits a pixel, compression " +
              std::to_string(compression) + ", is not read (uncompressed 8, 24 and 32 bits are)";
        return false;
    }
    // The masks follow a 40-byte header, or are part of a longer one.
    if (layout.bitfields && kFileHeaderBytes + 40 + 12 > headerBytes) {
        why = "a BMP whose colour masks are cut off";
        return false;
    }
    layout.stride = (std::uint64_t(bits) * static_cast<std::uint64_t>(layout.width) + 31) / 32 * 4;
    const std::uint64_t pixelBytes = layout.stride * static_cast<std::uint64_t>(layout.height);
    if (layout.pixelOffset > fileSize || pixelBytes > fileSize - layout.pixelOffset) {
        why = "the BMP's pixels are cut off: " + std::to_string(pixelBytes) + " bytes from byte " +
              std::to_string(layout.pixelOffset) + " of a file of " + std::to_string(fileSize);
        return false;
    }
    return true;
}

bool ReadBmpGrey(const unsigned char* bytes, std::size_t size, GreyImage& image, std::string& why)
{
    BmpLayout layout;
    if (!CheckBmpHeader(bytes, size, size, layout, why))
        return false;
    const std::int32_t width = layout.width;
    const std::int64_t height = layout.height;
    const std::uint32_t bits = layout.bits;
    const std::uint32_t pixelOffset = layout.pixelOffset;
    const std::uint64_t stride = layout.stride;
    // The byte of each colour in a 32-bit pixel: blue, green, red from the low byte,
    // unless the masks say otherwise; only whole-byte masks are read.
    unsigned shift[3] = {0, 8, 16};
    if (layout.bitfields && !ReadColourShifts(bytes + kFileHeaderBytes + 40, shift)) {
        why = "a BMP whose colour masks are not whole bytes";
        return false;
    }
    unsigned char palette[256];
    std::memset(palette, 0, sizeof palette);
    if (bits == 8 &&
        !ReadPalette(bytes, size, kFileHeaderBytes + layout.infoSize, pixelOffset, palette)) {
        why = "a BMP whose colour table is cut off";
        return false;
    }

    if (!MakeFramedImage(width, height, image, why))
        return false;
    for (std::int64_t y = 0; y < height; ++y) {
        // A bottom-up BMP stores the picture's last row first.
        const std::int64_t stored = layout.topDown ? y : height - 1 - y;
        const unsigned char* row = bytes + pixelOffset + static_cast<std::size_t>(stored) * stride;
        GreyRow(row, width, bits, shift, palette, image.PictureRow(y));
    }
    return true;
}
