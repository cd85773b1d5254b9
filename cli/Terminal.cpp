#include "Terminal.h"

#include "MessageLanguage.h"

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include "text/Iconv.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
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
    ::MultiByteToWideChar(from, 0, text.data(), size, &wide[0], count);
    return wide;
}

#else

#endif

}  // namespace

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
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, &ansi[0], count,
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

void WriteText(std::FILE* stream, const std::string& text)
{
#ifdef _WIN32
    const HANDLE handle = ::GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        const std::wstring wide = Widen(text, CP_ACP);
        // What went out through the stream first stays first; a failed flush shows again
        // at the fwrite and fflush below.
        static_cast<void>(std::fflush(stream));
        DWORD written = 0;
        if (!wide.empty() && ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()),
                                             &written, nullptr))
            return;
    }
#endif
    // A message or listing that cannot be written has nowhere else to go.
    static_cast<void>(std::fwrite(text.data(), 1, text.size(), stream));
    static_cast<void>(std::fflush(stream));
}

void Report(const std::string& line)
{
    WriteText(stderr, "tarvik-label: " + line + "\n");
}
