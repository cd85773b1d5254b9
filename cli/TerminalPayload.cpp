#include "TerminalPayload.h"

#include "text/CodePage.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include "text/Iconv.h"

#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>
#endif

namespace {

bool IsControl(unsigned char b)
{
    return (b < 0x20 && b != '\t' && b != '\n') || b == 0x7F;
}

// Whether a C1 control (U+0080 to U+009F, which terminals act on as they do on ESC
// sequences) starts at bytes[i] of a UTF-8 text: C2 80 to C2 9F.
bool IsUtf8C1(const std::string& bytes, std::size_t i)
{
    return static_cast<unsigned char>(bytes[i]) == 0xC2 && i + 1 < bytes.size() &&
           static_cast<unsigned char>(bytes[i + 1]) >= 0x80 &&
           static_cast<unsigned char>(bytes[i + 1]) <= 0x9F;
}

// Runs bytes through: control characters to escape(byte) (a C1 control of a UTF-8
// text as its code point), the runs between them to convert(first, count).
template <class Escape, class Convert>
void Split(const std::string& bytes, bool utf8, Escape&& escape, Convert&& convert)
{
    std::size_t run = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const bool c1 = utf8 && IsUtf8C1(bytes, i);
        if (!IsControl(b) && !c1) {
            ++i;
            continue;
        }
        convert(run, i - run);
        escape(c1 ? static_cast<unsigned char>(bytes[i + 1]) : b);
        i += c1 ? 2 : 1;
        run = i;
    }
    convert(run, bytes.size() - run);
}

#ifndef _WIN32

// Appends in[0, count) converted to out by converter (open); a byte that does not convert is
// spelled by CatVisible and the conversion goes on after it.
void ConvertShowing(CIconv& converter, const char* in, std::size_t count, std::string& out)
{
    char* from = const_cast<char*>(in);  // NOLINT: iconv's signature; it does not write
    std::size_t left = count;
    char buffer[4096];
    while (left > 0) {
        char* to = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t result = ::iconv(converter.Get(), &from, &left, &to, &room);
        out.append(buffer, sizeof buffer - room);
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // EILSEQ, or EINVAL for a character cut off at the end: its first byte
            // is shown, and the rest is tried again from the byte after it.
            out += CatVisible(static_cast<unsigned char>(*from));
            ++from;
            --left;
            static_cast<void>(::iconv(converter.Get(), nullptr, nullptr, nullptr, nullptr));
        }
    }
    // A stateful charset's closing shift sequence.
    char* to = buffer;
    std::size_t room = sizeof buffer;
    static_cast<void>(::iconv(converter.Get(), nullptr, nullptr, &to, &room));
    out.append(buffer, sizeof buffer - room);
}

// Whether a bidirectional control (U+202A to U+202E, U+2066 to U+2069) starts at
// bytes[i] of a UTF-8 text: E2 80 AA to E2 80 AE, E2 81 A6 to E2 81 A9.
bool IsUtf8BidirectionalControl(const std::string& bytes, std::size_t i)
{
    if (i + 2 >= bytes.size() || static_cast<unsigned char>(bytes[i]) != 0xE2)
        return false;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    const auto third = static_cast<unsigned char>(bytes[i + 2]);
    return (second == 0x80 || second == 0x81) && (third & 0xC0) == 0x80 &&
           IsBidirectionalControl(char32_t(0x2000) | char32_t(second & 0x3F) << 6 |
                                  char32_t(third & 0x3F));
}

// A UTF-8 text with its C1 controls (C2 80 to C2 9F) spelled as cat -v spells their code
// points: a code page may give one for a byte of its own (950's 0x80 is U+0080), and a
// UTF-8 terminal acts on it as on ESC. Its bidirectional controls, which would show the
// rest of the line in another order, are spelled byte by byte, as cat -v spells them.
std::string WithoutUtf8C1(const std::string& text)
{
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsUtf8C1(text, i)) {
            shown += CatVisible(static_cast<unsigned char>(text[i + 1]));
            ++i;
        } else if (IsUtf8BidirectionalControl(text, i)) {
            for (std::size_t k = 0; k < 3; ++k)
                shown += CatVisible(static_cast<unsigned char>(text[i + k]));
            i += 2;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

#endif

#ifdef _WIN32

// The bytes of the character of code page `page` that starts with byte b: the length of
// a UTF-8 sequence, 2 for a lead byte of a double-byte page, else 1.
std::size_t CharacterBytes(unsigned char b, unsigned page)
{
    if (page == 65001)
        return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return CCodePage::Ansi().IsLeadByte(b) ? 2 : 1;
}

// The bytes of code page `page` as UTF-16 for a console, with the escapes: character by
// character, so that one that does not convert is shown escaped and the rest still is
// (a lead byte and its trail byte, a UTF-8 sequence, or one byte).
std::wstring ConsoleText(const std::string& bytes, unsigned page)
{
    std::wstring shown;
    auto escape = [&](unsigned char b) {
        for (char c : CatVisible(b))
            shown += static_cast<wchar_t>(static_cast<unsigned char>(c));
    };
    auto convert = [&](std::size_t first, std::size_t count) {
        const char* run = bytes.data() + first;
        for (std::size_t i = 0; i < count;) {
            const auto b = static_cast<unsigned char>(run[i]);
            const std::size_t length = std::min(CharacterBytes(b, page), count - i);
            wchar_t wide[4];
            const int units = ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, run + i,
                                                    static_cast<int>(length), wide, 4);
            if (units == 1 && ((wide[0] >= 0x80 && wide[0] <= 0x9F) ||
                               IsBidirectionalControl(static_cast<char32_t>(wide[0])))) {
                // A C1 control, which a code page may give for a byte of its own (1252's
                // undefined 0x81, 950's 0x80): the console acts on it as on ESC. Or a
                // bidirectional control (UTF-8 holds them), which turns the line around.
                for (std::size_t k = 0; k < length; ++k)
                    escape(static_cast<unsigned char>(run[i + k]));
                i += length;
            } else if (units > 0) {
                shown.append(wide, static_cast<std::size_t>(units));
                i += length;
            } else {
                escape(b);
                ++i;
            }
        }
    };
    Split(bytes, page == 65001, escape, convert);
    return shown;
}

#endif

}  // namespace

std::string CatVisible(unsigned char b)
{
    std::string shown;
    if (b >= 0x80) {
        shown = "M-";
        b = static_cast<unsigned char>(b - 0x80);
    }
    if (b == 0x7F)
        return shown + "^?";
    if (b < 0x20 && !(shown.empty() && (b == '\t' || b == '\n')))
        return shown + "^" + static_cast<char>(b + 0x40);
    return shown + static_cast<char>(b);
}

#ifndef _WIN32

std::string TerminalText(const std::string& bytes, unsigned page, const char* charset)
{
    CIconv converter(charset, IconvCharsetOfCodePage(page).c_str());
    const bool utf8Terminal =
        ::strcasecmp(charset, "UTF-8") == 0 || ::strcasecmp(charset, "UTF8") == 0;
    std::string shown;
    Split(
        bytes, page == 65001, [&](unsigned char b) { shown += CatVisible(b); },
        [&](std::size_t first, std::size_t count) {
            if (converter.IsOpen()) {
                std::string piece;
                ConvertShowing(converter, bytes.data() + first, count, piece);
                shown += utf8Terminal ? WithoutUtf8C1(piece) : piece;
                return;
            }
            for (std::size_t i = first; i < first + count; ++i)
                shown += static_cast<unsigned char>(bytes[i]) < 0x80
                             ? std::string(1, bytes[i])
                             : CatVisible(static_cast<unsigned char>(bytes[i]));
        });
    return shown;
}

#endif

bool IsTerminal(std::FILE* out)
{
#ifdef _WIN32
    auto* const handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
#else
    return ::isatty(fileno(out)) == 1;
#endif
}

bool WriteStationBytes(const std::string& bytes, std::FILE* out)
{
    errno = 0;
    if (!IsTerminal(out)) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size())
            return true;
        if (errno == 0)
            errno = EIO;
        return false;
    }
    const unsigned page = CCodePage::Ansi().Number();
#ifdef _WIN32
    // The console takes UTF-16, whatever its own code page.
    const std::wstring shown = ConsoleText(bytes, page);
    auto* const handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    if (std::fflush(out) != 0)  // whatever went through the stream comes first
        return false;
    DWORD written = 0;
    if (!shown.empty() && !::WriteConsoleW(handle, shown.data(), static_cast<DWORD>(shown.size()),
                                           &written, nullptr)) {
        errno = EIO;
        return false;
    }
    return true;
#else
    // Only LC_CTYPE is taken from the environment, as for the messages.
    static_cast<void>(std::setlocale(LC_CTYPE, ""));
    const char* charset = nl_langinfo(CODESET);
    std::string shown = TerminalText(bytes, page, charset && *charset ? charset : "UTF-8");
    if (std::fwrite(shown.data(), 1, shown.size(), out) == shown.size())
        return true;
    if (errno == 0)
        errno = EIO;
    return false;
#endif
}

bool EndStationText(std::FILE* out, bool endsWithLineEnd)
{
    errno = 0;
    if (endsWithLineEnd || !IsTerminal(out) || std::fputc('\n', out) != EOF)
        return true;
    if (errno == 0)
        errno = EIO;
    return false;
}
