#include "SymbolReader.h"

#include <zbar.h>

#include <memory>

#ifndef _WIN32
#include "SharedLibrary.h"
#endif

namespace {

// The zbar functions used here. On Windows zbar is linked statically. On Linux Debian's
// libzbar is loaded when a picture is first read, not at start-up: it brings in X11,
// D-Bus, libv4l and libjpeg with some twenty libraries in all, which would double the
// start-up work of every other command (show, payload) for nothing.
struct ZbarFunctions {
    decltype(&zbar::zbar_image_scanner_create) scannerCreate;
    decltype(&zbar::zbar_image_scanner_destroy) scannerDestroy;
    decltype(&zbar::zbar_image_scanner_set_config) scannerSetConfig;
    decltype(&zbar::zbar_image_create) imageCreate;
    decltype(&zbar::zbar_image_destroy) imageDestroy;
    decltype(&zbar::zbar_image_set_format) imageSetFormat;
    decltype(&zbar::zbar_image_set_size) imageSetSize;
    decltype(&zbar::zbar_image_set_data) imageSetData;
    decltype(&zbar::zbar_scan_image) scanImage;
    decltype(&zbar::zbar_image_first_symbol) imageFirstSymbol;
    decltype(&zbar::zbar_symbol_next) symbolNext;
    decltype(&zbar::zbar_symbol_get_type) symbolGetType;
    decltype(&zbar::zbar_symbol_get_data) symbolGetData;
    decltype(&zbar::zbar_symbol_get_data_length) symbolGetDataLength;
};

#ifdef _WIN32
const ZbarFunctions* Zbar(std::string&)
{
    static const ZbarFunctions functions = {
        zbar::zbar_image_scanner_create,
        zbar::zbar_image_scanner_destroy,
        zbar::zbar_image_scanner_set_config,
        zbar::zbar_image_create,
        zbar::zbar_image_destroy,
        zbar::zbar_image_set_format,
        zbar::zbar_image_set_size,
        zbar::zbar_image_set_data,
        zbar::zbar_scan_image,
        zbar::zbar_image_first_symbol,
        zbar::zbar_symbol_next,
        zbar::zbar_symbol_get_type,
        zbar::zbar_symbol_get_data,
        zbar::zbar_symbol_get_data_length,
    };
    return &functions;
}
#else
// Debian's runtime package libzbar0 provides it.
constexpr char kZbarLibrary[] = "libzbar.so.0";

// Loaded once and kept to the process's end: a decoded symbol's data lives in zbar's
// memory until the image is destroyed, and nothing is gained by unloading.
struct LoadedZbar {
    LoadedZbar()
    {
        void* library = OpenSharedLibrary(kZbarLibrary, "zbar's library", "libzbar0", why);
        if (!library)
            return;
        ZbarFunctions& f = functions;
        loaded = FindSymbol(library, "zbar_image_scanner_create", f.scannerCreate) &&
                 FindSymbol(library, "zbar_image_scanner_destroy", f.scannerDestroy) &&
                 FindSymbol(library, "zbar_image_scanner_set_config", f.scannerSetConfig) &&
                 FindSymbol(library, "zbar_image_create", f.imageCreate) &&
                 FindSymbol(library, "zbar_image_destroy", f.imageDestroy) &&
                 FindSymbol(library, "zbar_image_set_format", f.imageSetFormat) &&
                 FindSymbol(library, "zbar_image_set_size", f.imageSetSize) &&
                 FindSymbol(library, "zbar_image_set_data", f.imageSetData) &&
                 FindSymbol(library, "zbar_scan_image", f.scanImage) &&
                 FindSymbol(library, "zbar_image_first_symbol", f.imageFirstSymbol) &&
                 FindSymbol(library, "zbar_symbol_next", f.symbolNext) &&
                 FindSymbol(library, "zbar_symbol_get_type", f.symbolGetType) &&
                 FindSymbol(library, "zbar_symbol_get_data", f.symbolGetData) &&
                 FindSymbol(library, "zbar_symbol_get_data_length", f.symbolGetDataLength);
        if (!loaded)
            why = std::string(kZbarLibrary) + " lacks a function this program uses";
    }
    ZbarFunctions functions{};
    bool loaded = false;
    std::string why;  // when not loaded
};

const ZbarFunctions* Zbar(std::string& why)
{
    static const LoadedZbar zbar;
    if (!zbar.loaded) {
        why = zbar.why;
        return nullptr;
    }
    return &zbar.functions;
}
#endif

}  // namespace

bool ReadQrSymbols(const GreyImage& image, std::vector<std::string>& symbols, std::string& why)
{
    symbols.clear();
    const ZbarFunctions* const z = Zbar(why);
    if (!z)
        return false;

    struct ScannerDeleter {
        const ZbarFunctions* z;
        void operator()(zbar::zbar_image_scanner_t* scanner) const { z->scannerDestroy(scanner); }
    };
    // The image's symbols belong to it, and it borrows its pixels from the caller: it
    // is destroyed before the scanner and before the pixels.
    struct ImageDeleter {
        const ZbarFunctions* z;
        void operator()(zbar::zbar_image_t* zimage) const { z->imageDestroy(zimage); }
    };
    const std::unique_ptr<zbar::zbar_image_scanner_t, ScannerDeleter> scanner(z->scannerCreate(),
                                                                              ScannerDeleter{z});
    const std::unique_ptr<zbar::zbar_image_t, ImageDeleter> zimage(z->imageCreate(),
                                                                   ImageDeleter{z});
    if (!scanner || !zimage) {
        why = "zbar cannot start (out of memory)";
        return false;
    }
    // QR symbols only, their bytes as they are.
    z->scannerSetConfig(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    z->scannerSetConfig(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    z->scannerSetConfig(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);

    z->imageSetFormat(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
    z->imageSetSize(zimage.get(), static_cast<unsigned>(image.width),
                    static_cast<unsigned>(image.height));
    // No cleanup handler: the pixels stay the caller's. zbar counts them in an unsigned
    // long, 32 bits on Windows: a picture the reader takes has far fewer than 2^32.
    z->imageSetData(zimage.get(), image.pixels.data(),
                    static_cast<unsigned long>(image.pixels.size()), nullptr);
    if (z->scanImage(scanner.get(), zimage.get()) < 0) {
        why = "zbar failed to scan the picture";
        return false;
    }
    for (const zbar::zbar_symbol_t* symbol = z->imageFirstSymbol(zimage.get()); symbol;
         symbol = z->symbolNext(symbol))
        if (z->symbolGetType(symbol) == zbar::ZBAR_QRCODE)
            symbols.emplace_back(z->symbolGetData(symbol), z->symbolGetDataLength(symbol));
    return true;
}
