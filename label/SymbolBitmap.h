#pragma once
// QR.bmp: the payload as a level-H QR symbol, an uncompressed 24-bit bitmap of 8 x 8
// pixels a module, black on white, no quiet zone, top module row stored first with a
// positive height (so viewers show it mirrored top to bottom).

#include <cstddef>
#include <cstdint>

// Sizes of the bitmap of a symbol `modules` a side.
struct SymbolBitmapGeometry {
    int modules;            // modules a side, 21 to 177
    int side;               // pixels a side: 8 x modules, 168 to 1,416
    int stride;             // bytes a pixel row: 24 x modules, never padded
    std::uint32_t pixelBytes;  // stride x side
    std::uint32_t fileBytes;   // 54 + pixelBytes
};

SymbolBitmapGeometry GeometryForModules(int modules);

// The 14-byte file header and 40-byte info header, little-endian.
void FillBitmapHeaders(const SymbolBitmapGeometry& geometry, unsigned char headers[54]);

// What the last successful write made, for the command-line tool's report.
struct SymbolInfo {
    int version;            // 1 to 40
    int modules;            // modules a side
    std::uint32_t fileBytes;
};

// Encodes payload (NUL-terminated, caller's) with libqrencode and replaces "QR.bmp" in
// the current folder. Returns 1 when the whole file is in place, else 0 with any
// earlier QR.bmp untouched and no temporary file left. info, if given, is filled on
// success. Throws nothing, shows nothing.
int WriteSymbolBitmap(const char* payload, SymbolInfo* info = nullptr);
