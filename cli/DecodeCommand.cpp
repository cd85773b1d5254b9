#include "DecodeCommand.h"

#include "CFile.h"
#include "Exceptions.h"
#include "GreyImage.h"
#include "PayloadFields.h"
#include "SymbolReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// The whole file, opened as the framework opens the station's files (without sharing).
std::vector<unsigned char> ReadWholeFile(const char* path)
{
    CFile file(path, CFile::modeRead);
    const std::uint64_t length = file.GetLength();
    // The largest picture the reader takes is 64 Mi pixels of 4 bytes, with its headers.
    if (length > kMostGreyPixels * 4 + 4096)
        throw CInvalidArgException(
            CString((std::string(path) + ": a file of " + std::to_string(length) +
                     " bytes is larger than any picture read here")
                        .c_str()));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t read = file.Read(bytes.data() + got, bytes.size() - got);
        if (read == 0)
            break;  // the file shrank while it was read
        got += read;
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

const char kDecodeHelp[] =
    "  decode [FILE]  read the symbol in FILE (a BMP; default QR.bmp) and print the\n"
    "                 payload's bytes exactly; with --fields its key=value lines,\n"
    "                 the keys U and S written UUID and SerialNumber. Not told\n"
    "                 back: a '#' in a value (it splits the line), a '=' in a value\n"
    "                 (printed '/'), a '/' in a key (taken for the '='), UUID and\n"
    "                 SerialNumber inside values or longer keys (printed U and S),\n"
    "                 removed CRs\n";

int RunDecode(const char* path, bool fields, std::FILE* out)
{
    if (!path)
        path = "QR.bmp";
    std::vector<std::string> symbols;
    try {
        const std::vector<unsigned char> bytes = ReadWholeFile(path);
        GreyImage image;
        std::string why;
        if (!ReadBmpGrey(bytes.data(), bytes.size(), image, why)) {
            static_cast<void>(std::fprintf(stderr, "tarvik-label: %s: %s\n", path,
                                           why.c_str()));  // nowhere else to say it
            return 1;
        }
        // A quiet zone of 4 modules even for a version-1 symbol that fills the picture
        // (4 of its 21 modules are less than a fifth of its side).
        const int border = std::max(8, (std::max(image.width, image.height) + 4) / 5);
        if (!ReadQrSymbols(WithWhiteBorder(image, border), symbols, why)) {
            static_cast<void>(std::fprintf(stderr, "tarvik-label: %s: %s\n", path,
                                           why.c_str()));  // nowhere else to say it
            return 1;
        }
    } catch (const CException& e) {
        static_cast<void>(std::fprintf(stderr, "tarvik-label: cannot read %s\n",
                                       e.GetErrorMessage().GetString()));  // nowhere else to say it
        return 1;
    } catch (const std::bad_alloc&) {
        static_cast<void>(std::fprintf(stderr, "tarvik-label: %s: out of memory for the picture\n",
                                       path));  // nowhere else to say it
        return 1;
    }
    if (symbols.empty()) {
        static_cast<void>(std::fprintf(stderr,
                                       "tarvik-label: %s: no QR symbol found in the picture\n",
                                       path));  // nowhere else to say it
        return 1;
    }
    if (symbols.size() > 1)
        static_cast<void>(std::fprintf(
            stderr, "tarvik-label: %s: %u QR symbols found; the first is printed\n", path,
            static_cast<unsigned>(symbols.size())));  // nowhere else to say it

    const std::string text =
        fields ? PayloadFields(symbols[0].data(), symbols[0].size()) : symbols[0];
#ifdef _WIN32
    _setmode(_fileno(out), _O_BINARY);  // the payload ends in LF CR, byte for byte
#endif
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        static_cast<void>(
            std::fprintf(stderr, "tarvik-label: cannot write the payload: %s\n",
                         std::strerror(errno ? errno : EIO)));  // nowhere else to say it
        return 1;
    }
    return 0;
}
