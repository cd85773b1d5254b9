#pragma once
// The payload: the reportable lines of Info.txt joined by "#", keys abbreviated
// ("UUID" -> "U", "SerialNumber" -> "S"), CR removed, "=" written "/", ended by LF CR.
// At least 2 bytes; it holds no NUL.

#include "Exceptions.h"
#include "MessageOwner.h"
#include "text/CString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Delivers the bytes of a device-information text.
class IPayloadSource {
public:
    // Up to count bytes into buffer; fewer only at the end of the text. May raise.
    virtual std::size_t Read(char* buffer, std::size_t count) = 0;
    // At most this many bytes are still to come; UINT64_MAX when that is not known.
    virtual std::uint64_t Left() const { return UINT64_MAX; }

protected:
    ~IPayloadSource() = default;
};

// Bytes already in memory as a source; they must outlive it.
class MemorySource final : public IPayloadSource {
public:
    MemorySource(const char* bytes, std::size_t size) : m_next(bytes), m_left(size) {}
    std::size_t Read(char* buffer, std::size_t count) override;
    std::uint64_t Left() const override { return m_left; }

private:
    const char* m_next;
    std::size_t m_left;  // bytes
};

// The most bytes of a device-information file or stream that are read, 64 MiB. Its text
// is held whole while the payload is built; a station's Info.txt is a few hundred bytes.
inline constexpr std::uint64_t kMostInfoBytes = std::uint64_t(64) << 20;

// A device-information file or stream longer than kMostInfoBytes: the memory to hold it
// is not given, so it fails as memory does (the station's read-failure message).
class CInfoTooLargeException : public CMemoryException {
public:
    // size: a file's length in bytes, or, with stream, the bytes a stream had delivered
    // when it was stopped.
    CInfoTooLargeException(std::uint64_t size, bool stream) : m_size(size), m_stream(stream) {}
    // "70000000 bytes, more than the 67108864 bytes of a device-information text that
    // are read"; for a stream "more than 67108864 bytes of text, ...; reading stopped".
    CString GetErrorMessage() const override;

    std::uint64_t m_size;  // bytes
    bool m_stream;
};

// The station's device-information file, in the current folder.
inline constexpr char kInfoFileName[] = "Info.txt";

// The payload of the device-information text that raw delivers, read to its end or its
// first NUL (what follows is not text, and is not waited for). A text that starts with a
// UTF-16LE or UTF-8 byte-order mark is converted to the ANSI code page first; every other
// text is taken byte for byte (InfoText.h). raw ends within kMostInfoBytes: its reader
// refuses more. Raises CInfoTextException for a character of a marked text that cannot
// be converted, CMemoryException, and what raw raises.
CString MakeInfoPayload(IPayloadSource& raw);

// Reads fileName whole, opened as BuildPayload opens it (read only, without sharing),
// into payload. Returns false for an empty file, leaving payload as it was. Raises every
// failure: CFileException naming the file, CInfoTooLargeException for a file longer than
// kMostInfoBytes (before it is read), CInfoTextException, CMemoryException. The file is
// closed by then.
bool ReadInfoPayload(const char* fileName, CString& payload);

// Reads fileName ("Info.txt" in the current folder), converted as MakeInfoPayload
// converts it, and builds the payload.
// buffer null: reports the payload's length (bytes, without the NUL) in length.
// buffer given: length on entry is its capacity less the NUL, as the call without a
// buffer reported it; receives the payload and a NUL, and length its new length.
// Returns 1 on success; 0 for an empty file (after owner's kInfoEmptyText) or when the
// file cannot be read, is longer than kMostInfoBytes or its payload outgrew the buffer
// since the first call (then after owner's kInfoReadFailedText), or a character of a
// marked file cannot be converted (then after owner's message naming the file and the
// character's place). length is written only when 1 is returned. Throws nothing. Never
// writes to the buffer unless the whole payload fits.
int BuildPayload(IMessageOwner* owner, char* buffer, std::int32_t& length,
                 const char* fileName = kInfoFileName);

// The length of the payload of a text without a reportable line: LF CR alone, bytes.
// Such a payload identifies no device; the Show action shows no symbol of it. (Any
// reportable line adds at least its "/" and a byte of value.)
constexpr std::int32_t kNoLinePayloadLength = 2;

// The payload of a text already read, up to its first NUL (as Info.txt is taken).
// Raises CMemoryException, and CInvalidArgException past INT_MAX bytes.
CString MakePayload(const char* text, std::size_t size);

// Appends every reportable line of text to lines, in file order.
void SplitInfoLines(const CString& text, std::vector<CString>& lines);

// A line with an "=", no "MACAddress" anywhere, and a value (after the first "=") that
// is not empty once white space is trimmed from both ends. A text holding an LF of its
// own (not the second byte of a character) is no line: false.
bool IsReportableLine(const CString& line);
