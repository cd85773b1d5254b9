/*
 * Sends the text either as UTF-16 to a Windows console or as unchanged bytes through the stream,
 * and flushes on both routes.
 */
#include "ConsoleText.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#endif

bool WriteUtf8Text(const std::string& text, std::FILE* out)
{
#ifdef _WIN32
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, so redirected output falls through to the byte
    // route.
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        const int size = static_cast<int>(text.size());
        // This call only counts: the two bytes C3 A9 give one unit.
        const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(units), L'\0');
        if (units > 0)
            MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], units);
        std::fflush(out);  // whatever went through the stream comes first
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                           nullptr)) {
            errno = EIO;
            return false;
        }
        return true;
    }
    _setmode(_fileno(out), _O_BINARY);  // LF line ends, byte for byte as on Linux
#endif
    // Cleared so that an earlier call's error is not reported as this one's; EIO fills in where
    // the stream sets none.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        if (errno == 0)
            errno = EIO;
        return false;
    }
    return true;
}
