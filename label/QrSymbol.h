#pragma once
// The payload as a QR symbol, encoded the one way the station encodes it: libqrencode,
// version chosen by the encoder, level H, 8-bit hint, case-sensitive.

#include <qrencode.h>

#include <cstddef>
#include <memory>

struct QRcodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
// Owns a QRcode from the encoder's return to QRcode_free. width is modules a side (21
// to 177); data holds width x width bytes, row by row from the top-left module, bit 0
// set for a dark module.
using SymbolPtr = std::unique_ptr<QRcode, QRcodeDeleter>;

// The most bytes of 8-bit data a symbol holds: version 40 at level H.
constexpr std::size_t kMostBytesInASymbol = 1273;

// The most characters any symbol holds: version 40 at level H, all digits. The encoder
// learns that a longer payload does not fit only after spending time and memory on it
// far beyond its size (8 GB for 16 MB of digits), so such a payload stops before it.
constexpr std::size_t kMostCharactersInASymbol = 3057;

// Encodes payload (NUL-terminated, caller's). Null when it is null, empty or does not
// fit a version-40 symbol at level H, or memory runs out.
SymbolPtr EncodeSymbol(const char* payload);
