// WriteSymbolBitmap on any payload, empty and over capacity included, checked against
// the encoder itself: the call succeeds exactly when libqrencode makes a symbol of the
// payload, and then QR.bmp holds that symbol, module for module, behind the headers of
// its size; when it fails, an earlier QR.bmp is untouched. No temporary file is ever
// left in the folder.
//
// Input: a flag byte (bit 0: a QR.bmp is there before the call; bit 1: stretch the
// payload by repeating it to the length in the next two bytes, below 4,096, so that
// payloads around and past the largest symbol's capacity come up often), then the payload's bytes
// (up to the first NUL, as the payload is a C string).

#include "QrSymbol.h"
#include "SymbolBitmap.h"

#include "FuzzSupport.h"

#include <qrencode.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kTarget[] = "QR.bmp";
std::string g_folder;  // the work folder, absolute

// Makes the work folder current for one input and then puts libFuzzer's folder back:
// libFuzzer reads and writes its corpus by paths relative to it.
class InWorkFolder {
public:
    InWorkFolder() : m_previous(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        fuzz::Check(m_previous >= 0 && ::chdir(g_folder.c_str()) == 0,
                    "the work folder can be entered");
    }
    ~InWorkFolder()
    {
        fuzz::Check(::fchdir(m_previous) == 0, "the previous folder can be entered again");
        ::close(m_previous);
    }
    InWorkFolder(const InWorkFolder&) = delete;
    InWorkFolder& operator=(const InWorkFolder&) = delete;

private:
    int m_previous;  // descriptor of the folder that was current
};

std::string ReadAll(const char* name)
{
    std::string bytes;
    if (FILE* file = std::fopen(name, "rb")) {
        char chunk[1 << 16];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.append(chunk, got);
        static_cast<void>(std::fclose(file));  // read only: nothing to lose
    }
    return bytes;
}

bool Exists(const char* name)
{
    struct stat st;
    return ::stat(name, &st) == 0;
}

std::vector<std::string> FolderNames()
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(".");
    fuzz::Check(dir != nullptr, "the work folder can be listed");
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

void RemoveFolder()
{
    if (g_folder.empty())
        return;
    {
        InWorkFolder inside;
        for (const std::string& name : FolderNames())
            ::unlink(name.c_str());
    }
    ::rmdir(g_folder.c_str());
}

std::uint32_t Get32(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// The file must be the symbol, drawn as the bitmap format and our layout say: checked
// here field by field and pixel by pixel, apart from the writer's own arithmetic.
void CheckPicture(const std::string& file, const QRcode& symbol)
{
    const auto modules = static_cast<std::uint32_t>(symbol.width);
    const std::uint32_t side = 8 * modules;
    const std::uint32_t stride = 3 * side;  // a multiple of 4 already
    const std::uint32_t pixelBytes = stride * side;
    fuzz::Check(file.size() == 54 + pixelBytes, "QR.bmp has the size of its symbol");

    const SymbolBitmapGeometry g = GeometryForModules(symbol.width);
    unsigned char headers[54];
    FillBitmapHeaders(g, headers);
    fuzz::Check(g.fileBytes == file.size(), "GeometryForModules gives the file's size");
    fuzz::Check(std::memcmp(file.data(), headers, 54) == 0,
                "QR.bmp starts with FillBitmapHeaders' bytes");

    fuzz::Check(file[0] == 'B' && file[1] == 'M', "bfType");
    fuzz::Check(Get32(file, 2) == 54 + pixelBytes, "bfSize");
    fuzz::Check(Get32(file, 6) == 0, "bfReserved");
    fuzz::Check(Get32(file, 10) == 54, "bfOffBits");
    fuzz::Check(Get32(file, 14) == 40, "biSize");
    fuzz::Check(Get32(file, 18) == side && Get32(file, 22) == side, "biWidth, biHeight");
    fuzz::Check(Get32(file, 26) == (1u | 24u << 16), "biPlanes, biBitCount");
    fuzz::Check(Get32(file, 30) == 0, "biCompression");
    fuzz::Check(Get32(file, 34) == pixelBytes, "biSizeImage");
    fuzz::Check(Get32(file, 38) == 3780 && Get32(file, 42) == 3780, "resolution");
    fuzz::Check(Get32(file, 46) == 0 && Get32(file, 50) == 0, "biClrUsed, biClrImportant");

    // Each module row, drawn the plain way, must be the eight pixel rows it covers.
    const char* pixels = file.data() + 54;
    std::string row(stride, '\0');
    for (std::uint32_t y = 0; y < modules; ++y) {
        for (std::uint32_t column = 0; column < side; ++column) {
            const bool dark = symbol.data[y * modules + column / 8] & 1;
            row.replace(std::size_t{3} * column, 3, 3, dark ? '\x00' : '\xFF');
        }
        for (std::uint32_t line = 8 * y; line < 8 * y + 8; ++line) {
            if (std::memcmp(pixels + static_cast<std::size_t>(line) * stride, row.data(), stride) !=
                0) {
                static_cast<void>(
                    std::fprintf(stderr, "pixel row %u\n", line));  // the check below fails anyway
                fuzz::Check(false, "QR.bmp's pixels are the symbol's modules");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A folder of our own, in memory where the system has one: every run writes a file
    // of up to 6 MB.
    std::string base = "/tmp";
    if (::access("/dev/shm", W_OK) == 0)
        base = "/dev/shm";
    else if (const char* tmp = std::getenv("TMPDIR"))
        base = tmp;
    std::string name = base + "/tarvik-fuzz-XXXXXX";
    fuzz::Check(::mkdtemp(name.data()) != nullptr, "a work folder can be made");
    g_folder = name;
    fuzz::Check(std::atexit(RemoveFolder) == 0, "the work folder's removal can be registered");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned flags = data[0];
    std::size_t at = 1;
    std::size_t stretchTo = 0;
    if ((flags & 2) && size >= 3) {
        stretchTo =
            (static_cast<std::size_t>(data[1]) | static_cast<std::size_t>(data[2]) << 8) % 4096;
        at = 3;
    }
    std::string payload(reinterpret_cast<const char*>(data + at), size - at);
    payload = payload.c_str();  // NOLINT(readability-redundant-string-cstr): cut at the first NUL
    if (stretchTo > payload.size() && !payload.empty()) {
        std::string longer;
        while (longer.size() < stretchTo)
            longer += payload;
        payload = longer.substr(0, stretchTo);
    }

    InWorkFolder inside;
    std::string before;
    if (flags & 1) {
        before = "an earlier picture, which must survive a failed write";
        std::ofstream(kTarget, std::ios::binary | std::ios::trunc) << before;
    } else {
        ::unlink(kTarget);
    }

    const SymbolPtr symbol(QRcode_encodeString(payload.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1));
    const int result = WriteSymbolBitmap(payload.c_str());

    const std::vector<std::string> names = FolderNames();
    for (const std::string& name : names)
        if (name != kTarget)
            fuzz::Fail("a file left beside QR.bmp", kTarget, name);

    if (!symbol) {
        fuzz::Check(result == 0,
                    "WriteSymbolBitmap reports success for a payload the encoder refuses");
        if (flags & 1)
            fuzz::Check(ReadAll(kTarget) == before, "a failed write left QR.bmp as it was");
        else
            fuzz::Check(!Exists(kTarget), "a failed write made no QR.bmp");
        return 0;
    }
    fuzz::Check(result == 1, "WriteSymbolBitmap fails for a payload the encoder takes");
    CheckPicture(ReadAll(kTarget), *symbol);
    return 0;
}
