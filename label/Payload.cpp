#include "Payload.h"

#include "CFile.h"
#include "CodePage.h"
#include "Exceptions.h"
#include "Messages.h"

#include <climits>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

// What a byte means to the scan, so that the common byte costs one table look-up.
enum ByteClass : unsigned char {
    kCopy,            // copied as it is (white space too: the value test looks back)
    kCarriageReturn,  // removed from the payload
    kLineFeed,        // ends the line
    kEquals,          // the first one splits key and value; every one becomes "/"
    kLetterM,         // may start "MACAddress"
    kLetterU,         // may start "UUID"
    kLetterS,         // may start "SerialNumber"
    kLead,            // starts a two-byte character
};

struct ByteClasses {
    explicit ByteClasses(const CCodePage& page)
    {
        for (int b = 0; b < 256; ++b)
            of[b] = page.IsLeadByte(static_cast<unsigned char>(b)) ? kLead : kCopy;
        highBytesMayLead = page.IsDoubleByte();
        of[static_cast<unsigned char>('\r')] = kCarriageReturn;
        of[static_cast<unsigned char>('\n')] = kLineFeed;
        of[static_cast<unsigned char>('=')] = kEquals;
        of[static_cast<unsigned char>('M')] = kLetterM;
        of[static_cast<unsigned char>('U')] = kLetterU;
        of[static_cast<unsigned char>('S')] = kLetterS;
    }
    unsigned char of[256];
    bool highBytesMayLead = false;  // some byte of 0x80 or above starts two-byte characters
};

bool MatchAt(const char* text, long long i, long long size, const char* word, long long length)
{
    return size - i >= length && std::memcmp(text + i, word, static_cast<std::size_t>(length)) == 0;
}

// Extra bytes at the end of the payload's buffer, so that runs can be copied sixteen
// bytes at a time; what is written past the payload's end is cut off.
constexpr std::size_t kCopySlack = 16;

// Passes over the bytes from i on that are simply copied, and with Emit copies them to
// out (which may receive up to kCopySlack bytes more, to be overwritten). Returns the
// first byte with a meaning, or size.
template <bool Emit>
long long CopyRun(const char* text, long long i, long long size, const ByteClasses& classes, char*& out)
{
#if defined(__SSE2__)
    // Sixteen bytes at a time: the bytes with a meaning are few, and text is mostly runs
    // without them. A high byte is only a candidate, settled by the table.
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), eq = _mm_set1_epi8('=');
    const __m128i m = _mm_set1_epi8('M'), u = _mm_set1_epi8('U'), s = _mm_set1_epi8('S');
    while (size - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        if constexpr (Emit)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, eq), _mm_cmpeq_epi8(v, m))),
            _mm_or_si128(_mm_cmpeq_epi8(v, u), _mm_cmpeq_epi8(v, s)));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (classes.highBytesMayLead)
            mask |= static_cast<unsigned>(_mm_movemask_epi8(v));
        const long long step = mask == 0 ? 16 : __builtin_ctz(mask);
        i += step;
        if constexpr (Emit)
            out += step;
        if (step < 16) {
            if (classes.of[static_cast<unsigned char>(text[i])] != kCopy)
                return i;
            ++i;  // a high byte that leads nothing here: already copied
            if constexpr (Emit)
                ++out;
        }
    }
#endif
    while (i < size && classes.of[static_cast<unsigned char>(text[i])] == kCopy) {
        if constexpr (Emit)
            *out++ = text[i];
        ++i;
    }
    return i;
}

// True when [begin, end) holds a byte that is not white space. Character by character
// this is the same test: a two-byte character starts with a lead byte (0x81 or above),
// which is never white space.
bool HasNonWhiteSpace(const char* text, long long begin, long long end)
{
    for (long long i = begin; i < end; ++i)
        if (!CString::IsWhiteSpace(static_cast<unsigned char>(text[i])))
            return true;
    return false;
}

// Scans the line that starts at `begin` (a character boundary) up to its LF or the
// text's end, and tells whether it is reportable. With Emit, also writes the line with
// the payload's substitutions at out, advancing it. Returns the line's end (its LF, or
// size). No word searched for holds an LF, so no match runs into the next line.
template <bool Emit>
long long ScanLine(const char* text, long long begin, long long size, const ByteClasses& classes,
                   bool& reportable, char*& out)
{
    long long equals = -1;  // the first "=" of the line
    bool hasMacAddress = false;
    long long i = begin;
    for (;;) {
        // Most bytes are copied as they are: take them as a run.
        i = CopyRun<Emit>(text, i, size, classes, out);
        if (i >= size)
            break;
        const char b = text[i];
        const unsigned char kind = classes.of[static_cast<unsigned char>(b)];
        if (kind == kLineFeed)
            break;
        switch (kind) {
        case kCarriageReturn:
            ++i;
            break;
        case kEquals:
            if constexpr (Emit)
                *out++ = '/';
            if (equals < 0)
                equals = i;
            ++i;
            break;
        case kLetterM:
            hasMacAddress = hasMacAddress || MatchAt(text, i, size, kMacAddress, kMacAddressLength);
            if constexpr (Emit)
                *out++ = b;
            ++i;
            break;
        case kLetterU:
            if constexpr (Emit)
                *out++ = b;
            i += MatchAt(text, i, size, kUuid, kUuidLength) ? kUuidLength : 1;
            break;
        case kLetterS:
            if constexpr (Emit)
                *out++ = b;
            i += MatchAt(text, i, size, kSerialNumber, kSerialNumberLength) ? kSerialNumberLength : 1;
            break;
        default:  // kLead: with the byte after it one character, whatever that byte is
            if constexpr (Emit)
                *out++ = b;
            if (i + 1 < size) {
                if constexpr (Emit)
                    *out++ = text[i + 1];
                i += 2;
            } else {
                ++i;  // a lead byte at the very end stands alone
            }
            break;
        }
    }
    reportable = equals >= 0 && !hasMacAddress && HasNonWhiteSpace(text, equals + 1, i);
    return i;
}

// Calls f(begin, end) for every reportable line, in order.
template <class F>
void ForEachReportableLine(const char* text, long long size, F&& f)
{
    const ByteClasses classes(CCodePage::Ansi());
    char* noOutput = nullptr;
    long long begin = 0;
    for (;;) {
        bool reportable = false;
        const long long end = ScanLine<false>(text, begin, size, classes, reportable, noOutput);
        if (reportable)
            f(begin, end);
        if (end >= size)
            break;
        begin = end + 1;  // past the LF
    }
}

} // namespace

bool IsReportableLine(const CString& line)
{
    bool reportable = false;
    char* noOutput = nullptr;
    const long long end = ScanLine<false>(line.GetString(), 0, line.GetLength(), ByteClasses(CCodePage::Ansi()),
                                          reportable, noOutput);
    // A line holds no LF of its own; if it does, only what precedes it was scanned.
    return reportable && end == line.GetLength();
}

void SplitInfoLines(const CString& text, std::vector<CString>& lines)
{
    const char* bytes = text.GetString();
    ForEachReportableLine(bytes, text.GetLength(), [&](long long begin, long long end) {
        lines.push_back(CString(bytes + begin, static_cast<int>(end - begin)));
    });
}

CString MakePayload(const char* text, std::size_t size)
{
    if (const void* nul = std::memchr(text, '\0', size))
        size = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    const ByteClasses classes(CCodePage::Ansi());
    // The payload is never longer than the text plus its closing LF CR: every byte
    // either stays or goes, and each "#" stands where an LF was.
    CString::Bytes payload(size + 2 + kCopySlack, '\0');
    char* const start = &payload[0];
    char* out = start;
    const long long length = static_cast<long long>(size);
    long long begin = 0;
    for (;;) {
        // Each line is written as it is scanned, after its "#", and taken back when it
        // turns out not to be reportable: one pass over the text.
        char* const lineStart = out;
        if (out != start)
            *out++ = '#';
        bool reportable = false;
        const long long end = ScanLine<true>(text, begin, length, classes, reportable, out);
        if (!reportable)
            out = lineStart;
        if (end >= length)
            break;
        begin = end + 1;  // past the LF
    }
    *out++ = '\n';
    *out++ = '\r';
    payload.resize(static_cast<std::size_t>(out - start));
    if (payload.size() > static_cast<std::size_t>(INT32_MAX))
        throw CInvalidArgException("The payload is too long.");
    return CString(std::move(payload));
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
