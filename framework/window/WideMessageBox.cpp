#include "WideMessageBox.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

// bytes in codePage as UTF-16 with flags; false when the system refuses them.
bool Convert(const char* bytes, UINT codePage, DWORD flags, std::wstring& out)
{
    out.clear();
    const std::size_t length = bytes ? std::strlen(bytes) : 0;
    if (length == 0)
        return true;
    if (length > static_cast<std::size_t>(INT_MAX))
        return false;
    const int size = static_cast<int>(length);
    const int units = ::MultiByteToWideChar(codePage, flags, bytes, size, nullptr, 0);
    if (units <= 0)
        return false;
    out.resize(static_cast<std::size_t>(units));
    const int written = ::MultiByteToWideChar(codePage, flags, bytes, size, out.data(), units);
    return written == units;
}

}  // namespace

bool MultiByteToWideExactly(const char* bytes, UINT codePage, std::wstring& out)
{
    return Convert(bytes, codePage, MB_ERR_INVALID_CHARS, out);
}

std::wstring MultiByteForScreen(const char* bytes, UINT codePage)
{
    std::wstring out;
    if (MultiByteToWideExactly(bytes, codePage, out))
        return out;
    // Not valid in its page (no text of the program is; a file's name could be): the
    // lenient conversion keeps every character that is one.
    if (Convert(bytes, codePage, 0, out))
        return out;
    return std::wstring();  // not even that: the box goes without this text
}

int ShowWideMessageBox(HWND owner, const char* text, UINT textCodePage, const char* caption,
                       UINT captionCodePage, UINT type) noexcept
{
    try {
        const std::wstring wideText = MultiByteForScreen(text, textCodePage);
        const std::wstring wideCaption = MultiByteForScreen(caption, captionCodePage);
        return ::MessageBoxW(owner, wideText.c_str(), wideCaption.c_str(), type);
    } catch (const std::bad_alloc&) {
        // No memory for the UTF-16 copies: the bytes as they are still make a box (a
        // Chinese text reads right at least where the ANSI code page is 936).
        return ::MessageBoxA(owner, text, caption, type);
    }
}
