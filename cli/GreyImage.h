#pragma once
// A picture as zbar reads it: one byte of brightness a pixel (its "Y800" format), rows
// from the top. The picture read from a file sits inside a white border, the quiet
// zone a symbol whose modules touch the picture's edges (as QR.bmp's do) lacks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GreyImage {
    int width = 0;                      // pixels, the border included; > 0 once made
    int height = 0;                     // pixels, the border included; > 0 once made
    int border = 0;                     // pixels of white on each side of the picture itself
    std::vector<unsigned char> pixels;  // width x height bytes, 0 black to 255 white

    // Row y (0 the top) of the picture itself, inside the border.
    unsigned char* PictureRow(std::int64_t y)
    {
        return pixels.data() +
               static_cast<std::size_t>(y + border) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(border);
    }
};

// The most pixels zbar is handed, the border included. zbar's time and memory grow with
// them (it binarizes a copy of the picture, and tries up to one set of three corners in
// 512 pixels before it gives up). A 1,416-pixel QR.bmp is 3.9 million with its border,
// a 4K screenshot 14 million; a larger picture is refused before it is read.
constexpr std::uint64_t kMostScannedPixels = std::uint64_t(32) << 20;

// The border (pixels a side) for a picture of width x height: 4 modules of the largest
// symbol that fits it, which is square and so no wider than the shorter side (4 of a
// version-1 symbol's 21 modules are less than a fifth of it), and at least 8. A thin
// strip gets a thin border: a long side cannot hold a symbol the short side cannot.
std::int64_t QuietZonePixels(std::int64_t width, std::int64_t height);

// The pixels zbar scans for a picture of width x height (> 0): the picture with its
// border.
std::uint64_t ScannedPixels(std::int64_t width, std::int64_t height);

// False, with why set, for a picture of width x height with no pixels or one that with
// its border passes kMostScannedPixels.
bool CheckScannable(std::int64_t width, std::int64_t height, std::string& why);

// Makes image a white picture of width x height pixels inside its border, ready for the
// picture's rows (PictureRow). Returns false, with why set, where CheckScannable does,
// before anything is allocated. Raises std::bad_alloc.
bool MakeFramedImage(std::int64_t width, std::int64_t height, GreyImage& image, std::string& why);

// What a BMP's headers say of its pixels, once CheckBmpHeader has found them readable.
struct BmpLayout {
    std::uint32_t pixelOffset = 0;  // bytes from the file's start to the first stored row
    std::uint32_t infoSize = 0;     // bytes of the info header, at least 40
    std::int32_t width = 0;         // pixels, > 0
    std::int64_t height = 0;        // pixels, > 0, whichever way the rows are stored
    bool topDown = false;           // the first stored row is the top one
    std::uint32_t bits = 0;         // a pixel: 8, 24 or 32
    bool bitfields = false;         // 32 bits with colour masks after the info header
    std::uint64_t stride = 0;       // bytes a stored row, padded to 4
};

// Whether the BMP whose first headerBytes bytes are at bytes, in a file of fileSize
// bytes, is one ReadBmpGrey reads, judged from its headers alone: its signature, its
// info header, a size CheckScannable takes, 8, 24 or 32 bits, its colour masks within
// headerBytes, and a file long enough for all its pixels. So a picture refused costs
// the reading of its first bytes. False with why set as ReadBmpGrey sets it.
bool CheckBmpHeader(const unsigned char* bytes, std::size_t headerBytes, std::uint64_t fileSize,
                    BmpLayout& layout, std::string& why);

// Reads an uncompressed Windows BMP: 24 or 32 bits a pixel (BI_RGB, or BI_BITFIELDS with
// the usual masks), or 8 bits a pixel through its colour table; stored bottom-up
// (positive height) or top-down (negative). The picture comes out as the BMP rules
// show it, inside its border (MakeFramedImage): a QR.bmp, whose first stored row is the
// symbol's top row, mirrored top to bottom. Returns false with why set ("not a BMP
// file", ...) when it cannot. Raises std::bad_alloc.
bool ReadBmpGrey(const unsigned char* bytes, std::size_t size, GreyImage& image, std::string& why);
