#include "SerialScript.h"

#include "AtomicFile.h"
#include "CFile.h"
#include "CodePage.h"
#include "Exceptions.h"
#include "Messages.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr char kScriptName[] = "FlashSerialNumber.cmd";
constexpr int kSerialMarkerLength = sizeof kSerialMarker - 1;  // bytes: 16

// The script's whole content as text. The text model has no room for a NUL byte (the
// text would end there and the rewrite would lose every byte after it), so such a
// script is refused, as is one too long for a CString.
CString ReadScript(CFile& file)
{
    const std::uint64_t size = file.GetLength();
    if (size > static_cast<std::uint64_t>(INT_MAX))
        throw CFileException(CFileException::invalidFile, 0, file.GetFilePath());
    CString text;
    char* bytes = text.GetBuffer(static_cast<int>(size));
    // A file that shrank since GetLength simply has a shorter text.
    const std::size_t got = file.Read(bytes, static_cast<std::size_t>(size));
    if (std::memchr(bytes, '\0', got))
        throw CFileException(CFileException::invalidFile, 0, file.GetFilePath());
    text.ReleaseBuffer(static_cast<int>(got));
    return text;
}

} // namespace

bool IsAcceptableSerialNumber(const CString& serialNumber)
{
    const char* bytes = serialNumber.GetString();
    const int length = serialNumber.GetLength();
    // Byte by byte rather than by characters: no double-byte code page has a second
    // byte below 0x40 or equal to 0x7F, so a byte refused here is never the second
    // half of a character.
    for (int i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x20 || b == 0x7F || b == '"')
            return false;
    }
    // A lead byte left alone at the very end would pair with the token's closing
    // quote into one character: the next patch would then look for the closing quote
    // further on and take everything up to the next quote of the script as the token.
    const CCodePage& page = CCodePage::Ansi();
    int last = 0;  // start of the last character
    for (int i = 0; i < length; i += page.CharLength(bytes, i, length))
        last = i;
    return length == 0 || last != length - 1 || !page.IsLeadByte(static_cast<unsigned char>(bytes[last]));
}

bool PatchScriptText(const CString& script, const CString& serialNumber, CString& out)
{
    const int a = script.Find(kSerialMarker);
    if (a < 0)
        return false;
    // The closing quote is searched from the byte after the colon, so the marker's own
    // quote never closes the token.
    const int b = script.Find('"', a + kSerialMarkerLength);
    if (b < 0)
        return false;
    const CString oldToken = script.Mid(a, b - a + 1);
    CString newToken;
    // The serial number is the argument of the format, never part of it: "%" in it is
    // copied as it is.
    newToken.Format(kSerialTokenFormat, serialNumber.GetString());
    if (oldToken == newToken)
        return false;
    CString patched(script);
    patched.Replace(oldToken, newToken);
    out = patched;
    return true;
}

int PatchSerialScript(const CString& serialNumber)
{
    if (!IsAcceptableSerialNumber(serialNumber))
        throw CInvalidArgException(kSerialNumberRefusedText);

    // Read and decide while holding the script without sharing, so that a script the
    // station has open fails here, before anything is written.
    CFile script(kScriptName, CFile::modeReadWrite);
    CString patched;
    if (!PatchScriptText(ReadScript(script), serialNumber, patched)) {
        // Nothing to change: the script is left as it is, not even rewritten.
        script.Close();
        return 1;
    }

    // The new script is written beside the old one and moved over it in one step, so
    // a failure or a power cut at any point leaves the old script or the new one,
    // whole, never an emptied file. The old one must be closed before the move, as
    // Windows does not replace a file that is held open.
    CAtomicFile replacement(kScriptName);
    replacement.Write(patched.GetString(), static_cast<std::size_t>(patched.GetLength()));
    script.Close();
    replacement.Commit(true);
    return 1;
}
