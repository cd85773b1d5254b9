#include "PngImage.h"

#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <wincodec.h>
#else
#include "SharedLibrary.h"

#include <png.h>
#endif

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

#ifdef _WIN32

// Brightness of a colour, with the weights of ITU-R BT.601 in 8-bit fixed point, as
// the BMP reader takes it.
unsigned char Grey(unsigned blue, unsigned green, unsigned red)
{
    return static_cast<unsigned char>((77 * red + 150 * green + 29 * blue + 128) >> 8);
}

// COM for this thread, for the length of one read.
class ComScope {
public:
    ComScope() : m_result(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope()
    {
        if (SUCCEEDED(m_result))  // S_FALSE too: every successful call is undone
            ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    // False only when COM cannot be used here at all (RPC_E_CHANGED_MODE means another
    // model is already set, which serves as well).
    bool Usable() const { return SUCCEEDED(m_result) || m_result == RPC_E_CHANGED_MODE; }

private:
    HRESULT m_result;
};

// One reference to a COM object, released on destruction.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr()
    {
        if (m_p)
            m_p->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    Interface* operator->() const { return m_p; }
    Interface* Get() const { return m_p; }
    Interface** Out() { return &m_p; }  // for a call that hands out a new reference

private:
    Interface* m_p = nullptr;
};

std::string Failure(const char* step, HRESULT result)
{
    char code[16];
    static_cast<void>(std::snprintf(code, sizeof code, "0x%08lX",
                                    static_cast<unsigned long>(result)));  // 10 characters
    return std::string("a damaged PNG file: Windows' imaging component cannot ") + step +
           " (error " + code + ")";
}

#else

// The three functions of libpng's simplified reading interface used here: it decodes
// any PNG into the format asked for, and reports failure by its result, never by a
// jump through the caller.
struct PngFunctions {
    decltype(&png_image_begin_read_from_memory) beginReadFromMemory;
    decltype(&png_image_finish_read) finishRead;
    decltype(&png_image_free) free;
};

// Debian's runtime package libpng16-16 provides it.
constexpr char kPngLibrary[] = "libpng16.so.16";

// Loaded once and kept to the process's end, as zbar is (SymbolReader.cpp): only
// decode of a PNG needs it, and no other command should pay for loading it and zlib.
struct LoadedPng {
    LoadedPng()
    {
        void* library = OpenSharedLibrary(kPngLibrary, "libpng", "libpng16-16", why);
        if (!library)
            return;
        loaded = FindSymbol(library, "png_image_begin_read_from_memory",
                            functions.beginReadFromMemory) &&
                 FindSymbol(library, "png_image_finish_read", functions.finishRead) &&
                 FindSymbol(library, "png_image_free", functions.free);
        if (!loaded)
            why = std::string(kPngLibrary) + " lacks a function this program uses";
    }
    PngFunctions functions{};
    bool loaded = false;
    std::string why;  // when not loaded
};

// A png_image from the header's read to its release.
class PngImageRead {
public:
    explicit PngImageRead(const PngFunctions& png) : m_png(png)
    {
        std::memset(&m_image, 0, sizeof m_image);
        m_image.version = PNG_IMAGE_VERSION;
    }
    ~PngImageRead() { m_png.free(&m_image); }  // harmless once libpng has released it
    PngImageRead(const PngImageRead&) = delete;
    PngImageRead& operator=(const PngImageRead&) = delete;
    png_image& Image() { return m_image; }

private:
    const PngFunctions& m_png;
    png_image m_image;
};

#endif

}  // namespace

bool IsPng(const unsigned char* bytes, std::size_t size)
{
    return size >= sizeof kPngSignature &&
           std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
}

bool CheckPngHeader(const unsigned char* bytes, std::size_t headerBytes, std::string& why)
{
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
               std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    if (headerBytes < 33 || be32(8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0) {
        why = "a damaged PNG file: it does not start with its header";
        return false;
    }
    return CheckScannable(be32(16), be32(20), why);
}

bool ReadPngGrey(const unsigned char* bytes, std::size_t size, GreyImage& image, std::string& why)
{
    // The size from the header chunk, which the format puts first, checked before a
    // decoder sees the file: Wine's decodes the whole picture as soon as it is opened.
    if (!CheckPngHeader(bytes, size, why))
        return false;
#ifdef _WIN32
    const ComScope com;
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converted;
    HRESULT result = com.Usable() ? S_OK : E_FAIL;
    if (FAILED(result) ||
        FAILED(result = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IWICImagingFactory,
                                           reinterpret_cast<void**>(factory.Out())))) {
        why = Failure("be started", result);
        return false;
    }
    // The stream borrows the bytes; it is released before they are.
    if (FAILED(result = factory->CreateStream(stream.Out())) ||
        FAILED(result = stream->InitializeFromMemory(const_cast<BYTE*>(bytes),  // only read
                                                     static_cast<DWORD>(size))) ||
        FAILED(result = factory->CreateDecoderFromStream(
                   stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Out())) ||
        FAILED(result = decoder->GetFrame(0, frame.Out()))) {
        why = Failure("read it", result);
        return false;
    }
    UINT width = 0, height = 0;
    if (FAILED(result = frame->GetSize(&width, &height))) {
        why = Failure("read its size", result);
        return false;
    }
    if (!MakeFramedImage(width, height, image, why))
        return false;
    // Colour and transparency as premultiplied blue, green, red, alpha, put on white
    // here: the grey formats of WIC drop the alpha. The converter comes from the factory,
    // through COM alone: WICConvertBitmapSource would make WindowsCodecs.dll, which is no
    // known DLL of Windows, a load-time import, looked for first in the program's folder.
    if (FAILED(result = factory->CreateFormatConverter(converted.Out())) ||
        FAILED(result = converted->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA,
                                              WICBitmapDitherTypeNone, nullptr, 0.0,
                                              WICBitmapPaletteTypeCustom))) {
        why = Failure("convert its pixels", result);
        return false;
    }
    std::string row(static_cast<std::size_t>(width) * 4, '\0');
    for (UINT y = 0; y < height; ++y) {
        const WICRect rect = {0, static_cast<INT>(y), static_cast<INT>(width), 1};
        if (FAILED(result = converted->CopyPixels(&rect, width * 4, width * 4,
                                                  reinterpret_cast<BYTE*>(row.data())))) {
            why = Failure("decode its pixels", result);
            return false;
        }
        unsigned char* grey = image.PictureRow(y);
        for (UINT x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(row.data()) + std::size_t(4) * x;
            const unsigned white = 255u - p[3];  // what shows through
            grey[x] = Grey(p[0] + white, p[1] + white, p[2] + white);
        }
    }
    return true;
#else
    static const LoadedPng png;
    if (!png.loaded) {
        why = png.why;
        return false;
    }
    PngImageRead read(png.functions);
    png_image& header = read.Image();
    if (!png.functions.beginReadFromMemory(&header, bytes, size)) {
        why = std::string("a damaged PNG file: ") + header.message;
        return false;
    }
    if (!MakeFramedImage(header.width, header.height, image, why))
        return false;
    header.format = PNG_FORMAT_GRAY;
    png_color white = {0xFF, 0xFF, 0xFF};
    if (!png.functions.finishRead(&header, &white, image.PictureRow(0), image.width, nullptr)) {
        why = std::string("a damaged PNG file: ") + header.message;
        return false;
    }
    return true;
#endif
}
