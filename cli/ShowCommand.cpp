#include "ShowCommand.h"

#include "Exceptions.h"
#include "InfoInput.h"
#include "Journal.h"
#include "Messages.h"
#include "Terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

class StandardOutputBitmapSink : public ISymbolBitmapSink {
public:
    void Write(const void* bytes, std::size_t count) override
    {
        if (std::fwrite(bytes, 1, count, stdout) != count)
            Fail();
    }
    // The sink's last step, called on the sink as its Write is.
    // NOLINTNEXTLINE(readability-convert-member-functions-to-static): part of the sink's use
    void Finish()
    {
        if (std::fflush(stdout) != 0)
            Fail();
    }

private:
    [[noreturn]] static void Fail()
    {
        const int error = errno ? errno : EIO;
        throw CFileException(CFileException::CauseFromOsError(error), error, "standard output");
    }
};

}  // namespace

int RunShowCommand(const Options& options)
{
    // The file is read once; the payload is the one the station's two reads give.
    CString payload;
    const int status = ReadInfoPayloadFrom(options.info, payload);
    if (status != kExitDone)
        return status;

    const bool toStandardOutput = IsStandardStream(options.output);
    const std::string shownName = toStandardOutput ? "standard output" : options.output;
    if (payload.GetLength() == kNoLinePayloadLength) {
        // LF CR alone identifies no device: no symbol of it, as the station shows none.
        const bool stationFile = std::strcmp(options.info, kInfoFileName) == 0;
        const std::string info = IsStandardStream(options.info) ? "standard input" : options.info;
        Report((stationFile ? SystemText(kNoDeviceInformationText) + " " : std::string()) + info +
               " holds no device information (no key=value line with a value and without "
               "MACAddress): " +
               shownName + " not written");
        return kExitFailed;
    }
    SymbolInfo info{};
    int written = 0;
    if (toStandardOutput) {
#ifdef _WIN32
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        StandardOutputBitmapSink sink;
        written = WriteSymbolBitmapTo(payload.GetString(), sink, &info);
        if (written) {
            try {
                sink.Finish();
            } catch (const CFileException& e) {
                written = 0;
                info.failure = SymbolFailure::output;
                info.fileCause = e.m_cause;
                info.osError = e.m_lOsError;
            }
        }
    } else {
        written = WriteSymbolBitmap(payload.GetString(), &info, options.output);
    }
    // The station's own QR.bmp: written by hand into a station folder, noted in its
    // journal as the window notes the symbols it shows.
    const bool stationSymbol = std::strcmp(options.output, kSymbolBitmapFileName) == 0;
    if (written) {
        if (stationSymbol)
            Journal(JournalLine("symbol")
                        .Utf8("by", "tarvik-label")
                        .Text("payload", payload.GetString(),
                              static_cast<std::size_t>(payload.GetLength()))
                        .Number("version", info.version));
        WriteText(stderr, shownName + ": version " + std::to_string(info.version) + ", " +
                              std::to_string(info.modules) + " modules a side, " +
                              std::to_string(info.fileBytes) + " bytes written\n");
        return kExitDone;
    }
    switch (info.failure) {
    case SymbolFailure::tooLong:
        // The station's own message first for its own files, as the window shows it.
        Report((stationSymbol ? SystemText(kPayloadTooLongText) + " " : std::string()) + shownName +
               " not written: the payload of " + std::to_string(payload.GetLength()) +
               " bytes does not fit a QR symbol; a level-H symbol holds at most " +
               std::to_string(kMostCharactersInASymbol) +
               " characters (digits only), "
               "1273 bytes of other text");
        break;
    case SymbolFailure::noMemory:
        Report(shownName + " not written: out of memory for the symbol");
        break;
    case SymbolFailure::output:
        Report((stationSymbol ? SystemText(kSymbolNotWrittenText) + " " : std::string()) +
               shownName + " not written: " +
               CFileException(info.fileCause, info.osError, shownName.c_str())
                   .GetErrorMessage()
                   .GetString());
        break;
    case SymbolFailure::noPayload:
    case SymbolFailure::none: Report(shownName + " not written: there is no payload"); break;
    }
    return kExitFailed;
}
