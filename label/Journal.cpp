#include "Journal.h"

#include "Exceptions.h"
#include "file/AppendFile.h"
#include "file/FileLock.h"
#include "text/AnsiEncoder.h"
#include "text/CodePage.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace {

void AppendHex(std::string& out, const char* bytes, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += '"';
    for (std::size_t i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    out += '"';
}

}  // namespace

std::string JournalTimeText(const LocalTime& time)
{
    const int offset = time.offsetMinutes < 0 ? -time.offsetMinutes : time.offsetMinutes;
    char text[64];
    static_cast<void>(std::snprintf(
        text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", time.year, time.month,
        time.day, time.hour, time.minute, time.second, time.millisecond,
        time.offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60));  // fits: 29 bytes
    return text;
}

void AppendUtf16AsUtf8(const char16_t* text, std::size_t count, std::string& out)
{
    for (std::size_t i = 0; i < count; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(&c, 1, out);
    }
}

bool AnsiToUtf8Exactly(const char* bytes, std::size_t count, std::string& out)
{
    std::u16string wide;
    if (!CCodePage::Ansi().ToUtf16Exactly(bytes, count, wide))
        return false;
    out.clear();
    AppendUtf16AsUtf8(wide.data(), wide.size(), out);
    return true;
}

JournalLine::JournalLine(const char* event) : m_event(event)
{
}

void JournalLine::Name(const char* name)
{
    m_members += ',';
    AppendJsonString(m_members, name, std::strlen(name));
    m_members += ':';
}

JournalLine& JournalLine::Text(const char* name, const char* ansi, std::size_t count)
{
    std::string utf8;
    if (AnsiToUtf8Exactly(ansi, count, utf8)) {
        Name(name);
        AppendJsonString(m_members, utf8.data(), utf8.size());
    } else {
        Name((std::string(name) + "Hex").c_str());
        AppendHex(m_members, ansi, count);
    }
    return *this;
}

JournalLine& JournalLine::Text(const char* name, const CString& ansi)
{
    return Text(name, ansi.GetString(), static_cast<std::size_t>(ansi.GetLength()));
}

JournalLine& JournalLine::Text(const char* name, const char* ansi)
{
    return Text(name, ansi, std::strlen(ansi));
}

JournalLine& JournalLine::Utf8(const char* name, const std::string& utf8)
{
    Name(name);
    AppendJsonString(m_members, utf8.data(), utf8.size());
    return *this;
}

JournalLine& JournalLine::Utf16(const char* name, const char16_t* text, std::size_t count)
{
    std::string utf8;
    AppendUtf16AsUtf8(text, count, utf8);
    return Utf8(name, utf8);
}

JournalLine& JournalLine::Number(const char* name, std::int64_t value)
{
    Name(name);
    m_members += std::to_string(value);
    return *this;
}

std::string JournalLine::Finish(const LocalTime& time) const
{
    std::string line = R"({"time":")" + JournalTimeText(time) + R"(","event":)";
    AppendJsonString(line, m_event.data(), m_event.size());
    line += m_members;
    line += "}\n";
    return line;
}

JournalLine& JournalLine::Bool(const char* name, bool value)
{
    Name(name);
    m_members += value ? "true" : "false";
    return *this;
}

JournalLine& JournalLine::Hex(const char* name, const char* bytes, std::size_t count)
{
    Name((std::string(name) + "Hex").c_str());
    AppendHex(m_members, bytes, count);
    return *this;
}

std::string RunIdText(std::uint64_t random)
{
    char text[17];
    static_cast<void>(std::snprintf(text, sizeof text, "%016llx",
                                    static_cast<unsigned long long>(random)));  // 16 digits
    return text;
}

JournalLine CycleLine(const CycleRecord& r)
{
    JournalLine line("cycle");
    line.Utf8("run", r.run).Number("cycle", r.cycle).Utf8("station", r.station);
    line.Utf8("folder", r.folder).Utf8("version", r.version).Utf8("trigger", r.trigger);
    if (r.serialNumber)
        line.Text("serialNumber", r.serialNumber->data(), r.serialNumber->size());
    else if (r.serialText)
        line.Utf16("serialNumber", r.serialText->data(), r.serialText->size());
    if (r.uuid)
        line.Text("uuid", r.uuid->data(), r.uuid->size());
    if (r.payload)
        line.Text("payload", r.payload->data(), r.payload->size());
    if (r.flashExitCode)
        line.Number("flashExitCode", *r.flashExitCode);
    if (r.verified)
        line.Bool("verified", *r.verified);
    line.Utf8("result", r.result);
    if (r.text)
        line.Text("text", r.text->data(), r.text->size());
    return line.Number("ms", r.ms);
}

JournalLine HandOverLine(const char* command, const CString& serialNumber, std::uint32_t processId,
                         const std::u16string& program)
{
    JournalLine line("hand-over");
    line.Utf8("command", command).Text("serialNumber", serialNumber).Number("process", processId);
    line.Utf16("program", program.data(), program.size());
    return line;
}

bool JournalRotates(std::uint64_t size, std::size_t lineBytes)
{
    return size > 0 && size + lineBytes > kJournalMostBytes;
}

bool JournalFitsPastBound(std::uint64_t size, std::size_t lineBytes)
{
    return size + lineBytes <= 2 * kJournalMostBytes;
}

std::string JournalAppendBytes(bool endsWithLineFeed, std::uint64_t lost, const LocalTime& time,
                               const std::string& line)
{
    std::string bytes;
    if (!endsWithLineFeed)
        bytes += '\n';
    if (lost > 0)
        bytes +=
            JournalLine("journal").Number("lost", static_cast<std::int64_t>(lost)).Finish(time);
    bytes += line;
    return bytes;
}

CJournal::CJournal(const char* fileName, const char* keptFileName, bool flush)
    : m_fileName(fileName), m_keptFileName(keptFileName),
      m_lockFileName(std::string(fileName) + ".lock"), m_flush(flush)
{
}

void CJournal::Add(const JournalLine& line) noexcept
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    try {
        Write(line);
        m_lost = 0;
    } catch (const CException&) {
        // The journal serves the station, not the other way round: a full disk, a
        // read-only folder or a file held by another program loses this line, which
        // the next line written counts.
        ++m_lost;
    } catch (const std::bad_alloc&) {
        ++m_lost;  // the same for memory: the station goes on without this line
    }
}

std::uint64_t CJournal::Lost() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_lost;
}

void CJournal::Write(const JournalLine& line)
{
    // Every writer, in every process, holds the lock for its whole line: no two rotations
    // at once, and no line goes into a file that another's rotation then replaces.
    std::optional<CFileLock> lock;
    try {
        lock.emplace(m_lockFileName.c_str(), kJournalLockWaitMs);
    } catch (const CFileException&) {
        // A lock held past the wait (a writer that hangs, or anyone who can read the
        // file), or a folder in its place: the line goes unlocked, as every line did
        // before the lock, rather than be lost to it.
    }
    const LocalTime now = LocalTimeNow();
    const std::string text = line.Finish(now);
    // The lost count's line and an LF may come in front: counted as a line more.
    const std::size_t lineBytes = 2 * text.size() + 1;
    {
        CAppendFile file(m_fileName);
        if (!JournalRotates(file.GetLength(), lineBytes)) {
            AppendTo(file, now, text);
            return;
        }
    }
    try {
        // Full: the file, closed, becomes the kept one, and the line starts a new file.
        CAppendFile::RenameReplacing(m_fileName, m_keptFileName);
    } catch (const CFileException& error) {
        // The kept file cannot be replaced (a folder of its name, a file held without
        // delete sharing): the journal grows on, up to twice the bound, and the first
        // line past the bound says why.
        const std::string why = JournalLine("journal")
                                    .Utf8("notRotated", m_keptFileName)
                                    .Number("error", error.m_lOsError)
                                    .Finish(now);
        CAppendFile file(m_fileName);
        const std::uint64_t size = file.GetLength();
        if (!JournalFitsPastBound(size, lineBytes + why.size()))
            throw;
        AppendTo(file, now, size > kJournalMostBytes ? text : why + text);
        return;
    }
    CAppendFile file(m_fileName);
    AppendTo(file, now, text);
}

void CJournal::AppendTo(CAppendFile& file, const LocalTime& now, const std::string& line) const
{
    const std::string bytes = JournalAppendBytes(file.EndsWithLineFeed(), m_lost, now, line);
    file.Append(bytes.data(), bytes.size());
    if (!m_flush)
        return;
    try {
        file.Flush();
    } catch (const CFileException&) {
        // The line is in the file: a flush the system refuses (a share that cannot, a
        // handle it deems without write access) leaves it to the system's write-back
        // (and on Windows to the write-through open), and the line is not lost.
    }
}

CJournal& StationJournal()
{
    // Never destroyed: a thread waiting for a script's end may still add its line while
    // the process ends, after static objects have gone.
    static CJournal& journal = *new CJournal;  // NOLINT(cppcoreguidelines-owning-memory)
    return journal;
}
