#include "Payload.h"

#include "InfoText.h"
#include "Messages.h"
#include "file/CFile.h"
#include "text/CodePage.h"

#include <cstring>
#include <string>

// The payload is defined by whole-text steps: split at LF, keep the reportable lines,
// join them with "#", then replace "UUID", then "SerialNumber", then remove CR, then
// turn "=" into "/", each step going through the text by characters of the ANSI code
// page. One walk through each line, a character at a time, gives the same bytes:
// - lines start and end on character boundaries, so a line walked alone meets the
//   boundaries the whole text has;
// - "UUID" and "SerialNumber" share no letter, and "#" is in neither, so neither
//   replacement makes or breaks a match of the other, nor does the joining;
// - the four steps act on single-byte characters, so each leaves the boundaries of the
//   rest as they were; a match is looked for in the line as the file holds it, since a
//   CR removed later may join letters into a "UUID" the earlier step never saw.

namespace {

constexpr char kMacAddress[] = "MACAddress";
constexpr char kUuid[] = "UUID";
constexpr char kSerialNumber[] = "SerialNumber";

// Bytes asked of a text at first: every station's Info.txt in one read. After it a
// file's length is known, and the rest comes in one more; a stream goes on by as much.
constexpr std::size_t kFirstReadBytes = std::size_t(64) * 1024;

// Whether word (N - 1 bytes) stands at text[at].
template <std::size_t N>
bool WordAt(const char* text, std::size_t at, std::size_t size, const char (&word)[N])
{
    return text[at] == word[0] && size - at >= N - 1 && std::memcmp(text + at, word, N - 1) == 0;
}

struct ScannedLine {
    std::size_t end;  // the line's LF, or the text's size
    bool reportable;
};

// The payload of the line that starts at text[at], appended to out, and where the line
// ends. out is taken back by the caller for a line that is not reportable, which is
// known only at its end: a "MACAddress" may stand anywhere.
ScannedLine ScanLine(const char* text, std::size_t at, std::size_t size, const CCodePage& page,
                     CString::Bytes& out)
{
    bool equals = false;  // the line's first "=" is behind
    bool value = false;   // and a character other than white space after it
    bool macAddress = false;
    while (at < size && text[at] != '\n') {
        const auto length = static_cast<std::size_t>(
            page.CharLength(text, static_cast<long long>(at), static_cast<long long>(size)));
        const char c = text[at];
        // White space is single bytes below 0x80: a double-byte character never is.
        if (equals && (length == 2 || !CString::IsWhiteSpace(static_cast<unsigned char>(c))))
            value = true;
        if (length == 2) {
            out.append(text + at, 2);
        } else if (WordAt(text, at, size, kUuid)) {
            out += 'U';
            at += sizeof kUuid - 1;
            continue;
        } else if (WordAt(text, at, size, kSerialNumber)) {
            out += 'S';
            at += sizeof kSerialNumber - 1;
            continue;
        } else if (c == '=') {
            out += '/';
            equals = true;
        } else if (c != '\r') {
            macAddress = macAddress || WordAt(text, at, size, kMacAddress);
            out += c;
        }
        at += length;
    }
    return {at, equals && value && !macAddress};
}

// Info.txt, read from where it stands, up to the length it had when opened. Bytes the
// read does not deliver (the file shrank) are not part of the text.
class FileSource final : public IPayloadSource {
public:
    FileSource(CFile& file, std::uint64_t size) : m_file(file), m_left(size) {}
    std::size_t Read(char* buffer, std::size_t count) override
    {
        const std::size_t want = m_left < count ? static_cast<std::size_t>(m_left) : count;
        const std::size_t got = want == 0 ? 0 : m_file.Read(buffer, want);
        m_left = got < want ? 0 : m_left - got;
        return got;
    }
    std::uint64_t Left() const override { return m_left; }

private:
    CFile& m_file;
    std::uint64_t m_left;  // bytes
};

// An empty Info.txt: the read script ran but wrote nothing the station can show, which
// the operator must hear of (an empty preview looks like a read still running).
int ShowEmptyFile(IMessageOwner* owner)
{
    if (owner)
        owner->MessageBox(kInfoEmptyText, nullptr, IMessageOwner::mbOk);
    return 0;
}

int ShowReadFailure(IMessageOwner* owner)
{
    if (owner)
        owner->MessageBox(kInfoReadFailedText, nullptr, IMessageOwner::mbOk);
    return 0;
}

// The character of a marked Info.txt that could not be converted, and where it stands:
// trying again cannot help, the file must change.
int ShowTextFailure(IMessageOwner* owner, const char* fileName, const CInfoTextException& e)
{
    if (!owner)
        return 0;
    CString text;
    try {
        text = CString(fileName) + " " + e.StationText();
    } catch (const CMemoryException&) {
        // No memory for the longer text: the message that needs none still tells the user.
        return ShowReadFailure(owner);
    }
    owner->MessageBox(text.GetString(), nullptr, IMessageOwner::mbOk);
    return 0;
}

}  // namespace

std::size_t MemorySource::Read(char* buffer, std::size_t count)
{
    const std::size_t n = m_left < count ? m_left : count;
    std::memcpy(buffer, m_next, n);
    m_next += n;
    m_left -= n;
    return n;
}

CString CInfoTooLargeException::GetErrorMessage() const
{
    const std::string most = std::to_string(kMostInfoBytes);
    if (m_stream)
        return CString(("more than " + most +
                        " bytes of text, more than a device-information text is read; reading "
                        "stopped")
                           .c_str());
    return CString((std::to_string(m_size) + " bytes, more than the " + most +
                    " bytes (64 MiB) of a device-information file that are read")
                       .c_str());
}

CString MakePayload(const char* text, std::size_t size)
{
    if (const void* nul = std::memchr(text, '\0', size))
        size = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    const CCodePage& page = CCodePage::Ansi();
    CString::Bytes payload;
    payload.reserve(size + 2);  // never longer than the text: each "#" stands for an LF
    for (std::size_t at = 0;;) {
        const std::size_t lineOut = payload.size();
        if (lineOut > 0)
            payload += '#';  // every reportable line writes a "/": empty means none yet
        const ScannedLine line = ScanLine(text, at, size, page, payload);
        if (!line.reportable)
            payload.resize(lineOut);
        if (line.end == size)
            break;
        at = line.end + 1;
    }
    payload += "\n\r";
    return CString(std::move(payload));
}

void SplitInfoLines(const CString& text, std::vector<CString>& lines)
{
    const char* bytes = text.GetString();
    const auto size = static_cast<std::size_t>(text.GetLength());
    const CCodePage& page = CCodePage::Ansi();
    CString::Bytes unused;  // each line's payload, not wanted here
    for (std::size_t at = 0;;) {
        unused.clear();
        const ScannedLine line = ScanLine(bytes, at, size, page, unused);
        if (line.reportable)
            lines.emplace_back(bytes + at, static_cast<int>(line.end - at));
        if (line.end == size)
            return;
        at = line.end + 1;
    }
}

bool IsReportableLine(const CString& line)
{
    const auto size = static_cast<std::size_t>(line.GetLength());
    CString::Bytes unused;
    const ScannedLine scanned = ScanLine(line.GetString(), 0, size, CCodePage::Ansi(), unused);
    return scanned.reportable && scanned.end == size;
}

CString MakeInfoPayload(IPayloadSource& raw)
{
    InfoTextSource source(raw);
    CString::Bytes text;
    for (std::size_t want = kFirstReadBytes;;) {
        const std::size_t at = text.size();
        text.resize(at + want);
        const std::size_t got = source.Read(&text[at], want);
        text.resize(at + got);
        if (got < want || std::memchr(text.data() + at, '\0', got))
            break;
        // Left is at most half as much again as raw holds (a converted text), which ends
        // within kMostInfoBytes; more means a stream, whose length is not known.
        const std::uint64_t left = source.Left();
        want = left < 2 * kMostInfoBytes ? static_cast<std::size_t>(left) + 1 : kFirstReadBytes;
    }
    return MakePayload(text.data(), text.size());
}

bool ReadInfoPayload(const char* fileName, CString& payload)
{
    CFile file(fileName, CFile::modeRead);
    const std::uint64_t size = file.GetLength();
    if (size == 0) {
        file.Close();
        return false;
    }
    if (size > kMostInfoBytes)
        throw CInfoTooLargeException(size, false);
    FileSource bytes(file, size);
    payload = MakeInfoPayload(bytes);
    file.Close();
    return true;
}

int BuildPayload(IMessageOwner* owner, char* buffer, std::int32_t& length, const char* fileName)
{
    try {
        CString payload;
        if (!ReadInfoPayload(fileName, payload))
            return ShowEmptyFile(owner);
        const int payloadLength = payload.GetLength();
        if (buffer) {
            // The caller sized the buffer from the first call; a payload that grew since
            // would not fit, and must not be cut.
            if (payloadLength > length)
                return ShowReadFailure(owner);
            std::memcpy(buffer, payload.GetString(), static_cast<std::size_t>(payloadLength));
            buffer[payloadLength] = '\0';
        }
        length = payloadLength;
        return 1;
    } catch (const CInfoTextException& e) {
        return ShowTextFailure(owner, fileName, e);
    } catch (...) {
        // Every other failure, of whatever kind, is the one message: the station's user
        // can only try again. The file is closed and the buffers released by now.
        return ShowReadFailure(owner);
    }
}
