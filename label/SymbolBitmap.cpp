#include "SymbolBitmap.h"

#include "Exceptions.h"
#include "Messages.h"
#include "QrSymbol.h"
#include "file/AtomicFile.h"
#include "file/LargeBuffer.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

constexpr int kPixelsPerModule = 8;
constexpr int kBytesPerPixel = 3;
constexpr std::uint32_t kHeadersSize = 14 + 40;
constexpr std::uint32_t kPixelsPerMetre = 3780;  // 96 dpi

void Put16(unsigned char* at, std::uint32_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void Put32(unsigned char* at, std::uint32_t value)
{
    Put16(at, value);
    Put16(at + 2, value >> 16);
}

}  // namespace

SymbolBitmapGeometry GeometryForModules(int modules)
{
    SymbolBitmapGeometry g;
    g.modules = modules;
    g.side = kPixelsPerModule * modules;
    // Three bytes a pixel, rounded up to four bytes a row: the side is a multiple of 8,
    // so the row is already a multiple of 4 and carries no padding.
    g.stride = (kBytesPerPixel * g.side + 3) / 4 * 4;
    g.pixelBytes = static_cast<std::uint32_t>(g.stride) * static_cast<std::uint32_t>(g.side);
    g.fileBytes = kHeadersSize + g.pixelBytes;
    return g;
}

void FillBitmapHeaders(const SymbolBitmapGeometry& g, unsigned char headers[54])
{
    std::memset(headers, 0, kHeadersSize);
    // BITMAPFILEHEADER
    headers[0] = 'B';
    headers[1] = 'M';
    Put32(headers + 2, g.fileBytes);
    Put32(headers + 10, kHeadersSize);
    // BITMAPINFOHEADER; the height is positive, so the first stored row (the symbol's
    // top row) shows at the bottom
    Put32(headers + 14, 40);
    Put32(headers + 18, static_cast<std::uint32_t>(g.side));
    Put32(headers + 22, static_cast<std::uint32_t>(g.side));
    Put16(headers + 26, 1);
    Put16(headers + 28, 24);
    Put32(headers + 30, 0);  // BI_RGB
    Put32(headers + 34, g.pixelBytes);
    Put32(headers + 38, kPixelsPerMetre);
    Put32(headers + 42, kPixelsPerMetre);
}

int RowCopiesKept(int modules, std::size_t mostPieces)
{
    constexpr std::size_t kRowsPerModule = kPixelsPerModule;
    const auto rows = static_cast<std::size_t>(modules);  // module rows
    std::size_t copies = 1;
    while (copies < kRowsPerModule && 1 + rows * (kRowsPerModule / copies) > mostPieces)
        copies *= 2;
    return static_cast<int>(copies);
}

namespace {

// Makes the bitmap of payload's symbol and hands it to output: output.Begin(fileBytes),
// output.Put(pieces, count) with the whole file as pieces (RowCopiesKept), output.End().
// output raises CFileException for what it cannot write, and CMemoryException when it
// finds no room to join the pieces (Windows).
template <class Output>
int RenderSymbolBitmap(const char* payload, SymbolInfo* info, Output& output)
{
    SymbolInfo result{};
    auto fail = [&](SymbolFailure failure) {
        if (info) {
            result.failure = failure;
            *info = result;
        }
        return 0;
    };
    if (!payload || !*payload)
        return fail(SymbolFailure::noPayload);
    errno = 0;
    const SymbolPtr symbol = EncodeSymbol(payload);
    // Null: longer than any symbol holds (refused before the encoder, errno untouched),
    // ERANGE too long for version 40, or ENOMEM.
    if (!symbol)
        return fail(errno == ENOMEM ? SymbolFailure::noMemory : SymbolFailure::tooLong);

    const SymbolBitmapGeometry g = GeometryForModules(symbol->width);
    const int copies = RowCopiesKept(g.modules, CAtomicFile::kMostPiecesAtOnce);
    const auto modules = static_cast<std::size_t>(g.modules);
    const auto stride = static_cast<std::size_t>(g.stride);
    const std::size_t runBytes = static_cast<std::size_t>(copies) * stride;  // one piece
    const LargeBuffer runs = AllocateLargeBuffer(modules * runBytes);
    if (!runs)
        return fail(SymbolFailure::noMemory);
    std::memset(runs.get(), 0xFF, modules * runBytes);
    // Rows in file order are the symbol's rows from the top: one module row makes one
    // pixel row, copied to make its run.
    const std::size_t moduleBytes = static_cast<std::size_t>(kPixelsPerModule) * kBytesPerPixel;
    for (std::size_t y = 0; y < modules; ++y) {
        unsigned char* run = runs.get() + y * runBytes;
        const unsigned char* row = symbol->data + y * modules;
        for (std::size_t x = 0; x < modules; ++x)
            if (row[x] & 1)
                std::memset(run + x * moduleBytes, 0x00, moduleBytes);
        for (int copy = 1; copy < copies; ++copy)
            std::memcpy(run + static_cast<std::size_t>(copy) * stride, run, stride);
    }
    unsigned char headers[kHeadersSize];
    FillBitmapHeaders(g, headers);
    // The headers, then each module row's run as often as it makes eight pixel rows:
    // at most kMostPiecesAtOnce pieces (RowCopiesKept).
    WritePiece pieces[CAtomicFile::kMostPiecesAtOnce];
    std::size_t count = 0;
    pieces[count++] = {headers, kHeadersSize};
    for (std::size_t y = 0; y < modules; ++y)
        for (int copy = 0; copy < kPixelsPerModule; copy += copies)
            pieces[count++] = {runs.get() + y * runBytes, runBytes};

    try {
        output.Begin(g.fileBytes);
        output.Put(pieces, count);  // the whole file in one write
        output.End();
    } catch (const CMemoryException&) {
        return fail(SymbolFailure::noMemory);
    } catch (const CFileException& e) {
        // The caller's answer to any failure is the same: nothing to paint. Nothing is
        // shown; the cause is kept for a caller that explains it.
        result.fileCause = e.m_cause;
        result.osError = e.m_lOsError;
        return fail(SymbolFailure::output);
    } catch (const CException&) {
        result.fileCause = CFileException::genericException;
        return fail(SymbolFailure::output);
    }
    if (info)
        *info = SymbolInfo{symbol->version,      g.modules, g.fileBytes, SymbolFailure::none,
                           CFileException::none, 0};
    return 1;
}

// The file, replaced in one step: a failure leaves the old file as it was.
class AtomicFileOutput {
public:
    explicit AtomicFileOutput(const char* fileName) : m_fileName(fileName) {}
    void Begin(std::uint32_t fileBytes)
    {
        m_file.emplace(m_fileName);
        m_file->Reserve(fileBytes);
    }
    void Put(const WritePiece* pieces, std::size_t count) { m_file->WriteGathered(pieces, count); }
    // Not forced to the disk: the picture is made anew on every run.
    void End() { m_file->Commit(false); }

private:
    const char* m_fileName;
    std::optional<CAtomicFile> m_file;  // from Begin on; its destructor drops an unfinished file
};

class SinkOutput {
public:
    explicit SinkOutput(ISymbolBitmapSink& sink) : m_sink(sink) {}
    void Begin(std::uint32_t) {}
    void Put(const WritePiece* pieces, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            m_sink.Write(pieces[i].bytes, pieces[i].count);
    }
    void End() {}

private:
    ISymbolBitmapSink& m_sink;
};

}  // namespace

int WriteSymbolBitmap(const char* payload, SymbolInfo* info, const char* fileName)
{
    AtomicFileOutput output(fileName);
    return RenderSymbolBitmap(payload, info, output);
}

int WriteSymbolBitmapTo(const char* payload, ISymbolBitmapSink& sink, SymbolInfo* info)
{
    SinkOutput output(sink);
    return RenderSymbolBitmap(payload, info, output);
}

CString SymbolFailureText(const SymbolInfo& info, const char* fileName)
{
    switch (info.failure) {
    case SymbolFailure::tooLong: return CString(kPayloadTooLongText);
    case SymbolFailure::output:
        return CString(kSymbolNotWrittenText) + "\n" +
               CFileException(info.fileCause, info.osError, fileName).GetErrorMessage();
    case SymbolFailure::noMemory:
        return CString(kSymbolNotWrittenText) + "\n" + CMemoryException().GetErrorMessage();
    case SymbolFailure::noPayload:
    case SymbolFailure::none: break;  // the Show action never writes an empty payload
    }
    return CString(kSymbolNotWrittenText);
}
