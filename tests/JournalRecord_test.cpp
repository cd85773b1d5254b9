// One journal line read into its record, and a journal's bytes split into lines.
#include "JournalFile.h"
#include "JournalRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(JournalRecord, ReadsTheMembersOfACycleLine)
{
    JournalRecord r;
    ASSERT_TRUE(ParseJournalRecord(
        R"({"time":"2027-01-04T08:05:00.000+08:00","event":"cycle","run":"0123456789abcdef",)"
        R"("cycle":2,"station":"\u5de5\u4f4d1","folder":"C:\\Tarvik","version":"1.0.0.1",)"
        R"("trigger":"confirm","serialNumber":"SN\"1","uuid":"U-2","payload":"U/2\n\r",)"
        R"("flashExitCode":-1073741510,"verified":false,"result":"flash-failed","ms":9000})",
        r));
    EXPECT_EQ(r.time, "2027-01-04T08:05:00.000+08:00");
    EXPECT_EQ(r.event, "cycle");
    EXPECT_EQ(r.station, "\xE5\xB7\xA5\xE4\xBD\x8D"
                         "1");
    EXPECT_EQ(r.version, "1.0.0.1");
    EXPECT_EQ(r.serialNumber, "SN\"1");
    EXPECT_EQ(r.uuid, "U-2");
    EXPECT_EQ(r.result, "flash-failed");
    EXPECT_TRUE(r.hasCycle);
    EXPECT_TRUE(r.hasFlashExitCode);
    EXPECT_EQ(r.flashExitCode, -1073741510);
    EXPECT_TRUE(r.hasVerified);
    EXPECT_FALSE(r.verified);
    EXPECT_FALSE(r.hasExitCode);
}

// A text that was no text of the station's code page comes as its hex, and stays so.
TEST(JournalRecord, HexMembersAreHeldAsTheirHexText)
{
    JournalRecord r;
    ASSERT_TRUE(ParseJournalRecord(
        R"({"time":"t","event":"cycle","serialNumberHex":"81ff","uuidHex":"00","stationHex":"c0"})",
        r));
    EXPECT_EQ(r.serialNumber, "81ff");
    EXPECT_EQ(r.uuid, "00");
    EXPECT_EQ(r.station, "c0");
    // Only texts take the suffix: "resultHex" or "timeHex" is some other member.
    ASSERT_TRUE(
        ParseJournalRecord(R"({"time":"t","event":"e","resultHex":"41","timeHex":"1"})", r));
    EXPECT_EQ(r.result, "");
    EXPECT_EQ(r.time, "t");
}

// Only the line's own members count; what an object or array inside holds is passed over.
TEST(JournalRecord, NestedMembersAreNotTheLines)
{
    JournalRecord r;
    ASSERT_TRUE(
        ParseJournalRecord(R"({"time":"t","event":"e","extra":{"serialNumber":"inner","cycle":1},)"
                           R"("list":[{"uuid":"x"},1,"s"],"flashExitCode":4})",
                           r));
    EXPECT_EQ(r.serialNumber, "");
    EXPECT_EQ(r.uuid, "");
    EXPECT_FALSE(r.hasCycle);
    EXPECT_TRUE(r.hasFlashExitCode);
    EXPECT_EQ(r.flashExitCode, 4);
}

TEST(JournalRecord, WhatIsNoJournalLineIsRefused)
{
    const std::vector<std::string> refused = {
        "garbage",
        R"({"time":"2027-01-04T08:07)",                          // cut by a power cut
        R"({"time":"t","event":"e"} {"time":"t","event":"e"})",  // two lines run together
        R"({"time":"t","event":"e"}x)",
        R"(["time","event"])",
        R"("time")",
        R"(42)",
        R"({"event":"e"})",           // no time
        R"({"time":"t"})",            // no event
        R"({"time":1,"event":"e"})",  // a time that is no text
        R"({"time":"t","event":{"a":1}})",
        std::string("{\"time\":\"t\0\",\"event\":\"e\"}", 25),  // a raw NUL in a text
        "{\"time\":\"\xff\",\"event\":\"e\"}",                  // not UTF-8
    };
    for (const std::string& line : refused) {
        JournalRecord r;
        EXPECT_FALSE(ParseJournalRecord(line, r)) << line;
    }
    JournalRecord r;
    EXPECT_TRUE(ParseJournalRecord(" {\"time\":\"t\",\"event\":\"e\"} ", r));
}

namespace {

std::vector<std::string> Split(const std::vector<std::string>& pieces, std::size_t most,
                               std::uint64_t& cut)
{
    std::vector<std::string> lines;
    CJournalLineSplitter splitter(most);
    const auto onLine = [&](std::string_view line) { lines.emplace_back(line); };
    for (const std::string& piece : pieces)
        splitter.Feed(piece, onLine);
    splitter.Finish(onLine);
    cut = splitter.CutLines();
    return lines;
}

}  // namespace

TEST(JournalLineSplitter, LinesAcrossPiecesCrLfAndTheLastLineWithoutLf)
{
    std::uint64_t cut = 0;
    EXPECT_EQ(Split({"ab\ncd", "ef\r\n\n", "\r\ngh"}, 100, cut),
              (std::vector<std::string>{"ab", "cdef", "gh"}));
    EXPECT_EQ(cut, 0u);
}

// A line longer than the bound is counted, never held: the lines around it still come.
TEST(JournalLineSplitter, ALineTooLongIsCountedAndPassedOver)
{
    std::uint64_t cut = 0;
    EXPECT_EQ(Split({"ok1\n0123", "456789", "abc\nok2\n", "0123456789xyz"}, 8, cut),
              (std::vector<std::string>{"ok1", "ok2"}));
    EXPECT_EQ(cut, 2u);
    EXPECT_EQ(Split({"12345678\n"}, 8, cut), (std::vector<std::string>{"12345678"}));
    EXPECT_EQ(cut, 0u);
}
