#include "InfoInput.h"

#include "Exceptions.h"
#include "InfoText.h"
#include "Messages.h"
#include "Options.h"
#include "QrSymbol.h"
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

// The most bytes of text read from standard input. A station's Info.txt is a few hundred
// bytes; standard input may never end (a generator, /dev/zero), and text that makes no
// payload (lines without "=") would be read for ever.
constexpr std::uint64_t kMostStandardInputBytes = std::uint64_t(64) << 20;

// Standard input's bytes, read up to its end, or to the most a device-information text
// may be.
class StandardInputSource : public IPayloadSource {
public:
    std::size_t Read(char* buffer, std::size_t count) override
    {
        const std::size_t got = std::fread(buffer, 1, count, stdin);
        if (got < count && std::ferror(stdin))
            throw CFileException(CFileException::CauseFromOsError(errno), errno, "standard input");
        m_total += got;
        if (m_total > kMostStandardInputBytes)
            throw CInvalidArgException(
                ("more than " + std::to_string(kMostStandardInputBytes) +
                 " bytes of text, more than a device-information text is read; reading stopped")
                    .c_str());
        return got;
    }
    std::uint64_t Total() const { return m_total; }

private:
    std::uint64_t m_total = 0;  // bytes read so far
};

// A text read up to its end or its first NUL: what follows a NUL is not text, and is
// not waited for. Applied to the text as the payload sees it, after a marked text's
// conversion: the NULs of UTF-16 are no end.
class TextUpToNulSource : public IPayloadSource {
public:
    explicit TextUpToNulSource(IPayloadSource& text) : m_text(text) {}
    std::size_t Read(char* buffer, std::size_t count) override
    {
        if (m_ended)
            return 0;
        const std::size_t got = m_text.Read(buffer, count);
        m_ended = got < count || std::memchr(buffer, '\0', got) != nullptr;
        return got;
    }
    std::uint64_t Left() const override { return m_ended ? 0 : m_text.Left(); }

private:
    IPayloadSource& m_text;
    bool m_ended = false;  // its end or a NUL reached
};

// Hands the payload on until it passes what a QR symbol holds: a payload from standard
// input that no symbol can hold is not read further.
class SymbolBoundSink : public IPayloadSink {
public:
    explicit SymbolBoundSink(IPayloadSink& sink) : m_sink(sink) {}
    void Write(const char* bytes, std::size_t count) override
    {
        m_length += count;
        if (m_length > kMostCharactersInASymbol)
            throw CInvalidArgException(
                ("the payload passed " + std::to_string(kMostCharactersInASymbol) +
                 " bytes and does not fit a QR symbol (a level-H symbol holds at most " +
                 std::to_string(kMostCharactersInASymbol) +
                 " characters, digits only, 1273 bytes of other text); reading stopped")
                    .c_str());
        m_sink.Write(bytes, count);
    }

private:
    IPayloadSink& m_sink;
    std::uint64_t m_length = 0;  // bytes handed on
};

}  // namespace

int WriteInfoPayloadFrom(const char* name, IPayloadSink& sink)
{
    const bool standardInput = IsStandardStream(name);
    const std::string shownName = standardInput ? "standard input" : name;
    try {
        bool any = false;
        if (standardInput) {
#ifdef _WIN32
            _setmode(_fileno(stdin), _O_BINARY);  // CR LF reaches the payload's rules as it is
#endif
            StandardInputSource bytes;
            InfoTextSource text(bytes);
            TextUpToNulSource upToNul(text);
            SymbolBoundSink bounded(sink);
            WritePayload(upToNul, bounded);
            any = bytes.Total() > 0;
        } else {
            any = WriteInfoPayload(name, sink);
        }
        if (!any) {
            // Info.txt: the station's own message first, as the window shows it.
            const bool stationFile = !standardInput && std::strcmp(name, kInfoFileName) == 0;
            Report((stationFile ? SystemText(kInfoEmptyText) + " " : std::string()) + shownName +
                   " is empty: there is no payload");
            return kExitFailed;
        }
        return kExitDone;
    } catch (const CInfoTextException& e) {
        // Info.txt: the station's own message, as the window shows it; another file: the
        // same in English after its name.
        if (!standardInput && std::strcmp(name, kInfoFileName) == 0)
            Report(std::string(kInfoFileName) + " " + SystemText(e.StationText().GetString()));
        else
            Report(shownName + ": " + e.GetErrorMessage().GetString());
    } catch (const CFileException& e) {
        // The station's own message for its own file, then what the system said.
        const bool stationFile = !standardInput && std::strcmp(name, kInfoFileName) == 0;
        Report((stationFile ? SystemText(kInfoReadFailedText) + " " : std::string()) +
               e.GetErrorMessage().GetString());
    } catch (const CException& e) {
        Report(shownName + ": " + e.GetErrorMessage().GetString());
    }
    return kExitFailed;
}
