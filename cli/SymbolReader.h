#pragma once
// Reads QR symbols in a picture with zbar's library, in its binary mode: a symbol's
// bytes come out exactly as they were encoded, with no guess at their character set
// and no conversion.

#include "GreyImage.h"

#include <string>
#include <vector>

// The data of every QR symbol zbar finds in image, in the order it reports them; empty
// when it finds none. zbar finds a symbol mirrored too, and wants a quiet zone around
// it (GreyImage.h puts a white border around the picture). Returns false, with why set,
// only when zbar fails to scan.
bool ReadQrSymbols(const GreyImage& image, std::vector<std::string>& symbols, std::string& why);
