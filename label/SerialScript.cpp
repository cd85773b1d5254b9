#include "SerialScript.h"

#include "Exceptions.h"
#include "Messages.h"
#include "file/AtomicFile.h"
#include "file/CFile.h"
#include "text/CodePage.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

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

}  // namespace

bool IsAcceptableSerialNumber(const CString& serialNumber)
{
    const char* bytes = serialNumber.GetString();
    const auto length = static_cast<std::size_t>(serialNumber.GetLength());
    // Byte by byte, wherever a byte stands: whether a byte is the second byte of a
    // double-byte character depends on the code page cmd reads the script in, and a
    // script may be run in another than the one this check assumes (0x81 0x7C is a
    // character in 932, 936 and 950, none in 949, and a byte and a pipe in 1252).
    for (std::size_t i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x20 || b == 0x7F || std::strchr(kRefusedSerialBytes, b))
            return false;
    }
    // Text of the ANSI code page, as the station's programs will read it: no byte the
    // page leaves undefined, no lead byte without its second byte (one alone at the end
    // would take the token's closing quote as its second byte), no overlong UTF-8.
    std::u16string text;
    if (!CCodePage::Ansi().ToUtf16Exactly(bytes, length, text))
        return false;
    // Nor a C1 control character: Windows gives the bytes that 1252 leaves undefined
    // (0x81, 0x8D, 0x8F, 0x90, 0x9D) as these, where iconv refuses them. Nor a character
    // that is invisible or reorders what an editor, a terminal or a label shows: a serial
    // number holding one reads as another. Each is a single UTF-16 unit.
    return std::none_of(text.begin(), text.end(), [](char16_t unit) {
        return (unit >= 0x80 && unit <= 0x9F) || IsInvisibleOrReordering(unit);
    });
}

CString SerialToken(const CString& serialNumber)
{
    CString token;
    // The serial number is the argument of the format, never part of it: "%" in it
    // (refused by the callers, but not by the format) is copied as it is.
    token.Format(kSerialTokenFormat, serialNumber.GetString());
    return token;
}

int LongestLineHolding(const CString& text, const CString& token)
{
    if (token.IsEmpty())
        return 0;
    const char* bytes = text.GetString();
    const int length = text.GetLength();
    const CCodePage& page = CCodePage::Ansi();
    int longest = 0;
    for (int at = text.Find(token.GetString()); at >= 0;) {
        // LF is never the second byte of a character: the line's ends are found byte
        // by byte.
        int start = at;
        while (start > 0 && bytes[start - 1] != '\n')
            --start;
        int end = at + token.GetLength();
        while (end < length && bytes[end] != '\n')
            ++end;
        int characters = 0;
        for (int i = start; i < end; i += page.CharLength(bytes, i, end))
            characters += bytes[i] != '\r';
        if (characters > longest)
            longest = characters;
        at = text.Find(token.GetString(), end);  // on a later line
    }
    return longest;
}

bool HasSerialToken(const CString& script)
{
    const int a = script.Find(kSerialMarker);
    return a >= 0 && script.Find('"', a + kSerialMarkerLength) >= 0;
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
    const CString newToken = SerialToken(serialNumber);
    if (oldToken == newToken)
        return false;
    CString patched(script);
    patched.Replace(oldToken, newToken);
    out = patched;
    return true;
}

int PatchSerialScript(const CString& serialNumber, const char* fileName,
                      SerialPatchOutcome* outcome)
{
    if (!IsAcceptableSerialNumber(serialNumber))
        throw CInvalidArgException(kSerialNumberRefusedText);

    // Read and decide while holding the script without sharing, so that a script the
    // station has open fails here, before anything is written.
    CFile script(fileName, CFile::modeReadWrite);
    const CString text = ReadScript(script);
    CString patched;
    const bool changes = PatchScriptText(text, serialNumber, patched);
    // cmd takes no more than kCmdLineLimit characters of a line as one: a longer token
    // line would not run as written. Judged on the script as it would be run, so that
    // a script already holding this too long token is refused as well; nothing has been
    // written yet.
    if (LongestLineHolding(changes ? patched : text, SerialToken(serialNumber)) > kCmdLineLimit)
        throw CInvalidArgException(kSerialNumberTooLongText);
    if (!changes) {
        // Nothing to change: the script is left as it is, not even rewritten.
        script.Close();
        if (outcome)
            *outcome =
                HasSerialToken(text) ? SerialPatchOutcome::unchanged : SerialPatchOutcome::noToken;
        return 1;
    }

    // The new script is written beside the old one and moved over it in one step, so
    // a failure or a power cut at any point leaves the old script or the new one,
    // whole, never an emptied file. The file replaced is the file read, found through
    // the one resolution of the name the open made: a name flipped meanwhile cannot
    // send the new script elsewhere. The old one must be closed before the move, as
    // Windows does not replace a file that is held open.
    CAtomicFile replacement(script);
    replacement.Write(patched.GetString(), static_cast<std::size_t>(patched.GetLength()));
    script.Close();
    replacement.Commit(true);
    if (outcome)
        *outcome = SerialPatchOutcome::patched;
    return 1;
}
