#include "DecodeCommand.h"

#include "Exceptions.h"
#include "GreyImage.h"
#include "PayloadFields.h"
#include "PngImage.h"
#include "ProcessorTimeLimit.h"
#include "SymbolReader.h"
#include "Terminal.h"
#include "TerminalPayload.h"
#include "file/CFile.h"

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

// Processor time zbar may spend on a picture. QR.bmp takes a tenth of a second, a
// screenshot with the symbol a few tenths.
constexpr double kMostScanSeconds = 2;

// Bytes read first: every header the picture's size and kind are told by (a BMP's file
// and info headers and colour masks, a PNG's signature and header chunk) lies in them.
constexpr std::size_t kHeaderBytes = 4096;

// Whether the picture whose first bytes are head, in a file of fileSize bytes, is one
// the readers take, from its headers alone.
bool CheckPictureHeader(const std::vector<unsigned char>& head, std::uint64_t fileSize,
                        std::string& why)
{
    if (IsPng(head.data(), head.size()))
        return CheckPngHeader(head.data(), head.size(), why);
    if (head.size() >= 2 && head[0] == 'B' && head[1] == 'M') {
        BmpLayout layout;
        return CheckBmpHeader(head.data(), head.size(), fileSize, layout, why);
    }
    why = "neither a BMP nor a PNG file";
    return false;
}

// Fills bytes from byte `at` on with the file's next bytes; fewer when the file shrank.
void ReadInto(CFile& file, std::vector<unsigned char>& bytes, std::size_t at)
{
    while (at < bytes.size()) {
        const std::size_t read = file.Read(bytes.data() + at, bytes.size() - at);
        if (read == 0) {
            bytes.resize(at);  // the file shrank while it was read
            return;
        }
        at += read;
    }
}

// The picture's file, opened as the framework opens the station's files (without
// sharing): its headers first, and the rest, its pixels, only when they take the
// picture, so that a picture refused costs its first few kilobytes whatever it claims.
// False with why set when the headers refuse it.
bool ReadPictureFile(const char* path, std::vector<unsigned char>& bytes, std::string& why)
{
    CFile file(path, CFile::modeRead);
    const std::uint64_t length = file.GetLength();
    // No picture read here is larger than kMostScannedPixels of 4 bytes with a BMP's
    // headers and colour table.
    if (length > kMostScannedPixels * 4 + 4096)
        throw CInvalidArgException(
            CString((std::string(path) + ": a file of " + std::to_string(length) +
                     " bytes is larger than any picture read here")
                        .c_str()));
    bytes.assign(static_cast<std::size_t>(std::min<std::uint64_t>(length, kHeaderBytes)), 0);
    ReadInto(file, bytes, 0);
    if (!CheckPictureHeader(bytes, length, why))
        return false;
    const std::size_t head = bytes.size();
    bytes.resize(static_cast<std::size_t>(length));
    ReadInto(file, bytes, head);
    return true;
}

// The picture in a file's bytes, told by its first bytes: a BMP or a PNG.
bool ReadPicture(const std::vector<unsigned char>& bytes, GreyImage& image, std::string& why)
{
    if (IsPng(bytes.data(), bytes.size()))
        return ReadPngGrey(bytes.data(), bytes.size(), image, why);
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return ReadBmpGrey(bytes.data(), bytes.size(), image, why);
    why = "neither a BMP nor a PNG file";
    return false;
}

}  // namespace

const char kDecodeHelp[] =
    "  decode [FILE]  read the symbol in FILE (BMP or PNG; default QR.bmp) and\n"
    "                 print the payload's bytes exactly; with --fields its key=value\n"
    "                 lines, the keys U and S written UUID and SerialNumber. Not told\n"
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
        GreyImage image;
        std::string why;
        {
            std::vector<unsigned char> bytes;
            if (!ReadPictureFile(path, bytes, why) || !ReadPicture(bytes, image, why)) {
                Report(std::string(path) + ": " + why);
                return 1;
            }
        }  // the file's bytes are released before zbar takes its own memory
        // zbar's time grows with the finder patterns it meets, and a picture full of
        // them can keep it busy for minutes: it gets a bounded share of the processor.
        const ProcessorTimeLimit limit(
            kMostScanSeconds, std::string(path) + ": zbar gave up after " +
                                  std::to_string(static_cast<int>(kMostScanSeconds)) +
                                  " s of processor time: the picture holds too many shapes "
                                  "like a QR symbol's corners");
        if (!ReadQrSymbols(image, symbols, why)) {
            Report(std::string(path) + ": " + why);
            return 1;
        }
    } catch (const CException& e) {
        Report(std::string("cannot read ") + e.GetErrorMessage().GetString());
        return 1;
    } catch (const std::bad_alloc&) {
        Report(std::string(path) + ": out of memory for the picture");
        return 1;
    }
    if (symbols.empty()) {
        Report(std::string(path) + ": no QR symbol found in the picture");
        return 1;
    }
    if (symbols.size() > 1)
        Report(std::string(path) + ": " + std::to_string(symbols.size()) +
               " QR symbols found; the first is printed");

    const std::string text =
        fields ? PayloadFields(symbols[0].data(), symbols[0].size()) : symbols[0];
#ifdef _WIN32
    _setmode(_fileno(out), _O_BINARY);  // the payload ends in LF CR, byte for byte
#endif
    // Exact to a pipe or a file; to a terminal, its charset and control bytes escaped.
    const bool endsLine = !text.empty() && text.back() == '\n';
    if (!WriteStationBytes(text, out) || !EndStationText(out, endsLine) ||
        (errno = 0, std::fflush(out) != 0)) {
        Report(std::string("cannot write the payload: ") + std::strerror(errno ? errno : EIO));
        return 1;
    }
    return 0;
}
