// Tarvik.journal: the lines (time, escaping, the station's text in UTF-8) and the file
// (appends, a cut line, rotation, a journal that cannot be written).

#include "Journal.h"

#include "Messages.h"
#include "SerialScript.h"
#include "TestSupport.h"
#include "file/FileLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

TEST(JournalTime, IsIso8601WithMillisecondsAndTheOffset)
{
    struct Case {
        LocalTime time;
        const char* text;
    };
    const Case cases[] = {
        {{2027, 1, 2, 10, 25, 11, 123, 480}, "2027-01-02T10:25:11.123+08:00"},
        {{2027, 12, 31, 23, 59, 60, 5, 0}, "2027-12-31T23:59:60.005+00:00"},
        {{2026, 3, 8, 1, 2, 3, 0, -330}, "2026-03-08T01:02:03.000-05:30"},
        {{999, 7, 4, 0, 0, 0, 999, 765}, "0999-07-04T00:00:00.999+12:45"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JournalTimeText(c.time), c.text);
}

TEST(JournalText, EscapesWhatJsonAndLineReadersNeed)
{
    struct Case {
        std::string in;
        const char* out;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {R"(a"b\c/d)", R"("a\"b\\c/d")"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
        {std::string("\x01\x1F\x7F", 3), R"("\u0001\u001F\u007F")"},
        {std::string("nul\0end", 7), R"("nul\u0000end")"},
        {"\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x80\xA6", "\"\\u2028|\\u2029|\xE2\x80\xA6\""},
        {"\xE5\xBA\x8F", "\"\xE5\xBA\x8F\""},  // 序 passes as UTF-8
    };
    for (const Case& c : cases) {
        std::string out;
        AppendJsonString(out, c.in.data(), c.in.size());
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(JournalText, StationTextIsConvertedFromItsCodePageExactly)
{
    const CodePageScope page(936);
    const LocalTime time{2027, 1, 2, 10, 25, 11, 123, 480};
    // A payload with Chinese (序列号 in code page 936) and its closing LF CR.
    const std::string payload = "U/12AB#S/\xD0\xF2\xC1\xD0\xBA\xC5\n\r";
    EXPECT_EQ(
        JournalLine("symbol")
            .Text("payload", payload.data(), payload.size())
            .Number("version", 3)
            .Finish(time),
        "{\"time\":\"2027-01-02T10:25:11.123+08:00\",\"event\":\"symbol\","
        "\"payload\":\"U/12AB#S/\xE5\xBA\x8F\xE5\x88\x97\xE5\x8F\xB7\\n\\r\",\"version\":3}\n");
    // Bytes that are no text of the page: kept exactly, in hex, under a name of their own.
    const std::string broken = "S/\xD0";  // a lead byte cut off
    EXPECT_EQ(JournalLine("symbol").Text("payload", broken.data(), broken.size()).Finish(time),
              "{\"time\":\"2027-01-02T10:25:11.123+08:00\",\"event\":\"symbol\","
              "\"payloadHex\":\"532FD0\"}\n");
    // The station's messages, stored in code page 936.
    EXPECT_EQ(JournalLine("message").Text("text", kInfoEmptyText).Finish(time),
              "{\"time\":\"2027-01-02T10:25:11.123+08:00\",\"event\":\"message\","
              "\"text\":\"Info.txt \xE6\x98\xAF\xE7\xA9\xBA\xE6\x96\x87\xE4\xBB\xB6\xEF\xBC\x8C"
              "\xE8\xAF\xB7\xE6\xA3\x80\xE6\x9F\xA5\xE8\xAE\xBE\xE5\xA4\x87\xE5\x90\x8E"
              "\xE9\x87\x8D\xE6\x96\xB0\xE5\xB0\x9D\xE8\xAF\x95\xEF\xBC\x81\"}\n");
}

TEST(JournalText, AHandOverNamesItsCommandSerialNumberAndProcess)
{
    const CodePageScope page(936);
    const LocalTime time{2027, 1, 2, 10, 25, 11, 123, 480};
    EXPECT_EQ(HandOverLine("confirm", CString("\xB9\xA4-01"), 4242, u"C:\\Tarvik\\tarvik-label.exe")
                  .Finish(time),
              "{\"time\":\"2027-01-02T10:25:11.123+08:00\",\"event\":\"hand-over\","
              "\"command\":\"confirm\",\"serialNumber\":\"\xE5\xB7\xA5-01\",\"process\":4242,"
              "\"program\":\"C:\\\\Tarvik\\\\tarvik-label.exe\"}\n");
}

TEST(JournalText, Utf16PathsBecomeUtf8)
{
    const std::u16string path = u"C:\\\u5DE5\u4F4D\\\U0001F600";
    std::string out;
    AppendUtf16AsUtf8(path.data(), path.size(), out);
    EXPECT_EQ(out, "C:\\\xE5\xB7\xA5\xE4\xBD\x8D\\\xF0\x9F\x98\x80");
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    out.clear();
    AppendUtf16AsUtf8(lone, 3, out);
    EXPECT_EQ(out, "a\xEF\xBF\xBD"
                   "b");
}

TEST(JournalFile, RotatesPastTenMebibytesAndStartsEachLineFresh)
{
    EXPECT_FALSE(JournalRotates(0, std::size_t(20) * 1024 * 1024));  // an empty file takes any line
    EXPECT_FALSE(JournalRotates(kJournalMostBytes - 100, 100));
    EXPECT_TRUE(JournalRotates(kJournalMostBytes - 100, 101));
    // Not rotated: up to twice the bound, and no further.
    EXPECT_TRUE(JournalFitsPastBound(kJournalMostBytes, 100));
    EXPECT_TRUE(JournalFitsPastBound(2 * kJournalMostBytes - 100, 100));
    EXPECT_FALSE(JournalFitsPastBound(2 * kJournalMostBytes - 100, 101));
    const LocalTime time{2027, 1, 2, 10, 25, 11, 123, 480};
    const std::string line = JournalLine("start").Finish(time);
    EXPECT_EQ(JournalAppendBytes(true, 0, time, line), line);
    EXPECT_EQ(JournalAppendBytes(false, 0, time, line), "\n" + line);
    EXPECT_EQ(JournalAppendBytes(false, 2, time, line),
              "\n" + JournalLine("journal").Number("lost", 2).Finish(time) + line);
}

class JournalFileTest : public InTempFolder {};

// The lines in the file, each with its time taken out: {"event":...}.
std::string Untimed(const std::string& text)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        const std::string prefix = R"({"time":")";
        if (line.compare(0, prefix.size(), prefix) == 0 && line.size() > prefix.size() + 31 &&
            line.compare(prefix.size() + 29, 2, "\",") == 0)
            line = "{" + line.substr(prefix.size() + 31);
        out += line;
        at = end;
    }
    return out;
}

TEST_F(JournalFileTest, AppendsLinesAndMendsACutOne)
{
    CJournal journal;
    journal.Add(JournalLine("start").Utf8("version", "1.0.0.1"));
    journal.Add(JournalLine("read-ended").Number("exitCode", 0).Number("ms", 120));
    EXPECT_EQ(Untimed(ReadFileBytes(kJournalFileName)),
              "{\"event\":\"start\",\"version\":\"1.0.0.1\"}\n"
              "{\"event\":\"read-ended\",\"exitCode\":0,\"ms\":120}\n");
    // A write killed half way (a power cut) left the start of a line: the next line
    // starts on a line of its own, and everything before stays as it was.
    const std::string before = ReadFileBytes(kJournalFileName);
    WriteFileBytes(kJournalFileName, before + R"({"time":"2027-01-02T10:2)");
    journal.Add(JournalLine("symbol").Number("version", 2));
    EXPECT_EQ(ReadFileBytes(kJournalFileName).substr(0, before.size()), before);
    EXPECT_EQ(Untimed(ReadFileBytes(kJournalFileName).substr(before.size())),
              "{\"time\":\"2027-01-02T10:2\n{\"event\":\"symbol\",\"version\":2}\n");
    EXPECT_EQ(journal.Lost(), 0u);
}

TEST_F(JournalFileTest, PastTheBoundTheFileBecomesTheKeptOne)
{
    WriteFileBytes(kJournalKeptFileName, "the one kept before\n");
    const std::string full(kJournalMostBytes - 10, 'x');
    WriteFileBytes(kJournalFileName, full + "\n");
    CJournal journal;
    journal.Add(JournalLine("start"));
    EXPECT_EQ(ReadFileBytes(kJournalKeptFileName).size(), full.size() + 1);
    EXPECT_EQ(Untimed(ReadFileBytes(kJournalFileName)), "{\"event\":\"start\"}\n");
    EXPECT_EQ(
        ListFolder(Folder()),
        (std::vector<std::string>{kJournalFileName, kJournalKeptFileName, kJournalLockFileName}));
}

void MakeFolder(const char* name)
{
#ifdef _WIN32
    ASSERT_EQ(::_mkdir(name), 0);
#else
    ASSERT_EQ(::mkdir(name, 0755), 0);
#endif
}

// text with the number after each "error": taken out, as it is the system's.
std::string WithoutErrorNumbers(std::string text)
{
    const std::string member = "\"error\":";
    for (std::size_t at = text.find(member); at != std::string::npos;
         at = text.find(member, at + member.size())) {
        std::size_t end = at + member.size();
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        text.erase(at + member.size(), end - at - member.size());
    }
    return text;
}

TEST_F(JournalFileTest, AKeptFileThatCannotBeReplacedLetsTheJournalGrowToTwiceTheBound)
{
    // A folder in the kept file's place: no rename can replace it.
    MakeFolder(kJournalKeptFileName);
    const std::string full(kJournalMostBytes - 10, 'x');
    WriteFileBytes(kJournalFileName, full + "\n");
    CJournal journal;
    journal.Add(JournalLine("start"));
    journal.Add(JournalLine("symbol"));
    EXPECT_EQ(journal.Lost(), 0u);
    // Why, once: on the first line past the bound.
    const std::string grown = ReadFileBytes(kJournalFileName);
    ASSERT_EQ(grown.substr(0, full.size() + 1), full + "\n");
    EXPECT_EQ(WithoutErrorNumbers(Untimed(grown.substr(full.size() + 1))),
              "{\"event\":\"journal\",\"notRotated\":\"Tarvik.journal.1\",\"error\":}\n"
              "{\"event\":\"start\"}\n{\"event\":\"symbol\"}\n");
    // Twice the bound: the line is lost, and counted.
    const std::string twice(2 * kJournalMostBytes - 10, 'x');
    WriteFileBytes(kJournalFileName, twice + "\n");
    journal.Add(JournalLine("message"));
    EXPECT_EQ(journal.Lost(), 1u);
    EXPECT_EQ(ReadFileBytes(kJournalFileName).size(), twice.size() + 1);
    // The kept file's place free again: the next line rotates and tells the loss.
#ifdef _WIN32
    ASSERT_EQ(::_rmdir(kJournalKeptFileName), 0);
#else
    ASSERT_EQ(::rmdir(kJournalKeptFileName), 0);
#endif
    journal.Add(JournalLine("patched"));
    EXPECT_EQ(journal.Lost(), 0u);
    EXPECT_EQ(ReadFileBytes(kJournalKeptFileName).size(), twice.size() + 1);
    EXPECT_EQ(Untimed(ReadFileBytes(kJournalFileName)),
              "{\"event\":\"journal\",\"lost\":1}\n{\"event\":\"patched\"}\n");
}

// The lock is for order, never a way to lose lines: one that someone holds past the
// wait, or a folder in its place, leaves the line to be written without it.
TEST_F(JournalFileTest, ALockThatCannotBeHadLosesNoLine)
{
    struct Case {
        const char* name;
        bool held;  // else a folder in the lock's place
    };
    const Case cases[] = {{"held by another", true}, {"a folder", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Either may be there from the case before; neither need be.
        static_cast<void>(std::remove(kJournalFileName));
        static_cast<void>(std::remove(kJournalLockFileName));
        std::optional<CFileLock> holder;
        if (c.held)
            holder.emplace(kJournalLockFileName, 0);
        else
            MakeFolder(kJournalLockFileName);
        CJournal journal;
        const auto before = std::chrono::steady_clock::now();
        journal.Add(JournalLine("start"));
        const auto waited = std::chrono::steady_clock::now() - before;
        EXPECT_EQ(journal.Lost(), 0u);
        EXPECT_EQ(Untimed(ReadFileBytes(kJournalFileName)), "{\"event\":\"start\"}\n");
        if (c.held) {
            EXPECT_GE(waited, std::chrono::milliseconds(kJournalLockWaitMs));
        }
        holder.reset();
        if (!c.held) {
#ifdef _WIN32
            ASSERT_EQ(::_rmdir(kJournalLockFileName), 0);
#else
            ASSERT_EQ(::rmdir(kJournalLockFileName), 0);
#endif
        }
    }
}

// How many lines of text hold needle.
int LinesHolding(const std::string& text, const std::string& needle)
{
    int count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.substr(at, end - at).find(needle) != std::string::npos)
            ++count;
        at = end;
    }
    return count;
}

// tarvik-label patch serialNumber in the current folder; true when it patched (and so
// added its journal line). A patch that lost the race for the script to another one
// fails, and adds none.
bool PatchByTool(const std::string& serialNumber, [[maybe_unused]] int writer)
{
#ifdef _WIN32
    const std::wstring arguments(L"patch " +
                                 std::wstring(serialNumber.begin(), serialNumber.end()));
    const std::string out = "out." + std::to_string(writer);
    return RunRedirected(TARVIK_BIN_DIR "/tarvik-label.exe", arguments, out, out + ".err") == 0;
#else
    return RunCommand(ShellQuote(ProgramPath("tarvik-label")) + " patch " + serialNumber +
                      " >/dev/null 2>&1") == 0;
#endif
}

// The folder emptied, then laid out a few lines short of the bound: the journal, the
// kept file (or a folder in its place) and the flashing script that the tools patch.
void LayOutShortOfTheBound(const std::string& folder, const std::string& head, bool keptIsFolder)
{
    for (const std::string& name : ListFolder(folder))
        static_cast<void>(std::remove(name.c_str()));  // what stays shows in the counts
    if (keptIsFolder)
        MakeFolder(kJournalKeptFileName);
    else
        WriteFileBytes(kJournalKeptFileName, "the one kept before\n");
    WriteFileBytes(kJournalFileName, head + "\n");
    WriteFileBytes(kSerialScriptFileName, "set FLASH_ARGS=/serial=\"Serial Number: 0\"\r\n");
}

struct WritersDone {
    int patched;         // tool runs that patched, each with its line
    std::uint64_t lost;  // lines the journal objects counted as lost
};

// Four journal objects let go at once, each adding lines "symbol" lines, beside four
// threads each running the tool patches times.
WritersDone RunEightWriters(int lines, int patches)
{
    std::atomic<int> patched{0};
    std::atomic<std::uint64_t> lost{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([w, lines, &lost, &go] {
            CJournal journal;
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < lines; ++i)
                journal.Add(JournalLine("symbol").Number("writer", w).Number("n", i));
            lost += journal.Lost();
        });
        writers.emplace_back([w, patches, &patched] {
            for (int i = 0; i < patches; ++i)
                if (PatchByTool("SN" + std::to_string(w) + "x" + std::to_string(i), 4 + w))
                    ++patched;
        });
    }
    go = true;
    for (std::thread& writer : writers)
        writer.join();
    return {patched.load(), lost.load()};
}

// Eight writers at once across the bound, four of Tarvik's journal objects (one each, as
// each process has its own) and four tarvik-label processes: every line is in one file
// or the other, and so is every line from before the bound. Where the kept file cannot
// be replaced, the journal takes them all past the bound.
TEST_F(JournalFileTest, EightWritersAtOnceAcrossTheBoundLoseNoLine)
{
    struct Case {
        const char* name;
        bool keptIsFolder;
    };
    const Case cases[] = {{"rotated", false}, {"kept file a folder", true}};
    // A few lines short of the bound: the journal objects, let go at once, meet there.
    const std::string head(kJournalMostBytes - 300, 'x');
    constexpr int kLinesPerJournal = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayOutShortOfTheBound(Folder(), head, c.keptIsFolder);
        const WritersDone done = RunEightWriters(kLinesPerJournal, 8);
        EXPECT_EQ(done.lost, 0u);
        EXPECT_GT(done.patched, 0);
        const std::string both =
            (c.keptIsFolder ? std::string() : ReadFileBytes(kJournalKeptFileName)) +
            ReadFileBytes(kJournalFileName);
        const int why = c.keptIsFolder ? 1 : 0;  // the journal line saying why it grew on
        EXPECT_EQ(LinesHolding(both, "\"event\":\"symbol\""), 4 * kLinesPerJournal);
        EXPECT_EQ(LinesHolding(both, "\"event\":\"patched\""), done.patched);
        EXPECT_EQ(LinesHolding(both, head), 1);
        EXPECT_EQ(LinesHolding(both, "\"event\":\"journal\""), why);
        EXPECT_EQ(LinesHolding(both, "the one kept before"), 0);
        // Every line whole: a JSON object on a line of its own, or the head.
        EXPECT_EQ(LinesHolding(both, "{\"time\":"), 4 * kLinesPerJournal + done.patched + why);
    }
}

TEST_F(JournalFileTest, AJournalThatCannotBeWrittenCountsItsLostLines)
{
    // A folder in the journal's place: no open succeeds, as on a read-only disk.
#ifdef _WIN32
    ASSERT_EQ(::_mkdir(kJournalFileName), 0);
#else
    ASSERT_EQ(::mkdir(kJournalFileName, 0755), 0);
#endif
    CJournal journal;
    journal.Add(JournalLine("start"));
    journal.Add(JournalLine("symbol"));
    EXPECT_EQ(journal.Lost(), 2u);
    // Writable again: told once, then the line.
#ifdef _WIN32
    ASSERT_EQ(::_rmdir(kJournalFileName), 0);
#else
    ASSERT_EQ(::rmdir(kJournalFileName), 0);
#endif
    journal.Add(JournalLine("message"));
    journal.Add(JournalLine("patched"));
    EXPECT_EQ(Untimed(ReadFileBytes(kJournalFileName)),
              "{\"event\":\"journal\",\"lost\":2}\n{\"event\":\"message\"}\n"
              "{\"event\":\"patched\"}\n");
    EXPECT_EQ(journal.Lost(), 0u);
}

#ifndef _WIN32
TEST_F(JournalFileTest, AFullDiskLosesTheLineAndNothingBefore)
{
    // The file-size limit stands for a full disk: a write past it fails (EFBIG).
    CJournal journal;
    journal.Add(JournalLine("start"));
    const std::string before = ReadFileBytes(kJournalFileName);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = before.size() + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    journal.Add(JournalLine("symbol").Utf8("payload", std::string(100, 'p')));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    static_cast<void>(std::signal(SIGXFSZ, previous));
    EXPECT_EQ(journal.Lost(), 1u);
    // At most the cut start of the lost line follows the earlier ones, which stay whole;
    // the next line mends it.
    journal.Add(JournalLine("message"));
    const std::string after = ReadFileBytes(kJournalFileName);
    EXPECT_EQ(after.substr(0, before.size()), before);
    const std::string tail = Untimed(after.substr(before.size()));
    EXPECT_EQ(tail.substr(tail.find("{\"event\":\"journal\"")),
              "{\"event\":\"journal\",\"lost\":1}\n{\"event\":\"message\"}\n");
}

TEST_F(JournalFileTest, ALinkInTheJournalsPlaceIsNotFollowed)
{
    WriteFileBytes("elsewhere", "someone else's file\n");
    ASSERT_EQ(::symlink("elsewhere", kJournalFileName), 0);
    CJournal journal;
    journal.Add(JournalLine("start"));
    EXPECT_EQ(journal.Lost(), 1u);
    EXPECT_EQ(ReadFileBytes("elsewhere"), "someone else's file\n");
}
#endif

// A journal with another name for its file (a hard link someone made to a file they
// could not write) is not written through, on either system.
TEST_F(JournalFileTest, AHardLinkedJournalIsNotWritten)
{
    WriteFileBytes("elsewhere", "someone else's file\n");
    std::filesystem::create_hard_link("elsewhere", kJournalFileName);
    CJournal journal;
    journal.Add(JournalLine("start"));
    EXPECT_EQ(journal.Lost(), 1u);
    EXPECT_EQ(ReadFileBytes("elsewhere"), "someone else's file\n");
    EXPECT_EQ(ReadFileBytes(kJournalFileName), "someone else's file\n");
}

}  // namespace
