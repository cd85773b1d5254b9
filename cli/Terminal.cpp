#include "Terminal.h"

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

std::string SystemText(const char* text936)
{
#ifdef _WIN32
    // Through UTF-16 to the ANSI code page; on a Chinese station (936) nothing changes.
    const std::wstring wide = Widen(text936, 936);
    const int length = static_cast<int>(wide.size());
    const int count =
        ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (wide.empty() || count <= 0)
        return text936;
    std::string ansi(static_cast<std::size_t>(count), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, &ansi[0], count, nullptr, nullptr);
    return ansi;
#else
    // Only LC_CTYPE is taken from the environment, and only here, on the way to a
    // message: the locale archive is not loaded on a run that has nothing to say.
    // Where the locale cannot be set, C's stays, and its charset is the one named below.
    static_cast<void>(std::setlocale(LC_CTYPE, ""));
    const char* charset = nl_langinfo(CODESET);
    CIconv converter(charset && *charset ? charset : "UTF-8", "CP936");
    std::string converted;
    if (!converter.ConvertExactly(text936, std::strlen(text936), converted))
        return text936;  // a terminal that cannot show the text still gets its bytes
    return converted;
#endif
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
