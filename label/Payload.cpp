#include "Payload.h"

#include "CFile.h"
#include "CodePage.h"
#include "Exceptions.h"
#include "Messages.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>

// The payload is defined by a sequence of whole-text steps: split at LF, keep the
// reportable lines, join them with "#", then replace "UUID", then "SerialNumber", then
// remove CR, then turn "=" into "/", each replacement scanning the whole text by
// characters of the ANSI code page. Done literally that copies the rest of the text at
// every line. Here one scan does it all, and gives the same bytes, because:
// - the lines of the whole text start and end on character boundaries, so stepping
//   through each line alone meets the same boundaries as stepping through the text;
// - "UUID" and "SerialNumber" share no letter, so neither replacement creates or
//   destroys a match of the other, and "#" (which joins lines) is in neither word;
// - all four replacements act on single-byte characters, so each leaves the character
//   boundaries of the rest as they were; a CR removed later can join letters into a
//   new "UUID", which the earlier replacement never saw and so must stay as it is.

namespace {

constexpr char kMacAddress[] = "MACAddress";
constexpr long long kMacAddressLength = sizeof kMacAddress - 1;
constexpr char kUuid[] = "UUID";
constexpr long long kUuidLength = sizeof kUuid - 1;
constexpr char kSerialNumber[] = "SerialNumber";
constexpr long long kSerialNumberLength = sizeof kSerialNumber - 1;

// One line of the text, [begin, end), without its LF.
struct Line {
    long long begin;
    long long end;
};

// Scans the line that starts at `begin` (a character boundary) up to its LF or the
// text's end. Returns the line's end and tells whether it is reportable.
long long ScanLine(const char* text, long long begin, long long size, const CCodePage& page,
                   bool& reportable)
{
    bool sawEquals = false;
    bool hasValue = false;
    bool hasMacAddress = false;
    long long i = begin;
    while (i < size) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (page.IsLeadByte(b) && i + 1 < size) {
            hasValue = hasValue || sawEquals;  // a lead byte is never white space
            i += 2;
            continue;
        }
        if (b == '\n')
            break;
        if (sawEquals) {
            hasValue = hasValue || !CString::IsWhiteSpace(b);
        } else if (b == '=') {
            sawEquals = true;
        }
        // "MACAddress" holds no LF, so a match never runs into the next line.
        if (b == 'M' && !hasMacAddress && size - i >= kMacAddressLength &&
            std::memcmp(text + i, kMacAddress, kMacAddressLength) == 0) {
            hasMacAddress = true;
        }
        ++i;
    }
    reportable = sawEquals && hasValue && !hasMacAddress;
    return i;
}

// Calls f(line) for every reportable line, in order.
template <class F>
void ForEachReportableLine(const char* text, long long size, F&& f)
{
    const CCodePage& page = CCodePage::Ansi();
    long long begin = 0;
    for (;;) {
        bool reportable = false;
        const long long end = ScanLine(text, begin, size, page, reportable);
        if (reportable)
            f(Line{begin, end});
        if (end >= size)
            break;
        begin = end + 1;  // past the LF
    }
}

// Appends the line with the payload's substitutions applied.
void AppendSubstituted(const char* text, Line line, const CCodePage& page, CString::Bytes& out)
{
    long long i = line.begin;
    const long long end = line.end;
    while (i < end) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (page.IsLeadByte(b) && i + 1 < end) {
            out.append(text + i, 2);
            i += 2;
        } else if (b == 'U' && end - i >= kUuidLength && std::memcmp(text + i, kUuid, kUuidLength) == 0) {
            out.push_back('U');
            i += kUuidLength;
        } else if (b == 'S' && end - i >= kSerialNumberLength &&
                   std::memcmp(text + i, kSerialNumber, kSerialNumberLength) == 0) {
            out.push_back('S');
            i += kSerialNumberLength;
        } else if (b == '\r') {
            ++i;
        } else {
            out.push_back(b == '=' ? '/' : static_cast<char>(b));
            ++i;
        }
    }
}

} // namespace

bool IsReportableLine(const CString& line)
{
    bool reportable = false;
    const long long end = ScanLine(line.GetString(), 0, line.GetLength(), CCodePage::Ansi(), reportable);
    // A line holds no LF of its own; if it does, only what precedes it was scanned.
    return reportable && end == line.GetLength();
}

void SplitInfoLines(const CString& text, std::vector<CString>& lines)
{
    const char* bytes = text.GetString();
    ForEachReportableLine(bytes, text.GetLength(), [&](Line line) {
        lines.push_back(CString(bytes + line.begin, static_cast<int>(line.end - line.begin)));
    });
}

CString MakePayload(const char* text, std::size_t size)
{
    if (const void* nul = std::memchr(text, '\0', size))
        size = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    const CCodePage& page = CCodePage::Ansi();
    CString::Bytes out;
    // The payload is never longer than the text plus its closing LF CR: every byte
    // either stays or goes, and each "#" stands where an LF was.
    out.reserve(size + 2);
    bool first = true;
    ForEachReportableLine(text, static_cast<long long>(size), [&](Line line) {
        if (!first)
            out.push_back('#');
        first = false;
        AppendSubstituted(text, line, page, out);
    });
    out.append("\n\r", 2);
    if (out.size() > static_cast<std::size_t>(INT32_MAX))
        throw CInvalidArgException("The payload is too long.");
    return CString(std::move(out));
}

int BuildPayload(IMessageOwner* owner, char* buffer, std::int32_t& length)
{
    try {
        CString payload;
        {
            CFile file("Info.txt", CFile::modeRead);
            const std::uint64_t size = file.GetLength();
            if (size == 0) {
                file.Close();
                return 0;
            }
            if (size >= static_cast<std::uint64_t>(SIZE_MAX))
                throw CMemoryException();
            std::unique_ptr<char[]> bytes(new (std::nothrow) char[static_cast<std::size_t>(size) + 1]);
            if (!bytes)
                throw CMemoryException();
            // Bytes the read does not deliver (the file shrank) are simply not part of
            // the text, as if they had been left zero.
            const std::size_t got = file.Read(bytes.get(), static_cast<std::size_t>(size));
            file.Close();
            payload = MakePayload(bytes.get(), got);
        }
        if (buffer) {
            // The caller sized the buffer from the first call; a payload that grew
            // since would not fit, and must not be cut.
            if (length < 0 || payload.GetLength() > length)
                throw CInvalidArgException("Info.txt changed while it was read.");
            std::memcpy(buffer, payload.GetString(), static_cast<std::size_t>(payload.GetLength()));
            buffer[payload.GetLength()] = '\0';
        }
        length = payload.GetLength();
        return 1;
    } catch (...) {
        // Every failure, of whatever kind, is the one message: the station's user can
        // only try again. The file is closed and the buffers released by now.
        if (owner)
            owner->MessageBox(kInfoReadFailedText, nullptr, IMessageOwner::mbOk);
        return 0;
    }
}
