#pragma once
// The payload: the reportable lines of Info.txt joined by "#", keys abbreviated
// ("UUID" -> "U", "SerialNumber" -> "S"), CR removed, "=" written "/", ended by LF CR.
// At least 2 bytes; it holds no NUL.

#include "MessageOwner.h"
#include "text/CString.h"

#include <cstdint>
#include <vector>

// Receives the payload in pieces, in order; the last piece ends with LF CR.
class IPayloadSink {
public:
    // count (> 0) bytes of the payload. May raise a CException to stop the build.
    virtual void Write(const char* bytes, std::size_t count) = 0;

protected:
    ~IPayloadSink() = default;
};

// Delivers the text the payload is made of.
class IPayloadSource {
public:
    // Up to count bytes into buffer; fewer only at the end of the text. May raise.
    virtual std::size_t Read(char* buffer, std::size_t count) = 0;
    // At most this many bytes are still to come; UINT64_MAX when that is not known. It
    // spares a buffer larger than the text needs.
    virtual std::uint64_t Left() const { return UINT64_MAX; }

protected:
    ~IPayloadSource() = default;
};

// Bytes of text read and scanned at a time: a quarter of a megabyte stays in the
// processor's cache while it is scanned and rewritten.
constexpr std::size_t kPayloadChunkBytes = std::size_t(256) * 1024;

// The longest line held whole while the text is read again beside it (WritePayload's
// again), bytes: a station's lines are a few dozen bytes, and a quarter of a megabyte
// chunk with lines of up to a megabyte keeps the scan in memory it already has.
constexpr std::size_t kMostHeldLineBytes = std::size_t(1) << 20;

// The one payload builder behind every function here. Reads the text from source
// chunkBytes at a time (more for a line longer than that), up to its first NUL (what
// follows is read and dropped), and hands its payload to sink piece by piece: after
// each chunk, the payload of its whole lines. Returns the payload's length in bytes.
// Raises what source and sink raise, what again raises, and CMemoryException.
//
// Whether a line goes into the payload is known only at its end (a "MACAddress" may
// stand anywhere in it), so a line is held whole until then. With again, the same text
// once more from its first byte, read on its own (a named file has it; standard input
// does not), a line longer than mostHeldBytes is not held: it is read ahead in again to
// learn whether it goes in, and then passes through in pieces. again is only read
// forward, at most once through, and only when such a line comes; the memory then
// stays within a few chunks and mostHeldBytes, whatever the text holds.
std::uint64_t WritePayload(IPayloadSource& source, IPayloadSink& sink,
                           std::size_t chunkBytes = kPayloadChunkBytes,
                           IPayloadSource* again = nullptr,
                           std::size_t mostHeldBytes = kMostHeldLineBytes);

// The station's device-information file, in the current folder.
inline constexpr char kInfoFileName[] = "Info.txt";

// Reads fileName once, opened as BuildPayload opens it (read only, without sharing),
// and hands its payload to sink in pieces (no NUL). A file that starts with a UTF-16LE
// or UTF-8 byte-order mark is converted to the ANSI code page first; every other file
// is taken byte for byte (InfoText.h). Returns false for an empty file, having handed
// sink nothing. Raises every failure: CFileException naming the file,
// CInfoTextException for a character of a marked file that cannot be converted,
// CInvalidArgException for a payload past INT32_MAX bytes (refused before sink sees
// any of it), CMemoryException, and what sink raises.
bool WriteInfoPayload(const char* fileName, IPayloadSink& sink);

// Reads fileName ("Info.txt") once, as BuildPayload does, and hands its payload to sink
// in pieces (no NUL). Results and messages as BuildPayload's. A failure after the first
// piece (a read error half way, a sink that raises) leaves sink with the start of the
// payload.
int StreamPayload(IMessageOwner* owner, IPayloadSink& sink, const char* fileName = kInfoFileName);

// Reads fileName ("Info.txt" in the current folder), converted as WriteInfoPayload
// converts it, and builds the payload.
// buffer null: reports the payload's length (bytes, without the NUL) in length.
// buffer given: length on entry is its capacity less the NUL, as the call without a
// buffer reported it; receives the payload and a NUL, and length its new length.
// Returns 1 on success; 0 for an empty file (after owner's kInfoEmptyText) or when the file cannot
// be read, the payload outgrew the buffer since the first call or passes INT32_MAX bytes (then
// after owner's message), or a character of a marked file cannot be converted (then
// after owner's message naming the file and the character's place). length is written only when 1
// is returned. Throws nothing. Never writes past the buffer; a payload that grew is noticed at the
// latest with its last piece, so a payload longer than a chunk may have left its start in the
// buffer.
int BuildPayload(IMessageOwner* owner, char* buffer, std::int32_t& length,
                 const char* fileName = kInfoFileName);

// The length of the payload of a text without a reportable line: LF CR alone, bytes.
// Such a payload identifies no device; the Show action shows no symbol of it. (Any
// reportable line adds at least its "/" and a byte of value.)
constexpr std::int32_t kNoLinePayloadLength = 2;

// The payload of a text already read (up to its first NUL, as Info.txt is taken).
// Raises CInvalidArgException past INT32_MAX bytes and CMemoryException.
CString MakePayload(const char* text, std::size_t size);

// Appends every reportable line of text to lines, in file order.
void SplitInfoLines(const CString& text, std::vector<CString>& lines);

// A line with an "=", no "MACAddress" anywhere, and a value (after the first "=") that
// is not empty once white space is trimmed from both ends.
bool IsReportableLine(const CString& line);
