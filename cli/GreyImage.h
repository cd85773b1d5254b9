#pragma once
// A picture as zbar reads it: one byte of brightness a pixel (its "Y800" format), rows
// from the top. Made from a BMP file's bytes, with a white border added around it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GreyImage {
    int width = 0;                      // pixels, > 0 once made
    int height = 0;                     // pixels, > 0 once made
    std::vector<unsigned char> pixels;  // width x height bytes, 0 black to 255 white
};

// The most pixels a picture may have (width x height): a 1,416-pixel QR.bmp has two
// million; a picture with more is refused rather than held in memory.
constexpr std::uint64_t kMostGreyPixels = std::uint64_t(64) << 20;

// Reads an uncompressed Windows BMP: 24 or 32 bits a pixel (BI_RGB, or BI_BITFIELDS with
// the usual masks), or 8 bits a pixel through its colour table; stored bottom-up
// (positive height) or top-down (negative). The picture comes out as the BMP rules
// show it: a QR.bmp, whose first stored row is the symbol's top row, mirrored top to
// bottom. Returns false with why set ("not a BMP file", ...) when it cannot.
bool ReadBmpGrey(const unsigned char* bytes, std::size_t size, GreyImage& image, std::string& why);

// The picture with a white border of border pixels on each side: a quiet zone for a
// symbol whose modules touch the picture's edges, as QR.bmp's do.
GreyImage WithWhiteBorder(const GreyImage& image, int border);
