#include "SymbolBitmap.h"

#include "AtomicFile.h"
#include "Exceptions.h"
#include "LargeBuffer.h"

#include <qrencode.h>

#include <cstring>
#include <memory>

namespace {

constexpr int kPixelsPerModule = 8;
constexpr int kBytesPerPixel = 3;
constexpr std::uint32_t kHeadersSize = 14 + 40;
constexpr std::uint32_t kPixelsPerMetre = 3780;  // 96 dpi
// The most characters any symbol holds: version 40 at level H, all digits. The encoder
// learns that a longer payload does not fit only after spending time and memory on it
// far beyond its size (8 GB for 16 MB of digits), so such a payload stops here.
constexpr std::size_t kMostCharactersInASymbol = 3057;

struct QRcodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
using SymbolPtr = std::unique_ptr<QRcode, QRcodeDeleter>;

void Put16(unsigned char* at, std::uint32_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void Put32(unsigned char* at, std::uint32_t value)
{
    Put16(at, value);
    Put16(at + 2, value >> 16);
}

} // namespace

SymbolBitmapGeometry GeometryForModules(int modules)
{
    SymbolBitmapGeometry g;
    g.modules = modules;
    g.side = kPixelsPerModule * modules;
    // Three bytes a pixel, rounded up to four bytes a row: the side is a multiple of 8,
    // so the row is already a multiple of 4 and carries no padding.
    g.stride = (kBytesPerPixel * g.side + 3) / 4 * 4;
    g.pixelBytes = static_cast<std::uint32_t>(g.stride) * static_cast<std::uint32_t>(g.side);
    g.fileBytes = kHeadersSize + g.pixelBytes;
    return g;
}

void FillBitmapHeaders(const SymbolBitmapGeometry& g, unsigned char headers[54])
{
    std::memset(headers, 0, kHeadersSize);
    // BITMAPFILEHEADER
    headers[0] = 'B';
    headers[1] = 'M';
    Put32(headers + 2, g.fileBytes);
    Put32(headers + 10, kHeadersSize);
    // BITMAPINFOHEADER; the height is positive, so the first stored row (the symbol's
    // top row) shows at the bottom
    Put32(headers + 14, 40);
    Put32(headers + 18, static_cast<std::uint32_t>(g.side));
    Put32(headers + 22, static_cast<std::uint32_t>(g.side));
    Put16(headers + 26, 1);
    Put16(headers + 28, 24);
    Put32(headers + 30, 0);  // BI_RGB
    Put32(headers + 34, g.pixelBytes);
    Put32(headers + 38, kPixelsPerMetre);
    Put32(headers + 42, kPixelsPerMetre);
}

int WriteSymbolBitmap(const char* payload, SymbolInfo* info)
{
    if (!payload || std::memchr(payload, '\0', kMostCharactersInASymbol + 1) == nullptr)
        return 0;
    const SymbolPtr symbol(QRcode_encodeString(payload, 0, QR_ECLEVEL_H, QR_MODE_8, 1));
    if (!symbol)
        return 0;

    const SymbolBitmapGeometry g = GeometryForModules(symbol->width);
    const LargeBuffer pixels = AllocateLargeBuffer(g.pixelBytes);
    if (!pixels)
        return 0;
    std::memset(pixels.get(), 0xFF, g.pixelBytes);
    // Rows in file order are the symbol's rows from the top: one module row makes one
    // pixel row, copied to the seven below it.
    const std::size_t moduleBytes = static_cast<std::size_t>(kPixelsPerModule) * kBytesPerPixel;
    const auto stride = static_cast<std::size_t>(g.stride);
    const auto modulesASide = static_cast<std::size_t>(g.modules);
    for (std::size_t y = 0; y < modulesASide; ++y) {
        unsigned char* row = pixels.get() + y * kPixelsPerModule * stride;
        const unsigned char* modules = symbol->data + y * modulesASide;
        for (std::size_t x = 0; x < modulesASide; ++x)
            if (modules[x] & 1)
                std::memset(row + x * moduleBytes, 0x00, moduleBytes);
        for (std::size_t copy = 1; copy < kPixelsPerModule; ++copy)
            std::memcpy(row + copy * stride, row, stride);
    }
    unsigned char headers[kHeadersSize];
    FillBitmapHeaders(g, headers);

    try {
        CAtomicFile file("QR.bmp");
        file.Reserve(g.fileBytes);
        file.Write(headers, 14);
        file.Write(headers + 14, 40);
        file.Write(pixels.get(), g.pixelBytes);
        // Not forced to the disk: the picture is made anew on every run.
        file.Commit(false);
    } catch (const CException&) {
        // The caller's answer to any failure is the same: nothing to paint. Nothing is
        // shown, and the old QR.bmp stands as it was.
        return 0;
    }
    if (info)
        *info = SymbolInfo{symbol->version, g.modules, g.fileBytes};
    return 1;
}
