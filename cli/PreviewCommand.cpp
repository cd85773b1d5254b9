#include "PreviewCommand.h"

#include "ConsoleText.h"
#include "Exceptions.h"
#include "InfoInput.h"
#include "Payload.h"
#include "QrSymbol.h"
#include "Terminal.h"
#include "TerminalSymbol.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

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

// The payload from a named file or standard input. Returns false after saying why.
bool PayloadFrom(const char* infoPath, CString& payload)
{
    const bool standardInput = std::strcmp(infoPath, "-") == 0;
    const char* name = standardInput ? "standard input" : infoPath;
    try {
        if (!(standardInput ? ReadStandardInputPayload(payload)
                            : ReadInfoPayload(infoPath, payload))) {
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
    } else {
        CString read;
        if (!PayloadFrom(infoPath, read))
            return 1;
        payload.assign(read.GetString(), static_cast<std::size_t>(read.GetLength()));
    }

    const std::uint64_t length = payload.size();
    if (length == kNoLinePayloadLength) {
        // LF CR alone identifies no device: the station shows no symbol of it.
        Report(std::string(infoPath && std::strcmp(infoPath, "-") == 0 ? "standard input"
                           : infoPath                                  ? infoPath
                                                                       : kInfoFileName) +
               " holds no device information (no key=value line with a value and without "
               "MACAddress): there is no symbol to draw");
        return 1;
    }

    errno = 0;
    const SymbolPtr symbol = EncodeSymbol(payload.c_str());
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
