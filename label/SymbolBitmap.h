#pragma once
// QR.bmp: the payload as a level-H QR symbol, an uncompressed 24-bit bitmap of 8 x 8
// pixels a module, black on white, no quiet zone, top module row stored first with a
// positive height (so viewers show it mirrored top to bottom).

#include "Exceptions.h"
#include "QrSymbol.h"

#include <cstddef>
#include <cstdint>

// Sizes of the bitmap of a symbol `modules` a side.
struct SymbolBitmapGeometry {
    int modules;               // modules a side, 21 to 177
    int side;                  // pixels a side: 8 x modules, 168 to 1,416
    int stride;                // bytes a pixel row: 24 x modules, never padded
    std::uint32_t pixelBytes;  // stride x side
    std::uint32_t fileBytes;   // 54 + pixelBytes
};

SymbolBitmapGeometry GeometryForModules(int modules);

// The 14-byte file header and 40-byte info header, little-endian.
void FillBitmapHeaders(const SymbolBitmapGeometry& geometry, unsigned char headers[54]);

// The picture's eight pixel rows a module row are alike, so it is kept with each module
// row's pixel row held `copies` times, not eight, and written as pieces, each a run of
// copies rows: the headers and side / copies runs. copies is 1, 2, 4 or 8, the fewest
// for which those pieces number at most mostPieces (one gathered write): 1 up to 125
// modules a side, 2 beyond, with 1,024 pieces.
int RowCopiesKept(int modules, std::size_t mostPieces);

// The station's picture of the symbol, in the current folder.
inline constexpr char kSymbolBitmapFileName[] = "QR.bmp";

// Why a write returned 0.
enum class SymbolFailure {
    none,       // it succeeded
    noPayload,  // a null or empty payload
    tooLong,    // the payload does not fit a level-H symbol of version 40
    noMemory,   // the encoder or the pixel buffer found no memory
    output,     // the file (or the sink) could not be written: fileCause, osError
};

// What a write made, or why it made nothing: for the command-line tool's report.
struct SymbolInfo {
    int version;  // 1 to 40; on success only
    int modules;  // modules a side; on success only
    std::uint32_t fileBytes;
    SymbolFailure failure;            // none on success
    CFileException::Cause fileCause;  // with output: the cause the file raised
    long osError;                     // with output: errno or GetLastError, 0 if none
};

// Encodes payload (NUL-terminated, caller's) with libqrencode and replaces fileName
// ("QR.bmp" in the current folder). Returns 1 when the whole file is in place, else 0
// with any earlier file untouched and no temporary file left. info, if given, is
// filled on success, and on failure says why. Throws nothing, shows nothing.
int WriteSymbolBitmap(const char* payload, SymbolInfo* info = nullptr,
                      const char* fileName = kSymbolBitmapFileName);

// Receives the bitmap file's bytes, in order. May raise CFileException to stop.
class ISymbolBitmapSink {
public:
    virtual void Write(const void* bytes, std::size_t count) = 0;

protected:
    ~ISymbolBitmapSink() = default;
};

// As WriteSymbolBitmap, with the file's bytes handed to sink instead (standard output,
// say). A sink that raised may have received the start of the file.
int WriteSymbolBitmapTo(const char* payload, ISymbolBitmapSink& sink, SymbolInfo* info = nullptr);

// The station's message for a write that returned 0 (info as that write filled it), in
// code page 936: kPayloadTooLongText for a payload no symbol holds; otherwise
// kSymbolNotWrittenText and, on a line of its own, the framework's words for the cause
// (fileName's error, or no memory), which are in the user's interface language. Raises
// CMemoryException.
CString SymbolFailureText(const SymbolInfo& info, const char* fileName = kSymbolBitmapFileName);
