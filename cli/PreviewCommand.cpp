#include "PreviewCommand.h"

#include "ConsoleText.h"
#include "Exceptions.h"
#include "InfoText.h"
#include "Payload.h"
#include "QrSymbol.h"
#include "Terminal.h"
#include "TerminalSymbol.h"
#include "file/CFile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Tells an empty Info.txt (BuildPayload's silent 0) from an unreadable one, and passes
// the message on.
class NoticingOwner : public IMessageOwner {
public:
    explicit NoticingOwner(IMessageOwner* next) : m_next(next) {}
    int MessageBox(const char* text, const char* caption, unsigned type) override
    {
        m_shown = true;
        if (m_next)
            return m_next->MessageBox(text, caption, type);
        static_cast<void>(
            std::fprintf(stderr, "tarvik-label: %s\n", text));  // nowhere else to say it
        return 1;                                               // IDOK
    }
    bool Shown() const { return m_shown; }

private:
    IMessageOwner* m_next;
    bool m_shown = false;
};

// A named file, or standard input, as the payload's text.
class FileTextSource final : public IPayloadSource {
public:
    explicit FileTextSource(CFile& file) : m_file(&file), m_left(file.GetLength()) {}
    explicit FileTextSource(std::FILE* stream) : m_stream(stream) {}
    std::size_t Read(char* buffer, std::size_t count) override
    {
        std::size_t got = 0;
        if (m_file) {
            // From its own place: the text's second reading reads the same file.
            const std::size_t want = m_left < count ? static_cast<std::size_t>(m_left) : count;
            if (want > 0)
                m_file->Seek(static_cast<std::int64_t>(m_read), CFile::begin);
            got = want ? m_file->Read(buffer, want) : 0;
            m_left = got < want ? 0 : m_left - got;  // a file that shrank ends there
        } else {
            got = std::fread(buffer, 1, count, m_stream);
            if (got < count && std::ferror(m_stream))
                throw CFileException(CFileException::CauseFromOsError(errno), errno,
                                     "standard input");
        }
        m_read += got;
        return got;
    }
    std::uint64_t Left() const override { return m_file ? m_left : UINT64_MAX; }
    std::uint64_t BytesRead() const { return m_read; }

private:
    CFile* m_file = nullptr;
    std::FILE* m_stream = nullptr;
    std::uint64_t m_left = 0;  // bytes of the file still to read
    std::uint64_t m_read = 0;
};

// Keeps the start of the payload, as much as any symbol could hold and one byte more,
// and counts the rest: a payload too long for a symbol is only measured.
class SymbolPayloadSink : public IPayloadSink {
public:
    void Write(const char* bytes, std::size_t count) override
    {
        const std::size_t room = kKept - m_bytes.size();
        m_bytes.append(bytes, count < room ? count : room);
        m_length += count;
    }
    static constexpr std::size_t kKept = 4096;
    std::string m_bytes;
    std::uint64_t m_length = 0;  // the whole payload's, in bytes
};

// The payload from a named file or standard input. Returns false after saying why.
bool PayloadFrom(const char* infoPath, SymbolPayloadSink& sink)
{
    const bool standardInput = std::strcmp(infoPath, "-") == 0;
    const char* name = standardInput ? "standard input" : infoPath;
    try {
        std::unique_ptr<CFile> file;
        std::unique_ptr<FileTextSource> source;
        if (standardInput) {
#ifdef _WIN32
            _setmode(_fileno(stdin), _O_BINARY);  // CR LF stays as it is, as in a file
#endif
            source = std::make_unique<FileTextSource>(stdin);
        } else {
            file = std::make_unique<CFile>(infoPath, CFile::modeRead);
            source = std::make_unique<FileTextSource>(*file);
        }
        InfoTextSource text(*source);  // a marked file converted, as the station does
        // A named file is read a second time for a line too long to hold, so that the
        // memory stays bounded (WritePayload); standard input is read once.
        std::unique_ptr<FileTextSource> sourceAgain;
        std::unique_ptr<InfoTextSource> textAgain;
        if (file) {
            sourceAgain = std::make_unique<FileTextSource>(*file);
            textAgain = std::make_unique<InfoTextSource>(*sourceAgain);
        }
        WritePayload(text, sink, kPayloadChunkBytes, textAgain.get());
        if (source->BytesRead() == 0) {
            Report(std::string(name) + " is empty: there is no payload to draw");
            return false;
        }
        return true;
    } catch (const CFileException& e) {
        // Its message names the file and the cause.
        Report(std::string("cannot read ") + e.GetErrorMessage().GetString());
    } catch (const CException& e) {
        Report(std::string("cannot read ") + name + ": " + e.GetErrorMessage().GetString());
    } catch (const std::bad_alloc&) {
        Report(std::string("cannot read ") + name + ": out of memory");
    }
    return false;
}

}  // namespace

const char kPreviewHelp[] =
    "  preview        draw the symbol on the terminal with a quiet zone, as\n"
    "                 qrencode -t UTF8 draws it, for a phone to read: light modules\n"
    "                 lit, for a dark terminal; with --invert (as -t UTF8i) the dark\n"
    "                 modules lit, for a light one\n";

int RunPreview(const char* infoPath, bool invert, std::FILE* out, IMessageOwner* owner)
{
    std::string payload;
    std::uint64_t length = 0;
    if (!infoPath) {
        // As the station's Show action does it: the length first, then the payload into
        // a buffer of that length and its NUL.
        NoticingOwner noticing(owner);
        std::int32_t size = 0;
        bool built = BuildPayload(&noticing, nullptr, size) != 0;
        if (built) {
            payload.assign(static_cast<std::size_t>(size) + 1, '\0');
            built = BuildPayload(&noticing, payload.data(), size) != 0;
        }
        if (!built) {
            if (!noticing.Shown())
                static_cast<void>(std::fprintf(
                    stderr,
                    "tarvik-label: Info.txt is empty: there is no payload to draw\n"));  // nowhere
                                                                                         // else to
                                                                                         // say it
            return 1;
        }
        payload.resize(static_cast<std::size_t>(size));
        length = payload.size();
    } else {
        SymbolPayloadSink sink;
        if (!PayloadFrom(infoPath, sink))
            return 1;
        payload = sink.m_bytes;
        length = sink.m_length;
    }

    if (length == kNoLinePayloadLength) {
        // LF CR alone identifies no device: the station shows no symbol of it.
        Report(std::string(infoPath && std::strcmp(infoPath, "-") == 0 ? "standard input"
                           : infoPath                                  ? infoPath
                                                                       : kInfoFileName) +
               " holds no device information (no key=value line with a value and without "
               "MACAddress): there is no symbol to draw");
        return 1;
    }

    // A payload longer than what the sink kept cannot fit: it is not encoded cut short.
    errno = 0;
    const SymbolPtr symbol = length == payload.size() ? EncodeSymbol(payload.c_str()) : nullptr;
    if (!symbol) {
        if (errno == ENOMEM)
            static_cast<void>(std::fprintf(
                stderr, "tarvik-label: out of memory encoding the payload of %llu bytes\n",
                static_cast<unsigned long long>(length)));  // nowhere else to say it
        else
            static_cast<void>(std::fprintf(
                stderr,
                "tarvik-label: the payload of %llu bytes does not fit a QR symbol at level H "
                "(at most %u bytes of 8-bit text, or 3057 digits)\n",
                static_cast<unsigned long long>(length),
                static_cast<unsigned>(kMostBytesInASymbol)));  // nowhere else to say it
        return 1;
    }
    if (!WriteUtf8Text(RenderTerminalSymbol(symbol->data, symbol->width, invert), out)) {
        static_cast<void>(std::fprintf(stderr, "tarvik-label: cannot write the drawing: %s\n",
                                       std::strerror(errno)));  // nowhere else to say it
        return 1;
    }
    return 0;
}
