#pragma once
// A QR symbol drawn on a terminal in UTF-8 half blocks, two module rows a text line, the
// right way up, with a quiet zone of 4 modules: byte for byte what libqrencode's tool
// draws with `-t UTF8` (invert: `-t UTF8i`), so either can stand for the other.
//
// Not inverted, a lit character cell is a light module: for light text on a dark
// background, where the unlit cells are the dark modules. Inverted, a lit cell is a dark
// module: for dark text on a light background.

#include <string>

constexpr int kTerminalQuietZoneModules = 4;

// modules: width x width bytes, row by row from the top-left module, bit 0 set for a
// dark module (libqrencode's QRcode data); width > 0. Each text line ends with LF.
// The quiet zone is 2 lines above the symbol and 2 below it; as width is odd, the last
// symbol row shares its line with a light half row.
std::string RenderTerminalSymbol(const unsigned char* modules, int width, bool invert);
