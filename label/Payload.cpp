#include "Payload.h"

#include "Exceptions.h"
#include "InfoText.h"
#include "Messages.h"
#include "file/CFile.h"
#include "text/CodePage.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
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
//
// The text is read in chunks into one buffer, and only whole lines are scanned: the
// unfinished last line of a chunk moves to the front of the buffer and is scanned
// with the next one (the buffer grows for a line longer than itself). A line starts on
// a character boundary, so each chunk's scan starts on one too. The payload of a chunk
// is written over the chunk as it is scanned: it is never longer than what has been
// read, with one byte in front of the chunk for the "#" that joins its first line to
// the payload before it (every other "#" stands where an LF was).
//
// The scan takes 64 bytes at a time: one set of comparisons marks the bytes with a
// meaning (CR, LF, "=", and where the first four bytes of "MACAddress", "UUID" or
// "SerialNumber" stand), and another the lead bytes of a double-byte page; the second bytes
// of characters follow from the lead bytes without a loop, and the marks on them are
// dropped. Only marked bytes are visited; the runs between them are moved in blocks.

namespace {

constexpr char kMacAddress[] = "MACAddress";
constexpr std::size_t kMacAddressLength = sizeof kMacAddress - 1;
constexpr char kUuid[] = "UUID";
constexpr std::size_t kUuidLength = sizeof kUuid - 1;
constexpr char kSerialNumber[] = "SerialNumber";
constexpr std::size_t kSerialNumberLength = sizeof kSerialNumber - 1;

// Bytes readable after the end of the text in the chunk buffer, so that moves and
// loads may run over in sixteen-byte blocks; also the room for the final LF CR.
constexpr std::size_t kPadding = 64;

// Which bytes mean something to the scan, and the code page's lead bytes.
struct ByteClasses {
    explicit ByteClasses(const CCodePage& page)
    {
        for (int b = 0; b < 256; ++b) {
            lead[b] = page.IsLeadByte(static_cast<unsigned char>(b));
            marked[b] = false;
        }
        for (char c : {'\r', '\n', '=', 'M', 'U', 'S'})
            marked[static_cast<unsigned char>(c)] = true;
        // The lead bytes as at most two ranges (every double-byte page we know has one
        // or two), for the sixteen-byte comparisons; other pages go byte by byte.
        for (int b = 0x80; b < 256; ++b) {
            if (!lead[b] || (b > 0x80 && lead[b - 1]))
                continue;
            int last = b;
            while (last < 255 && lead[last + 1])
                ++last;
            if (leadRanges < 2) {
                leadFirst[leadRanges] = static_cast<unsigned char>(b);
                leadLast[leadRanges] = static_cast<unsigned char>(last);
            }
            ++leadRanges;
        }
    }
    bool lead[256];
    bool marked[256];
    int leadRanges = 0;  // ranges of lead bytes; 0 for a single-byte page
    unsigned char leadFirst[2] = {};
    unsigned char leadLast[2] = {};
};

// Bit k stands for byte k of a 64-byte block.
struct BlockMarks {
    std::uint64_t marked;  // bytes with a meaning, wherever they stand
    std::uint64_t leads;   // bytes of lead-byte value, wherever they stand
};

BlockMarks MarkBytewise(const unsigned char* p, const ByteClasses& classes, bool withMarked,
                        bool withLeads)
{
    BlockMarks marks{0, 0};
    for (int k = 0; k < 64; ++k) {
        if (withMarked && classes.marked[p[k]])
            marks.marked |= std::uint64_t(1) << k;
        if (withLeads && classes.lead[p[k]])
            marks.leads |= std::uint64_t(1) << k;
    }
    return marks;
}

BlockMarks MarkBlock(const char* block, const ByteClasses& classes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(block);
#if defined(__SSE2__)
    BlockMarks marks{0, 0};
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), eq = _mm_set1_epi8('=');
    // A word is marked where its first four bytes are: "MACA", "UUID", "Seri". Values
    // full of the letters M, U and S then cost nothing; a mark is confirmed by MatchAt.
    auto starts = [](__m128i v, __m128i v1, __m128i v2, __m128i v3, const char* word) {
        return _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(word[0])),
                                           _mm_cmpeq_epi8(v1, _mm_set1_epi8(word[1]))),
                             _mm_and_si128(_mm_cmpeq_epi8(v2, _mm_set1_epi8(word[2])),
                                           _mm_cmpeq_epi8(v3, _mm_set1_epi8(word[3]))));
    };
    for (int q = 0; q < 4; ++q) {
        const __m128i v = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(p + static_cast<std::ptrdiff_t>(16 * q)));
        const __m128i v1 = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(p + static_cast<std::ptrdiff_t>(16 * q) + 1));
        const __m128i v2 = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(p + static_cast<std::ptrdiff_t>(16 * q) + 2));
        const __m128i v3 = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(p + static_cast<std::ptrdiff_t>(16 * q) + 3));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                      _mm_cmpeq_epi8(v, eq)),
                         _mm_or_si128(_mm_or_si128(starts(v, v1, v2, v3, kMacAddress),
                                                   starts(v, v1, v2, v3, kUuid)),
                                      starts(v, v1, v2, v3, kSerialNumber)));
        marks.marked |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(hits))) << (16 * q);
        if (classes.leadRanges == 0 || classes.leadRanges > 2)
            continue;
        unsigned leads = 0;
        for (int r = 0; r < classes.leadRanges; ++r) {
            // b in [first, last] exactly when b - first, wrapping, is at most last - first.
            const __m128i shifted =
                _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(classes.leadFirst[r])));
            const __m128i width =
                _mm_set1_epi8(static_cast<char>(classes.leadLast[r] - classes.leadFirst[r]));
            leads |= static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(shifted, width), shifted)));
        }
        marks.leads |= std::uint64_t(leads) << (16 * q);
    }
    if (classes.leadRanges > 2)
        marks.leads = MarkBytewise(p, classes, false, true).leads;
    return marks;
#else
    return MarkBytewise(p, classes, true, classes.leadRanges > 0);
#endif
}

// The second bytes of two-byte characters in a block, from its lead-byte values.
// carry: on entry 1 when the block's first byte is the second byte of a character
// begun in the block before, on return the same for the next block. A lead-byte value
// starts a character only where a character starts; in a run of them that starts on a
// boundary they pair up, so a byte is a second byte when the run before it, counted
// from its start, is odd. The count is done by carries across each run: adding the
// run's bits to its first bit ripples through it.
std::uint64_t SecondBytes(std::uint64_t leads, std::uint64_t& carry)
{
    leads &= ~carry;  // a second byte starts nothing, whatever its value
    const std::uint64_t follows = leads << 1 | carry;
    const std::uint64_t even = 0x5555555555555555ull;
    const std::uint64_t oddStarts = leads & ~even & ~follows;
    std::uint64_t sum = 0;
    carry = __builtin_add_overflow(oddStarts, leads, &sum) ? 1 : 0;
    return (even ^ (sum << 1)) & follows;
}

bool MatchAt(const char* text, std::size_t i, std::size_t size, const char* word,
             std::size_t length)
{
    if (size - i < length)
        return false;
    // Eight bytes at a time: memcmp's call costs more than these words take.
    std::size_t k = 0;
    for (; k + 8 <= length; k += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, text + i + k, 8);
        std::memcpy(&b, word + k, 8);
        if (a != b)
            return false;
    }
    for (; k < length; ++k)
        if (text[i + k] != word[k])
            return false;
    return true;
}

// Moves count bytes from `from` down to out (out <= from: the payload is written over
// the text it is made of) and advances out. More than sixteen bytes below, blocks of
// sixteen may run over the end: what they overwrite lies below `from + count`, which
// has been read, and what they load is readable (kPadding).
void MoveRun(char*& out, const char* from, std::size_t count)
{
#if defined(__SSE2__)
    if (from - out >= 16) {
        for (std::size_t k = 0; k < count; k += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
        out += count;
        return;
    }
#endif
    if (out != from)
        std::memmove(out, from, count);
    out += count;
}

// True when the value that starts at i (right after the line's first "=") holds a byte
// other than white space before the line's end. Character by character this is the
// same test: white space is single bytes below 0x80, so a run of it stays on character
// boundaries, and the first other byte either is the line's LF or belongs to the value.
bool HasValue(const char* text, std::size_t i, std::size_t size)
{
    while (i < size && text[i] != '\n' &&
           CString::IsWhiteSpace(static_cast<unsigned char>(text[i])))
        ++i;
    return i < size && text[i] != '\n';
}

// Scans text[0, end), which starts on a line's start, line by line, and calls
// onLine(begin, lineEnd, reportable) for each line (lineEnd: its LF, or end). With
// atEnd, the bytes after the last LF are the text's last line; without, the text ends
// with an LF. With Emit, writes the payload of the reportable lines at out (at most
// text - 1: the first "#" may go in front of the text), each after a "#" when
// anyLine says a line was written before, and advances out. Bytes at or after the
// scan's position are never written.
// One pass over each block's marks, the payload's hot loop: the line state is shared by
// every case of the switch, and a split would hand it through every call.
template <bool Emit, class OnLine>
// NOLINTNEXTLINE(readability-function-cognitive-complexity): the hot loop, in one piece
void ScanLines(const char* text, std::size_t end, bool atEnd, const ByteClasses& classes,
               char*& out, bool& anyLine, OnLine&& onLine)
{
    std::size_t lineStart = 0;
    std::size_t moved = 0;   // with Emit: the first byte not yet moved to out or dropped
    std::size_t skipTo = 0;  // marks before it lie inside a word already abbreviated
    bool sawEquals = false;
    bool hasValue = false;
    bool hasMacAddress = false;
    char* lineOut = out;  // where the line's payload (with its "#") starts
    auto startLine = [&] {
        if constexpr (Emit) {
            lineOut = out;
            if (anyLine)
                *out++ = '#';
        }
    };
    auto endLine = [&](std::size_t at) {
        const bool reportable = sawEquals && hasValue && !hasMacAddress;
        if constexpr (Emit) {
            if (reportable) {
                MoveRun(out, text + moved, at - moved);
                anyLine = true;
            } else {
                out = lineOut;  // taken back, "#" and all
            }
            moved = at + 1;
        }
        onLine(lineStart, at, reportable);
        lineStart = at + 1;
        sawEquals = hasValue = hasMacAddress = false;
    };

    startLine();
    std::uint64_t carry = 0;
    for (std::size_t base = 0; base < end; base += 64) {
        BlockMarks marks;
        // MarkBlock reads up to 3 bytes past the block: a line of a caller's string may
        // end there, so the last block or two go through a copy.
        if (end - base >= 64 + 16) {
            marks = MarkBlock(text + base, classes);
        } else {
            char tail[64 + 16] = {};  // NUL means nothing to the scan; 16 more for MarkBlock
            std::memcpy(tail, text + base, end - base);
            marks = MarkBlock(tail, classes);
        }
        std::uint64_t events = marks.marked & ~SecondBytes(marks.leads, carry);
        while (events != 0) {
            const std::size_t j = base + static_cast<std::size_t>(__builtin_ctzll(events));
            events &= events - 1;
            if (j < skipTo)
                continue;
            switch (text[j]) {
            case '\n':
                endLine(j);
                startLine();
                break;
            case '\r':
                if constexpr (Emit) {
                    MoveRun(out, text + moved, j - moved);
                    moved = j + 1;
                }
                break;
            case '=':
                if (!sawEquals)
                    hasValue = HasValue(text, j + 1, end);
                sawEquals = true;
                if constexpr (Emit) {
                    MoveRun(out, text + moved, j - moved);
                    *out++ = '/';
                    moved = j + 1;
                }
                break;
            case 'M':
                hasMacAddress =
                    hasMacAddress || MatchAt(text, j, end, kMacAddress, kMacAddressLength);
                break;
            case 'U':
            case 'S': {
                const bool uuid = text[j] == 'U';
                const std::size_t length = uuid ? kUuidLength : kSerialNumberLength;
                if (MatchAt(text, j, end, uuid ? kUuid : kSerialNumber, length)) {
                    skipTo = j + length;
                    if constexpr (Emit) {
                        MoveRun(out, text + moved, j + 1 - moved);  // up to the initial
                        moved = j + length;
                    }
                }
                break;
            }
            default: break;
            }
        }
    }
    if (atEnd)
        endLine(end);
    else if constexpr (Emit)
        out = lineOut;  // the "#" of a line still to be read
}

// Where the whole lines of text[0, held) end: one past the last LF that is a
// character of its own, or 0. text[0, from) holds no such LF. An LF byte is the second
// byte of a character when an odd run of lead-byte values stands right before it:
// the byte after any other byte starts a character, and so does text[0].
std::size_t WholeLinesEnd(const char* text, std::size_t from, std::size_t held,
                          const ByteClasses& classes)
{
    std::size_t k = held;  // no LF of its own at k or after
    while (k > from) {
        std::size_t lf;
#if defined(__SSE2__)
        if (k - from >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k - 16));
            const auto hits =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
            if (hits == 0) {
                k -= 16;
                continue;
            }
            lf = k - 16 + static_cast<std::size_t>(31 - __builtin_clz(hits));
        } else
#endif
        {
            if (text[k - 1] != '\n') {
                --k;
                continue;
            }
            lf = k - 1;
        }
        std::size_t run = 0;
        while (run < lf && classes.lead[static_cast<unsigned char>(text[lf - 1 - run])])
            ++run;
        if (run % 2 == 0)
            return lf + 1;
        k = lf;
    }
    return 0;
}

// Whether byte c means something to a long line's verdict or payload: it is marked for
// the scan (CR, LF, "=", the first letters of the words) or a lead byte.
bool IsMeaningful(const ByteClasses& classes, char c)
{
    const auto b = static_cast<unsigned char>(c);
    return classes.marked[b] || classes.lead[b];
}

// Reads the text a second time, forward only, to tell whether a line too long to be
// held goes into the payload: ScanLines' rules, character by character, on a line that
// need not fit in memory. Every line asked about starts at or after the end of the one
// asked about before, so the text is read through at most once.
class LongLineJudge {
public:
    LongLineJudge(IPayloadSource& text, const ByteClasses& classes, std::size_t bufferBytes)
        : m_text(text), m_classes(classes), m_buffer(std::max<std::size_t>(bufferBytes, 1))
    {
    }

    // Whether the line that starts at byte lineStart of the text is reportable: an "="
    // at a character's start, a byte other than white space after the first one, and no
    // "MACAddress" starting at a character's start, up to its LF or the text's end.
    bool IsReportable(std::uint64_t lineStart)
    {
        while (m_at < lineStart && Fill())
            Pass(static_cast<std::size_t>(
                std::min<std::uint64_t>(lineStart - m_at, m_length - m_position)));
        LineState line;
        while (Fill()) {
            if (line.Quiet()) {
                // A run of bytes that mean nothing to the verdict is passed over.
                std::size_t run = m_position;
                while (run < m_length && !IsMeaningful(m_classes, m_buffer[run]))
                    ++run;
                Pass(run - m_position);
                if (run == m_length)
                    continue;
            }
            const auto b = static_cast<unsigned char>(m_buffer[m_position]);
            Pass(1);
            if (!line.Take(b, m_classes))
                break;
        }
        return line.Reportable();
    }

private:
    // The verdict's state along one line, byte by byte.
    struct LineState {
        bool secondByte = false;  // the next byte is the second of a character
        bool sawEquals = false;
        bool valueOpen = false;  // after the first "=", before any other byte than white space
        bool hasValue = false;
        bool hasMacAddress = false;
        std::size_t matched = 0;  // bytes of "MACAddress" matched so far

        // Takes the line's next byte; false when it is the line's LF.
        bool Take(unsigned char b, const ByteClasses& classes)
        {
            if (secondByte) {
                secondByte = false;
                return true;
            }
            if (b == '\n')
                return false;
            if (b == '=' && !sawEquals) {
                sawEquals = valueOpen = true;
                matched = 0;
                return true;
            }
            if (valueOpen && !CString::IsWhiteSpace(b)) {
                hasValue = true;
                valueOpen = false;
            }
            if (classes.lead[b]) {
                secondByte = true;
                matched = 0;
                return true;
            }
            matched = b == static_cast<unsigned char>(kMacAddress[matched]) ? matched + 1
                      : b == 'M'                                            ? 1
                                                                            : 0;
            if (matched == kMacAddressLength) {
                hasMacAddress = true;
                matched = 0;
            }
            return true;
        }
        // No byte is awaited: only a byte ScanLines marks, or a lead byte, changes it.
        bool Quiet() const { return !secondByte && !valueOpen && matched == 0; }
        bool Reportable() const { return sawEquals && hasValue && !hasMacAddress; }
    };

    void Pass(std::size_t count)
    {
        m_position += count;
        m_at += count;
    }

    // True when a byte is there to take; reads the next chunk when needed.
    bool Fill()
    {
        if (m_position < m_length)
            return true;
        if (m_ended)
            return false;
        m_length = m_text.Read(m_buffer.data(), m_buffer.size());
        m_position = 0;
        if (m_length < m_buffer.size() || m_text.Left() == 0)
            m_ended = true;
        if (const void* nul = std::memchr(m_buffer.data(), '\0', m_length)) {
            m_length = static_cast<std::size_t>(static_cast<const char*>(nul) - m_buffer.data());
            m_ended = true;
        }
        return m_length > 0;
    }

    IPayloadSource& m_text;
    const ByteClasses& m_classes;
    std::vector<char> m_buffer;
    std::size_t m_position = 0;  // the next byte of m_buffer to take
    std::size_t m_length = 0;    // bytes of text in m_buffer
    std::uint64_t m_at = 0;      // the place in the text of the next byte to take
    bool m_ended = false;        // nothing more to read: the text's end or a NUL
};

// Hands a line too long to be held to sink as the payload has it, piece by piece: a
// "#" in front when a line came before it, CR removed, "=" written "/", "UUID" and
// "SerialNumber" written "U" and "S", character by character as ScanLines does; or
// nothing at all, for a line that is not reportable. Holds back at most the start of
// a word or a lead byte between two pieces.
class LongLineWriter {
public:
    LongLineWriter(const ByteClasses& classes, bool reportable, bool afterLine, IPayloadSink& sink)
        : m_classes(classes), m_reportable(reportable), m_hash(reportable && afterLine),
          m_sink(sink)
    {
    }

    // Takes the line's next bytes, text[0, count); last: the text ends after them.
    // Returns how many of them belong to the line: count, or up to and with its LF
    // (Ended is then true).
    std::size_t Feed(const char* text, std::size_t count, bool last)
    {
        std::string work = m_carry;
        const std::size_t carried = work.size();
        work.append(text, count);
        m_carry.clear();
        std::string out;
        if (m_hash) {
            out += '#';
            m_hash = false;
        }
        std::size_t i = 0;
        while (i < work.size() && !m_ended && m_carry.empty())
            i = Step(work, i, last, out);
        if (m_reportable && !out.empty()) {
            m_sink.Write(out.data(), out.size());
            m_length += out.size();
        }
        // The bytes held back are no LF: an LF is met at most in this piece's own bytes.
        return m_ended ? i - carried : count;
    }

    bool Ended() const { return m_ended; }
    bool Reportable() const { return m_reportable; }
    std::uint64_t Length() const { return m_length; }  // bytes handed to sink

private:
    // Appends to out the payload of the character, or of the run of bytes without a
    // meaning, at work[i], and returns where the next one starts. At the line's LF:
    // Ended, and the byte after it. A lead byte, or the start of a word, that the piece
    // cuts off is held back in m_carry (and work's end returned).
    std::size_t Step(const std::string& work, std::size_t i, bool last, std::string& out)
    {
        std::size_t run = i;
        while (run < work.size() && !IsMeaningful(m_classes, work[run]))
            ++run;
        if (run > i) {
            out.append(work, i, run - i);
            return run;
        }
        const auto b = static_cast<unsigned char>(work[i]);
        const std::size_t rest = work.size() - i;
        if (b == '\n') {
            m_ended = true;
            return i + 1;
        }
        if (m_classes.lead[b]) {
            if (rest == 1 && !last) {
                m_carry.assign(1, work[i]);  // its second byte comes with the next piece
                return work.size();
            }
            const std::size_t characterBytes = rest == 1 ? 1 : 2;
            out.append(work, i, characterBytes);
            return i + characterBytes;
        }
        const char* word = b == 'U' ? kUuid : b == 'S' ? kSerialNumber : nullptr;
        const std::size_t wordLength = b == 'U' ? kUuidLength : kSerialNumberLength;
        if (word && rest < wordLength && !last && work.compare(i, rest, word, rest) == 0) {
            m_carry.assign(work, i, rest);  // the word may go on in the next piece
            return work.size();
        }
        if (word && MatchAt(work.data(), i, work.size(), word, wordLength)) {
            out += static_cast<char>(b);
            return i + wordLength;
        }
        if (b != '\r')
            out += b == '=' ? '/' : static_cast<char>(b);
        return i + 1;
    }

    const ByteClasses& m_classes;
    bool m_reportable;
    bool m_hash;  // the "#" that joins it to the line before is still to come
    IPayloadSink& m_sink;
    std::string m_carry;   // bytes held back from the piece before: no LF among them
    bool m_ended = false;  // its LF was met
    std::uint64_t m_length = 0;
};

// The chunk buffer: one byte in front of the text for the first "#", the text, and
// kPadding bytes after it. Grown with realloc, which moves a large block by remapping
// it rather than by copying it beside the old one.
class ChunkBuffer {
public:
    explicit ChunkBuffer(std::size_t capacity) { Resize(capacity); }
    char* Text() { return m_bytes.get() + 1; }
    std::size_t Capacity() const { return m_capacity; }  // bytes of text
    // To twice the capacity, or to `needed` bytes of text if that is less (but more
    // than now), keeping the text.
    void Grow(std::uint64_t needed)
    {
        if (m_capacity > (SIZE_MAX - kPadding - 1) / 2)
            throw CMemoryException();
        std::size_t capacity = m_capacity * 2;
        if (needed < capacity)
            capacity = needed > m_capacity ? static_cast<std::size_t>(needed) : m_capacity + 1;
        Resize(capacity);
    }

private:
    struct Free {
        void operator()(char* bytes) const { std::free(bytes); }
    };
    void Resize(std::size_t capacity)
    {
        char* bytes = static_cast<char*>(std::realloc(m_bytes.get(), 1 + capacity + kPadding));
        if (!bytes)
            throw CMemoryException();  // the old block is still owned, and freed
        (void)m_bytes.release();       // realloc has taken the old block: nothing left to free
        m_bytes.reset(bytes);
        m_capacity = capacity;
        // What the blocks of sixteen load past the text is never used, but defined.
        std::memset(bytes + 1 + capacity, 0, kPadding);
    }
    std::size_t m_capacity = 0;  // bytes of text it holds, at least 1
    std::unique_ptr<char, Free> m_bytes;
};

// One run of WritePayload: the text read chunk by chunk into the buffer, its whole lines
// scanned there, a line too long to hold passed through by a LongLineWriter.
class PayloadWriter {
public:
    PayloadWriter(IPayloadSource& source, IPayloadSink& sink, std::size_t chunkBytes,
                  IPayloadSource* again, std::size_t mostHeldBytes)
        : m_classes(CCodePage::Ansi()), m_source(source), m_sink(sink), m_again(again),
          m_mostHeldBytes(mostHeldBytes),
          // No larger than the text needs: a station's Info.txt is a few hundred bytes.
          m_buffer(static_cast<std::size_t>(
              std::max<std::uint64_t>(1, std::min<std::uint64_t>(chunkBytes, source.Left()))))
    {
    }

    // The payload's length in bytes.
    std::uint64_t Run()
    {
        for (;;) {
            char* text = m_buffer.Text();
            if (!m_textEnded)
                m_held += ReadOn(text, m_held);
            const std::size_t end =
                m_textEnded ? m_held : WholeLinesEnd(text, m_unscanned, m_held, m_classes);
            if (end == 0 && !m_textEnded) {
                // Full of one line that goes on: held in a larger buffer, or passed through.
                if (!m_again || m_buffer.Capacity() < m_mostHeldBytes)
                    Grow();
                else if (PassLongLine(text))
                    break;
                continue;
            }
            char* const piece = text - 1;
            char* out = piece;
            ScanLines<true>(text, end, m_textEnded, m_classes, out, m_anyLine,
                            [](std::size_t, std::size_t, bool) {});
            if (m_textEnded) {
                *out++ = '\n';
                *out++ = '\r';
            }
            if (out != piece)
                m_sink.Write(piece, static_cast<std::size_t>(out - piece));
            m_length += static_cast<std::uint64_t>(out - piece);
            Drop(text, end);
            if (m_textEnded)
                break;
        }
        // What follows a NUL is read all the same: the file is read whole.
        while (!m_sourceEnded)
            m_sourceEnded =
                m_source.Read(m_buffer.Text(), m_buffer.Capacity()) < m_buffer.Capacity() ||
                m_source.Left() == 0;
        return m_length;
    }

private:
    // Up to the buffer's room more of the text at text[at]; the bytes read, up to a NUL.
    std::size_t ReadOn(char* text, std::size_t at)
    {
        const std::size_t want = m_buffer.Capacity() - at;
        std::size_t got = m_source.Read(text + at, want);
        if (got < want || m_source.Left() == 0)
            m_sourceEnded = m_textEnded = true;
        if (const void* nul = std::memchr(text + at, '\0', got)) {
            got = static_cast<std::size_t>(static_cast<const char*>(nul) - (text + at));
            m_textEnded = true;
        }
        return got;
    }

    // A larger buffer for the line that fills it; with a second reading, no larger than
    // the longest line held.
    void Grow()
    {
        const std::uint64_t left = m_source.Left();
        std::uint64_t needed = left > UINT64_MAX - m_held ? UINT64_MAX : m_held + left;
        if (m_again)
            needed = std::min<std::uint64_t>(needed, m_mostHeldBytes);
        m_buffer.Grow(needed);
        m_unscanned = m_held;
    }

    // Drops text[0, count), which has been scanned, from the buffer.
    void Drop(char* text, std::size_t count)
    {
        std::memmove(text, text + count, m_held - count);
        m_heldAt += count;
        m_held -= count;
        m_unscanned = m_held;
    }

    // The line that fills the buffer, judged in the second reading and passed through to
    // its LF or the text's end. True when that was the payload's end.
    bool PassLongLine(char* text)
    {
        if (!m_judge)
            m_judge = std::make_unique<LongLineJudge>(*m_again, m_classes, m_buffer.Capacity());
        LongLineWriter line(m_classes, m_judge->IsReportable(m_heldAt), m_anyLine, m_sink);
        std::size_t taken = line.Feed(text, m_held, false);
        while (!line.Ended() && !m_textEnded) {
            m_heldAt += m_held;
            m_held = ReadOn(text, 0);
            taken = line.Feed(text, m_held, m_textEnded);
        }
        if (!line.Ended())
            taken = m_held;  // the text's end ends it
        m_length += line.Length();
        m_anyLine = m_anyLine || line.Reportable();
        Drop(text, taken);
        m_unscanned = 0;  // what follows the LF has not been looked at
        if (!m_textEnded || m_held > 0 || line.Ended())
            return false;
        // It was the last line: the payload's end follows it.
        m_sink.Write("\n\r", 2);
        m_length += 2;
        return true;
    }

    const ByteClasses m_classes;
    IPayloadSource& m_source;
    IPayloadSink& m_sink;
    IPayloadSource* m_again;  // the text's second reading, or none
    std::size_t m_mostHeldBytes;
    ChunkBuffer m_buffer;
    std::unique_ptr<LongLineJudge> m_judge;  // made at the first line too long to hold
    std::size_t m_held = 0;                  // bytes of text in the buffer: the start of a line
    std::size_t m_unscanned = 0;             // text[0, m_unscanned) holds no LF of its own
    std::uint64_t m_heldAt = 0;              // the place in the text of the buffer's first byte
    bool m_textEnded = false;                // the source's end or a NUL reached
    bool m_sourceEnded = false;
    bool m_anyLine = false;      // a reportable line was handed on
    std::uint64_t m_length = 0;  // bytes handed on
};

// Info.txt, read up to the size it had when opened, from its start. Two of them may read
// the one open file side by side (the payload's text and its second reading, for a
// line too long to hold): each reads from its own place, set before each read.
class FileSource : public IPayloadSource {
public:
    FileSource(CFile& file, std::uint64_t size) : m_file(file), m_left(size) {}
    std::size_t Read(char* buffer, std::size_t count) override
    {
        const std::size_t want = m_left < count ? static_cast<std::size_t>(m_left) : count;
        if (want == 0)
            return 0;
        m_file.Seek(static_cast<std::int64_t>(m_at), CFile::begin);
        const std::size_t got = m_file.Read(buffer, want);
        // Bytes the read does not deliver (the file shrank) are simply not part of the
        // text, as if they had been left zero.
        m_left = got < want ? 0 : m_left - got;
        m_at += got;
        return got;
    }
    std::uint64_t Left() const override { return m_left; }

private:
    CFile& m_file;
    std::uint64_t m_left;    // bytes still to read
    std::uint64_t m_at = 0;  // the file's next byte to read
};

class MemorySource : public IPayloadSource {
public:
    MemorySource(const char* text, std::size_t size) : m_text(text), m_left(size) {}
    std::size_t Read(char* buffer, std::size_t count) override
    {
        const std::size_t n = m_left < count ? m_left : count;
        std::memcpy(buffer, m_text, n);
        m_text += n;
        m_left -= n;
        return n;
    }
    std::uint64_t Left() const override { return m_left; }

private:
    const char* m_text;
    std::size_t m_left;  // bytes
};

constexpr std::uint64_t kLongestPayload = INT32_MAX;  // bytes: the length is a signed 32-bit count

// Counts the payload's bytes, refusing a payload past the longest as soon as it is.
class CountingSink : public IPayloadSink {
public:
    void Write(const char*, std::size_t count) override
    {
        m_length += count;
        if (m_length > kLongestPayload)
            throw CInvalidArgException("The payload is too long.");
    }
    std::uint64_t Length() const { return m_length; }

private:
    std::uint64_t m_length = 0;  // bytes so far
};

// Copies the payload into the caller's buffer, never past its capacity.
class BufferSink : public IPayloadSink {
public:
    BufferSink(char* buffer, std::size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}
    void Write(const char* bytes, std::size_t count) override
    {
        // The caller sized the buffer from the first call; a payload that grew since
        // would not fit, and must not be cut.
        if (count > m_capacity - m_length)
            throw CInvalidArgException("Info.txt changed while it was read.");
        std::memcpy(m_buffer + m_length, bytes, count);
        m_length += count;
    }
    std::size_t Length() const { return m_length; }

private:
    char* m_buffer;
    std::size_t m_capacity;  // bytes, without the NUL
    std::size_t m_length = 0;
};

// Hands the payload on, refusing it once it passes the longest.
class LimitedSink : public IPayloadSink {
public:
    explicit LimitedSink(IPayloadSink& sink) : m_sink(sink) {}
    void Write(const char* bytes, std::size_t count) override
    {
        m_counter.Write(bytes, count);
        m_sink.Write(bytes, count);
    }

private:
    IPayloadSink& m_sink;
    CountingSink m_counter;
};

class StringSink : public IPayloadSink {
public:
    void Write(const char* bytes, std::size_t count) override
    {
        if (count > kLongestPayload - m_bytes.size())
            throw CInvalidArgException("The payload is too long.");
        m_bytes.append(bytes, count);
    }
    CString::Bytes m_bytes;
};

// Opens Info.txt without sharing, and hands its payload to sink; countFirstWhenLarge
// reads a file whose payload could pass the longest once before, only to count it, so
// that such a payload is refused before sink sees any of it. Returns
// false for an empty file. The file is closed on every return, and when an exception
// passes, before the caller's handler shows anything.
bool ReadInfoPayload(const char* fileName, IPayloadSink& sink, bool countFirstWhenLarge)
{
    CFile file(fileName, CFile::modeRead);
    const std::uint64_t size = file.GetLength();
    if (size == 0) {
        file.Close();
        return false;
    }
    // Each reading of the text comes with a second one, read only for a line too long
    // to hold (WritePayload): the memory stays bounded whatever the file holds.
    auto build = [&](IPayloadSink& to) {
        FileSource bytes(file, size);
        InfoTextSource text(bytes);
        FileSource bytesAgain(file, size);
        InfoTextSource textAgain(bytesAgain);
        WritePayload(text, to, kPayloadChunkBytes, &textAgain);
    };
    if (countFirstWhenLarge && size + size / 2 + 2 > kLongestPayload) {
        // Smaller files need no count: the payload is at most the text and LF CR, and the
        // text at most half as long again as the file (UTF-16 written as UTF-8).
        CountingSink counter;
        build(counter);
    }
    build(sink);
    file.Close();
    return true;
}

// An empty Info.txt: the read script ran but wrote nothing the station can show, which
// the operator must hear of (an empty preview looks like a read still running).
int ShowEmptyFile(IMessageOwner* owner)
{
    if (owner)
        owner->MessageBox(kInfoEmptyText, nullptr, IMessageOwner::mbOk);
    return 0;
}

void ShowReadFailure(IMessageOwner* owner)
{
    if (owner)
        owner->MessageBox(kInfoReadFailedText, nullptr, IMessageOwner::mbOk);
}

// The character of a marked Info.txt that could not be converted, and where it stands:
// trying again cannot help, the file must change.
void ShowTextFailure(IMessageOwner* owner, const char* fileName, const CInfoTextException& e)
{
    if (!owner)
        return;
    CString text;
    try {
        text = CString(fileName) + " " + e.StationText();
    } catch (const CMemoryException&) {
        // No memory for the longer text: the message that needs none still tells the user.
        ShowReadFailure(owner);
        return;
    }
    owner->MessageBox(text.GetString(), nullptr, IMessageOwner::mbOk);
}

}  // namespace

std::uint64_t WritePayload(IPayloadSource& source, IPayloadSink& sink, std::size_t chunkBytes,
                           IPayloadSource* again, std::size_t mostHeldBytes)
{
    PayloadWriter writer(source, sink, chunkBytes, again, mostHeldBytes);
    return writer.Run();
}

bool IsReportableLine(const CString& line)
{
    bool result = false;
    bool first = true;
    char* noOutput = nullptr;
    bool noLine = false;
    const auto size = static_cast<std::size_t>(line.GetLength());
    ScanLines<false>(line.GetString(), size, true, ByteClasses(CCodePage::Ansi()), noOutput, noLine,
                     [&](std::size_t, std::size_t end, bool reportable) {
                         // A line holds no LF of its own; if it does, it is no line.
                         if (first)
                             result = reportable && end == size;
                         first = false;
                     });
    return result;
}

void SplitInfoLines(const CString& text, std::vector<CString>& lines)
{
    const char* bytes = text.GetString();
    char* noOutput = nullptr;
    bool noLine = false;
    ScanLines<false>(bytes, static_cast<std::size_t>(text.GetLength()), true,
                     ByteClasses(CCodePage::Ansi()), noOutput, noLine,
                     [&](std::size_t begin, std::size_t end, bool reportable) {
                         if (reportable)
                             lines.emplace_back(bytes + begin, static_cast<int>(end - begin));
                     });
}

CString MakePayload(const char* text, std::size_t size)
{
    MemorySource source(text, size);
    StringSink sink;
    WritePayload(source, sink);
    return CString(std::move(sink.m_bytes));
}

bool WriteInfoPayload(const char* fileName, IPayloadSink& sink)
{
    LimitedSink limited(sink);
    return ReadInfoPayload(fileName, limited, true);
}

int StreamPayload(IMessageOwner* owner, IPayloadSink& sink, const char* fileName)
{
    try {
        return WriteInfoPayload(fileName, sink) ? 1 : ShowEmptyFile(owner);
    } catch (const CInfoTextException& e) {
        ShowTextFailure(owner, fileName, e);
        return 0;
    } catch (...) {
        // Every failure, of whatever kind, is the one message: the station's user can
        // only try again. The file is closed by now.
        ShowReadFailure(owner);
        return 0;
    }
}

int BuildPayload(IMessageOwner* owner, char* buffer, std::int32_t& length, const char* fileName)
{
    try {
        std::uint64_t payloadLength = 0;
        if (buffer) {
            if (length < 0)
                throw CInvalidArgException("Info.txt changed while it was read.");
            BufferSink sink(buffer, static_cast<std::size_t>(length));
            if (!ReadInfoPayload(fileName, sink, false))
                return ShowEmptyFile(owner);
            payloadLength = sink.Length();
            buffer[payloadLength] = '\0';
        } else {
            CountingSink sink;
            if (!ReadInfoPayload(fileName, sink, false))
                return ShowEmptyFile(owner);
            payloadLength = sink.Length();
        }
        length = static_cast<std::int32_t>(payloadLength);
        return 1;
    } catch (const CInfoTextException& e) {
        ShowTextFailure(owner, fileName, e);
        return 0;
    } catch (...) {
        // As in StreamPayload: one message for every failure; the file is closed and
        // the buffers released by now.
        ShowReadFailure(owner);
        return 0;
    }
}
