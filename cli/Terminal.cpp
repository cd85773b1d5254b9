#include "Terminal.h"

#include "MessageLanguage.h"
#include "TerminalPayload.h"
#include "text/CodePage.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include "text/Iconv.h"
#include "text/Utf8.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32

// text converted from code page `from` to UTF-16; empty when it cannot be.
std::wstring Widen(const std::string& text, unsigned from)
{
    if (text.empty())
        return std::wstring();
    const int size = static_cast<int>(text.size());
    const int count = ::MultiByteToWideChar(from, 0, text.data(), size, nullptr, 0);
    if (count <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    ::MultiByteToWideChar(from, 0, text.data(), size, wide.data(), count);
    return wide;
}

// cat -v's spelling of a UTF-16 unit that a console would act on or that turns the line
// around, as UTF-8 bytes are spelled on Linux; the unit itself otherwise. lastUnit: an
// LF there ends the message and stays.
std::wstring VisibleUnit(wchar_t unit, bool lastUnit)
{
    std::string spelled;
    if ((unit < 0x20 && unit != L'\t' && !(unit == L'\n' && lastUnit)) || unit == 0x7F)
        spelled = unit == L'\n' ? "^J" : CatVisible(static_cast<unsigned char>(unit));
    else if (unit >= 0x80 && unit <= 0x9F)
        spelled = CatVisible(static_cast<unsigned char>(unit));
    else if (IsBidirectionalControl(static_cast<char32_t>(unit)))
        for (const unsigned b : {0xE2u, 0x80u | (unit >> 6 & 0x3Fu), 0x80u | (unit & 0x3Fu)})
            spelled += CatVisible(static_cast<unsigned char>(b));
    else
        return std::wstring(1, unit);
    return std::wstring(spelled.begin(), spelled.end());
}

// everyLine: a listing of lines, each LF kept; else a message, whose last LF alone is.
std::wstring VisibleConsoleMessage(const std::wstring& wide, bool everyLine)
{
    std::wstring shown;
    for (std::size_t i = 0; i < wide.size(); ++i)
        shown += VisibleUnit(wide[i], everyLine || i + 1 == wide.size());
    return shown;
}

#else

// b (below 0x80) as a message on a terminal shows it: a control but TAB spelled, an LF
// too unless it ends the message.
std::string VisibleAscii(unsigned char b, bool last)
{
    if (b == '\n')
        return last ? "\n" : "^J";
    if ((b < 0x20 && b != '\t') || b == 0x7F)
        return CatVisible(b);
    return std::string(1, static_cast<char>(b));
}

// text[i, i + count) as cat -v spells each byte.
std::string CatVisibleBytes(const std::string& text, std::size_t i, std::size_t count)
{
    std::string shown;
    for (std::size_t k = 0; k < count; ++k)
        shown += CatVisible(static_cast<unsigned char>(text[i + k]));
    return shown;
}

#endif

}  // namespace

#ifndef _WIN32

std::string VisibleMessage(const std::string& text, const char* charset)
{
    const bool utf8 = ::strcasecmp(charset, "UTF-8") == 0 || ::strcasecmp(charset, "UTF8") == 0;
    // C's charset: a byte of 0x80 and above is no character, and an 8-bit terminal
    // takes 0x9B for ESC [.
    const bool ascii = ::strcasecmp(charset, "ANSI_X3.4-1968") == 0 ||
                       ::strcasecmp(charset, "ASCII") == 0 ||
                       ::strcasecmp(charset, "US-ASCII") == 0;
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (b < 0x80) {
            shown += VisibleAscii(b, i + 1 == text.size());
        } else if (utf8) {
            const Utf8Character character = DecodeUtf8(text.data() + i, text.size() - i);
            length = character.length;
            const char32_t codePoint = character.codePoint;
            if (length > 0 && codePoint > 0x9F && !IsBidirectionalControl(codePoint))
                shown.append(text, i, length);
            else  // no character, a C1 control or a bidirectional control: by bytes
                shown += CatVisibleBytes(text, i, length = std::max<std::size_t>(length, 1));
        } else {
            // ASCII holds no such byte; another charset (GBK, ...) has its characters
            // passed as they are.
            shown += ascii ? CatVisible(b) : std::string(1, static_cast<char>(b));
        }
        i += length;
    }
    return shown;
}

#endif

namespace {

// text936 (code page 936) in the terminal's charset, exactly, into out; false when the
// charset cannot hold every character of it.
bool ChineseForTerminal(const char* text936, std::string& out)
{
#ifdef _WIN32
    // Through UTF-16 to the ANSI code page; on a Chinese station (936) nothing changes.
    const std::wstring wide = Widen(text936, 936);
    const int length = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    const int count = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                            nullptr, 0, nullptr, &usedDefault);
    if (wide.empty() || count <= 0 || usedDefault)
        return false;
    std::string ansi(static_cast<std::size_t>(count), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, ansi.data(), count,
                          nullptr, &usedDefault);
    if (usedDefault)
        return false;
    out = ansi;
    return true;
#else
    // Only LC_CTYPE is taken from the environment, and only here, on the way to a
    // message: the locale archive is not loaded on a run that has nothing to say.
    // Where the locale cannot be set, C's stays, and its charset (ASCII) holds no
    // Chinese.
    static_cast<void>(std::setlocale(LC_CTYPE, ""));
    const char* charset = nl_langinfo(CODESET);
    CIconv converter(charset && *charset ? charset : "ANSI_X3.4-1968", "CP936");
    return converter.ConvertExactly(text936, std::strlen(text936), out);
#endif
}

// text's ASCII, with "?" for every byte past it: what a terminal of any charset shows.
std::string AsciiOnly(const std::string& text)
{
    std::string ascii = text;
    for (char& c : ascii)
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '?';
    return ascii;
}

}  // namespace

std::string LocaleText(const char* chinese936, const std::string& english)
{
    std::string chinese;
    if (MessagesInChinese() && ChineseForTerminal(chinese936, chinese))
        return chinese;
    return english;
}

std::string SystemText(const char* text936)
{
    const std::string english = EnglishOfSystemText(text936);
    if (!english.empty())
        return LocaleText(text936, english);
    // A text without a twin: as the terminal can show it, never its raw bytes.
    std::string chinese;
    return ChineseForTerminal(text936, chinese) ? chinese : AsciiOnly(text936);
}

namespace {

// How a text goes to a terminal: as it is, as one message, or as a listing of lines.
enum class Escaping { none, message, listing };

bool WriteShown(std::FILE* stream, const std::string& text, Escaping escaping)
{
#ifdef _WIN32
    const HANDLE handle = ::GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        std::wstring wide = Widen(text, CP_ACP);
        if (escaping != Escaping::none)
            wide = VisibleConsoleMessage(wide, escaping == Escaping::listing);
        // What went out through the stream first stays first; a failed flush shows again
        // at the fwrite and fflush below.
        static_cast<void>(std::fflush(stream));
        DWORD written = 0;
        if (!wide.empty() && ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()),
                                             &written, nullptr))
            return true;
    }
    const std::string& shown = text;
#else
    std::string shown;
    if (escaping != Escaping::none && ::isatty(::fileno(stream)) == 1) {
        // The charset as SystemText takes it: LC_CTYPE from the environment.
        static_cast<void>(std::setlocale(LC_CTYPE, ""));
        const char* charset = nl_langinfo(CODESET);
        charset = charset && *charset ? charset : "UTF-8";
        if (escaping == Escaping::message) {
            shown = VisibleMessage(text, charset);
        } else {
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
                shown += VisibleMessage(text.substr(at, end - at), charset);
                at = end;
            }
        }
    } else {
        shown = text;
    }
#endif
    errno = 0;
    const bool written = std::fwrite(shown.data(), 1, shown.size(), stream) == shown.size();
    if (std::fflush(stream) != 0 || !written) {
        if (errno == 0)
            errno = EIO;
        return false;
    }
    return true;
}

}  // namespace

bool WriteAllText(std::FILE* stream, const std::string& text)
{
    return WriteShown(stream, text, stream == stderr ? Escaping::message : Escaping::none);
}

void WriteListing(std::FILE* stream, const std::string& text)
{
    // A listing that cannot be written has nowhere else to go.
    static_cast<void>(WriteShown(stream, text, Escaping::listing));
}

void WriteText(std::FILE* stream, const std::string& text)
{
    // A message or listing that cannot be written has nowhere else to go.
    static_cast<void>(WriteAllText(stream, text));
}

void Report(const std::string& line)
{
    WriteText(stderr, "tarvik-label: " + line + "\n");
}
