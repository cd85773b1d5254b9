#include "SymbolReader.h"

#include <zbar.h>

#include <memory>

namespace {

struct ScannerDeleter {
    void operator()(zbar::zbar_image_scanner_t* scanner) const { zbar::zbar_image_scanner_destroy(scanner); }
};
using ScannerPtr = std::unique_ptr<zbar::zbar_image_scanner_t, ScannerDeleter>;

// The image's symbols belong to it, and the image borrows its pixels from the caller:
// it is destroyed before the scanner and before the pixels.
struct ImageDeleter {
    void operator()(zbar::zbar_image_t* image) const { zbar::zbar_image_destroy(image); }
};
using ImagePtr = std::unique_ptr<zbar::zbar_image_t, ImageDeleter>;

} // namespace

bool ReadQrSymbols(const GreyImage& image, std::vector<std::string>& symbols, std::string& why)
{
    symbols.clear();
    const ScannerPtr scanner(zbar::zbar_image_scanner_create());
    const ImagePtr zimage(zbar::zbar_image_create());
    if (!scanner || !zimage) {
        why = "zbar cannot start (out of memory)";
        return false;
    }
    // QR symbols only, their bytes as they are.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);

    zbar::zbar_image_set_format(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(zimage.get(), static_cast<unsigned>(image.width), static_cast<unsigned>(image.height));
    // No cleanup handler: the pixels stay the caller's. zbar counts them in an unsigned
    // long, 32 bits on Windows: a picture the reader takes has far fewer than 2^32.
    zbar::zbar_image_set_data(zimage.get(), image.pixels.data(), static_cast<unsigned long>(image.pixels.size()),
                              nullptr);
    if (zbar::zbar_scan_image(scanner.get(), zimage.get()) < 0) {
        why = "zbar failed to scan the picture";
        return false;
    }
    for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(zimage.get()); symbol;
         symbol = zbar::zbar_symbol_next(symbol)) {
        if (zbar::zbar_symbol_get_type(symbol) == zbar::ZBAR_QRCODE)
            symbols.emplace_back(zbar::zbar_symbol_get_data(symbol), zbar::zbar_symbol_get_data_length(symbol));
    }
    return true;
}
