#include "QrSymbol.h"

#include <cstring>

SymbolPtr EncodeSymbol(const char* payload)
{
    if (!payload || std::memchr(payload, '\0', kMostCharactersInASymbol + 1) == nullptr)
        return nullptr;
    return SymbolPtr(QRcode_encodeString(payload, 0, QR_ECLEVEL_H, QR_MODE_8, 1));
}
