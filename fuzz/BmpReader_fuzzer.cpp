// The BMP reader of tarvik-label decode (ReadBmpGrey) on any file: it never reads
// outside the file, never allocates for a picture past what zbar is given, and when it
// takes a file, the picture it gives is the file's, pixel for pixel, as a plain reading
// of the format makes it, inside a white border of the size QuietZonePixels says.
//
// Input: the file's bytes.

#include "FuzzSupport.h"
#include "GreyImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::uint32_t Le(const std::uint8_t* at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

unsigned char Grey(unsigned blue, unsigned green, unsigned red)
{
    return static_cast<unsigned char>((77 * red + 150 * green + 29 * blue + 128) >> 8);
}

// The grey of pixel (x, y), y = 0 the top row as the picture shows, read the plain way
// from a file the reader took.
unsigned char ModelPixel(const std::uint8_t* file, std::int64_t x, std::int64_t y)
{
    const std::uint8_t* info = file + 14;
    const auto width = static_cast<std::int32_t>(Le(info + 4, 4));
    const auto rawHeight = static_cast<std::int32_t>(Le(info + 8, 4));
    const std::uint32_t bits = Le(info + 14, 2);
    const std::int64_t height = rawHeight < 0 ? -std::int64_t(rawHeight) : rawHeight;
    const std::uint64_t stride = (std::uint64_t(bits) * std::uint64_t(width) + 31) / 32 * 4;
    const std::int64_t stored = rawHeight < 0 ? y : height - 1 - y;
    const std::uint8_t* pixel =
        file + Le(file + 10, 4) + std::uint64_t(stored) * stride + std::uint64_t(x) * (bits / 8);
    if (bits == 8) {
        // An index past the colour table (biClrUsed entries, 256 when 0 or more) is black.
        std::uint32_t colours = Le(info + 32, 4);
        if (colours == 0 || colours > 256)
            colours = 256;
        if (pixel[0] >= colours)
            return 0;
        const std::uint8_t* entry = file + 14 + Le(info, 4) + 4 * std::size_t(pixel[0]);
        return Grey(entry[0], entry[1], entry[2]);
    }
    if (bits == 24)
        return Grey(pixel[0], pixel[1], pixel[2]);
    unsigned shift[3] = {0, 8, 16};  // blue, green, red
    if (Le(info + 16, 4) == 3)
        for (std::size_t colour = 0; colour < 3; ++colour)
            for (unsigned at = 0; at < 32; at += 8)
                if (Le(info + 40 + 4 * (2 - colour), 4) == 0xFFu << at)
                    shift[colour] = at;
    const std::uint32_t value = Le(pixel, 4);
    return Grey(value >> shift[0] & 0xFF, value >> shift[1] & 0xFF, value >> shift[2] & 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GreyImage image;
    std::string why;
    if (!ReadBmpGrey(data, size, image, why)) {
        fuzz::Check(!why.empty(), "a refusal says why");
        return 0;
    }
    const std::uint8_t* info = data + 14;
    const std::int64_t width = static_cast<std::int32_t>(Le(info + 4, 4));
    const auto rawHeight = static_cast<std::int32_t>(Le(info + 8, 4));
    const std::int64_t height = rawHeight < 0 ? -std::int64_t(rawHeight) : rawHeight;
    fuzz::Check(width > 0 && height > 0, "a picture taken has pixels");
    fuzz::Check(ScannedPixels(width, height) <= kMostScannedPixels, "within what zbar is given");
    fuzz::Check(image.border == QuietZonePixels(width, height), "the border's size");
    fuzz::Check(image.width == width + 2 * std::int64_t(image.border) &&
                    image.height == height + 2 * std::int64_t(image.border),
                "the framed picture's size");
    fuzz::Check(image.pixels.size() == std::size_t(image.width) * std::size_t(image.height),
                "one byte a pixel");
    for (std::int64_t y = 0; y < image.height; ++y)
        for (std::int64_t x = 0; x < image.width; ++x) {
            const std::int64_t px = x - image.border, py = y - image.border;
            const unsigned char got =
                image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
            const bool inside = px >= 0 && px < width && py >= 0 && py < height;
            const unsigned char expected = inside ? ModelPixel(data, px, py) : 0xFF;
            if (got != expected)
                fuzz::Fail("a pixel", std::string(1, static_cast<char>(expected)),
                           std::string(1, static_cast<char>(got)));
        }
    return 0;
}
