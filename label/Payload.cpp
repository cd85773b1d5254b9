#include "Payload.h"

#include "CFile.h"
#include "CodePage.h"
#include "Exceptions.h"
#include "Messages.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// The payload is written over the text as it is scanned: it is never longer than what
// has been read (each "#" stands where an LF was, everything else stays or goes).

namespace {

constexpr char kMacAddress[] = "MACAddress";
constexpr long long kMacAddressLength = sizeof kMacAddress - 1;
constexpr char kUuid[] = "UUID";
constexpr long long kUuidLength = sizeof kUuid - 1;
constexpr char kSerialNumber[] = "SerialNumber";
constexpr long long kSerialNumberLength = sizeof kSerialNumber - 1;

// What a byte means to the scan, so that the common byte costs one table look-up.
enum ByteClass : unsigned char {
    kCopy,            // copied as it is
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
        of[static_cast<unsigned char>('\r')] = kCarriageReturn;
        of[static_cast<unsigned char>('\n')] = kLineFeed;
        of[static_cast<unsigned char>('=')] = kEquals;
        of[static_cast<unsigned char>('M')] = kLetterM;
        of[static_cast<unsigned char>('U')] = kLetterU;
        of[static_cast<unsigned char>('S')] = kLetterS;
        // The lead bytes as at most two ranges (every double-byte page we know has one
        // or two), for the sixteen-byte scan; other pages go byte by byte.
        for (int b = 0x80; b < 256; ++b) {
            if (of[b] != kLead || (b > 0x80 && of[b - 1] == kLead))
                continue;
            int last = b;
            while (last < 255 && of[last + 1] == kLead)
                ++last;
            if (leadRanges < 2) {
                leadFirst[leadRanges] = static_cast<unsigned char>(b);
                leadLast[leadRanges] = static_cast<unsigned char>(last);
            }
            ++leadRanges;
        }
    }
    unsigned char of[256];
    int leadRanges = 0;  // ranges of lead bytes; 0 for a single-byte page
    unsigned char leadFirst[2] = {};
    unsigned char leadLast[2] = {};
};

bool MatchAt(const char* text, long long i, long long size, const char* word, long long length)
{
    return size - i >= length && std::memcmp(text + i, word, static_cast<std::size_t>(length)) == 0;
}

// Moves count bytes from text + i down to out (out <= text + i, the payload being
// written over the text it is made of).
void MoveDown(char* out, const char* from, long long count)
{
    if (out != from)
        std::memmove(out, from, static_cast<std::size_t>(count));
}

#if defined(__SSE2__)
// Bit k set when byte k of the chunk is a lead byte.
unsigned LeadMask(__m128i v, const ByteClasses& classes)
{
    unsigned mask = 0;
    for (int r = 0; r < classes.leadRanges; ++r) {
        // b in [first, last] exactly when b - first, wrapping, is at most last - first.
        const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(classes.leadFirst[r])));
        const __m128i width = _mm_set1_epi8(static_cast<char>(classes.leadLast[r] - classes.leadFirst[r]));
        mask |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(shifted, width), shifted)));
    }
    return mask;
}

// How many of the bytes just before position j of the chunk are lead bytes, counting
// back from j - 1 until one is not (at most j). The chunk starts on a character
// boundary, and so does every byte that follows a byte which is not a lead byte; the
// lead bytes of such a run pair up from its start, so byte j is a second byte exactly
// when the run is odd.
int LeadRunBefore(unsigned leads, int j)
{
    const unsigned below = (1u << j) - 1;
    const unsigned others = ~leads & below;
    return others == 0 ? j : j - 1 - (31 - __builtin_clz(others));
}
#endif

// Passes over the bytes from i (a character boundary) that are simply copied, with
// Emit moving them down to out, and returns the position of the first single-byte
// character with a meaning, or size. Two-byte characters are copied whole, whatever
// their second byte.
template <bool Emit>
long long CopyRun(const char* text, long long i, long long size, const ByteClasses& classes, char*& out)
{
#if defined(__SSE2__)
    // Sixteen bytes at a time: the bytes with a meaning are few, and text is mostly runs
    // without them.
    if (classes.leadRanges <= 2) {
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), eq = _mm_set1_epi8('=');
        const __m128i m = _mm_set1_epi8('M'), u = _mm_set1_epi8('U'), s = _mm_set1_epi8('S');
        while (size - i >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, eq), _mm_cmpeq_epi8(v, m))),
                _mm_or_si128(_mm_cmpeq_epi8(v, u), _mm_cmpeq_epi8(v, s)))));
            const unsigned leads = classes.leadRanges ? LeadMask(v, classes) : 0;
            long long step;  // bytes to copy, ending on a character boundary
            bool found = false;
            if (hits == 0) {
                // The next chunk must start on a boundary: take along the second byte
                // of a character that the last byte starts.
                step = (LeadRunBefore(leads, 16) & 1) && size - i > 16 ? 17 : 16;
            } else {
                const int j = __builtin_ctz(hits);
                found = (LeadRunBefore(leads, j) & 1) == 0;
                step = found ? j : j + 1;  // a second byte is copied with its character
            }
            if constexpr (Emit) {
                if (out + 16 <= text + i) {
                    // Far enough below not to overwrite bytes still to be read.
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
                    if (step == 17)
                        out[16] = text[i + 16];
                } else {
                    MoveDown(out, text + i, step);
                }
                out += step;
            }
            i += step;
            if (found)
                return i;
        }
    }
#endif
    while (i < size) {
        const unsigned char kind = classes.of[static_cast<unsigned char>(text[i])];
        const long long step = kind == kLead && i + 1 < size ? 2 : 1;  // a lone lead byte at the end is one
        if (kind != kCopy && kind != kLead)
            break;
        if constexpr (Emit) {
            MoveDown(out, text + i, step);
            out += step;
        }
        i += step;
    }
    return i;
}

// True when the value that starts at i (right after the line's first "=") holds a byte
// other than white space before the line's end. Character by character this is the
// same test: white space is single bytes below 0x80, so a run of it stays on character
// boundaries, and the first other byte either is the line's LF or belongs to the value.
bool HasValue(const char* text, long long i, long long size)
{
    while (i < size && text[i] != '\n' && CString::IsWhiteSpace(static_cast<unsigned char>(text[i])))
        ++i;
    return i < size && text[i] != '\n';
}

// Scans the line that starts at `begin` (a character boundary) up to its LF or the
// text's end, and tells whether it is reportable. With Emit, also writes the line with
// the payload's substitutions at out (at or below begin), advancing it. Returns the
// line's end (its LF, or size). No word searched for holds an LF, so no match runs
// into the next line. Nothing at or after the scan's position is ever written.
template <bool Emit>
long long ScanLine(const char* text, long long begin, long long size, const ByteClasses& classes,
                   bool& reportable, char*& out)
{
    bool sawEquals = false;
    bool hasValue = false;
    bool hasMacAddress = false;
    long long i = begin;
    for (;;) {
        i = CopyRun<Emit>(text, i, size, classes, out);
        if (i >= size)
            break;
        const char b = text[i];
        long long step = 1;
        switch (classes.of[static_cast<unsigned char>(b)]) {
        case kLineFeed:
            reportable = sawEquals && hasValue && !hasMacAddress;
            return i;
        case kCarriageReturn:
            break;
        case kEquals:
            if (!sawEquals)
                hasValue = HasValue(text, i + 1, size);
            sawEquals = true;
            if constexpr (Emit)
                *out++ = '/';
            break;
        case kLetterM:
            hasMacAddress = hasMacAddress || MatchAt(text, i, size, kMacAddress, kMacAddressLength);
            if constexpr (Emit)
                *out++ = b;
            break;
        case kLetterU:
            if (MatchAt(text, i, size, kUuid, kUuidLength))
                step = kUuidLength;
            if constexpr (Emit)
                *out++ = b;
            break;
        case kLetterS:
            if (MatchAt(text, i, size, kSerialNumber, kSerialNumberLength))
                step = kSerialNumberLength;
            if constexpr (Emit)
                *out++ = b;
            break;
        default:  // CopyRun passes over everything else
            break;
        }
        i += step;
    }
    reportable = sawEquals && hasValue && !hasMacAddress;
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

// Turns text[0, size) (up to its first NUL) into the payload, written over it from
// text[0]. text must hold size + 2 bytes: the payload can be the whole text plus LF CR.
// Returns the payload's length in bytes.
std::size_t MakePayloadInPlace(char* text, std::size_t size)
{
    if (const void* nul = std::memchr(text, '\0', size))
        size = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    const ByteClasses classes(CCodePage::Ansi());
    char* out = text;
    const long long length = static_cast<long long>(size);
    long long begin = 0;
    for (;;) {
        // Each line is written as it is scanned, after its "#", and taken back when it
        // turns out not to be reportable: one pass over the text.
        char* const lineStart = out;
        if (out != text)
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
    return static_cast<std::size_t>(out - text);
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
    CString::Bytes payload(text, size);
    payload.resize(size + 2);
    payload.resize(MakePayloadInPlace(&payload[0], size));
    if (payload.size() > static_cast<std::size_t>(INT32_MAX))
        throw CInvalidArgException("The payload is too long.");
    return CString(std::move(payload));
}

int BuildPayload(IMessageOwner* owner, char* buffer, std::int32_t& length)
{
    try {
        std::unique_ptr<char[]> text;
        std::size_t payloadLength = 0;
        {
            CFile file("Info.txt", CFile::modeRead);
            const std::uint64_t size = file.GetLength();
            if (size == 0) {
                file.Close();
                return 0;
            }
            if (size >= static_cast<std::uint64_t>(SIZE_MAX) - 2)
                throw CMemoryException();
            // Room for the payload, which is made in place: the text plus LF CR.
            text.reset(new (std::nothrow) char[static_cast<std::size_t>(size) + 2]);
            if (!text)
                throw CMemoryException();
            // Bytes the read does not deliver (the file shrank) are simply not part of
            // the text, as if they had been left zero.
            const std::size_t got = file.Read(text.get(), static_cast<std::size_t>(size));
            file.Close();
            payloadLength = MakePayloadInPlace(text.get(), got);
        }
        if (payloadLength > static_cast<std::size_t>(INT32_MAX))
            throw CInvalidArgException("The payload is too long.");
        if (buffer) {
            // The caller sized the buffer from the first call; a payload that grew
            // since would not fit, and must not be cut.
            if (length < 0 || payloadLength > static_cast<std::size_t>(length))
                throw CInvalidArgException("Info.txt changed while it was read.");
            std::memcpy(buffer, text.get(), payloadLength);
            buffer[payloadLength] = '\0';
        }
        length = static_cast<std::int32_t>(payloadLength);
        return 1;
    } catch (...) {
        // Every failure, of whatever kind, is the one message: the station's user can
        // only try again. The file is closed and the buffers released by now.
        if (owner)
            owner->MessageBox(kInfoReadFailedText, nullptr, IMessageOwner::mbOk);
        return 0;
    }
}
