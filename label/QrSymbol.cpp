#include "QrSymbol.h"

#include <cstring>

namespace {

// The most characters any symbol holds: version 40 at level H, all digits. The encoder
// learns that a longer payload does not fit only after spending time and memory on it
// far beyond its size (8 GB for 16 MB of digits), so such a payload stops here.
constexpr std::size_t kMostCharactersInASymbol = 3057;

} // namespace

SymbolPtr EncodeSymbol(const char* payload)
{
    if (!payload || std::memchr(payload, '\0', kMostCharactersInASymbol + 1) == nullptr)
        return nullptr;
    return SymbolPtr(QRcode_encodeString(payload, 0, QR_ECLEVEL_H, QR_MODE_8, 1));
}
