#pragma once
// Message boxes through the wide API.
//
// The program's texts are bytes in a known code page: the station's own in 936, whatever
// the system's ANSI code page is (label/Messages.h), the framework's and the names of
// files in the ANSI code page. MessageBoxA would read every one of them in the ANSI code
// page, so a Chinese text would be garbage on a system whose page is 1252, 950 or UTF-8
// (65001, "Beta: Unicode UTF-8 for worldwide language support"). Each text is turned
// into UTF-16 from its own code page here and shown with MessageBoxW, so that it reads
// the same on every system.

#include "Win32.h"

#include <string>

// bytes (NUL-terminated, null for "") in codePage (CP_ACP: the ANSI code page) as
// UTF-16 in out, and true, when every byte sequence is a character of the page
// (MultiByteToWideChar with MB_ERR_INVALID_CHARS); false, out unspecified, otherwise.
bool MultiByteToWideExactly(const char* bytes, UINT codePage, std::wstring& out);

// bytes in codePage as UTF-16 for the screen: exactly when they are all characters of
// the page; otherwise converted leniently, a byte the page does not define showing as
// the system's replacement character, so that a box still says what it can.
std::wstring MultiByteForScreen(const char* bytes, UINT codePage);

// MessageBoxW owned by owner (may be null) with text in textCodePage and caption in
// captionCodePage, each converted as MultiByteForScreen does; type is MB_... flags.
// Returns the button pressed (IDOK ...), 0 when the box could not be shown.
int ShowWideMessageBox(HWND owner, const char* text, UINT textCodePage, const char* caption,
                       UINT captionCodePage, UINT type) noexcept;
