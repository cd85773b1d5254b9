// The factory cycle's pure parts: the "cycle" line of the journal, the run's id, and the
// check that the symbol shown after a flash carries the serial number handed over.

#include "Journal.h"
#include "ReadBack.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const LocalTime kTime{2027, 1, 2, 10, 25, 11, 123, 480};
constexpr char kHead[] = R"({"time":"2027-01-02T10:25:11.123+08:00","event":"cycle",)";

CycleRecord Record(const char* trigger, const char* result)
{
    CycleRecord r;
    r.run = "0123456789abcdef";
    r.cycle = 7;
    r.station = "LINE3-PC";
    r.folder = "C:\\Tarvik";
    r.version = "1.0.0.1";
    r.trigger = trigger;
    r.result = result;
    r.ms = 2345;
    return r;
}

}  // namespace

TEST(CycleLine, MembersInTheirOrderAndOnlyThoseThatCame)
{
    const CodePageScope page(936);
    const std::string common = R"("run":"0123456789abcdef","cycle":7,"station":"LINE3-PC",)"
                               R"("folder":"C:\\Tarvik","version":"1.0.0.1",)";

    CycleRecord flash = Record("flash", "verified");
    flash.serialNumber = "\xB9\xA4-01";
    flash.uuid = "4C4C";
    flash.payload = "U/4C4C#S/\xB9\xA4-01\n\r";
    flash.flashExitCode = 0;
    flash.verified = true;
    CycleRecord failed = Record("confirm", "flash-failed");
    failed.serialNumber = "SN1";
    failed.flashExitCode = 3;
    CycleRecord refused = Record("enter", "refused");
    refused.serialText = std::u16string(1, char16_t{0x100});  // no character of 936: as given
    refused.text = "\xC7\xEB!";
    CycleRecord hex = Record("show", "shown");
    hex.payload = "\x81\n\r";  // a lead byte alone: no text of 936

    const struct {
        CycleRecord record;
        std::string members;
    } cases[] = {
        {Record("start-up", "message"), R"("trigger":"start-up","result":"message","ms":2345)"},
        {flash, "\"trigger\":\"flash\",\"serialNumber\":\"\xE5\xB7\xA5-01\",\"uuid\":\"4C4C\","
                "\"payload\":\"U/4C4C#S/\xE5\xB7\xA5-01\\n\\r\",\"flashExitCode\":0,"
                "\"verified\":true,\"result\":\"verified\",\"ms\":2345"},
        {failed, R"("trigger":"confirm","serialNumber":"SN1","flashExitCode":3,)"
                 R"("result":"flash-failed","ms":2345)"},
        {refused, "\"trigger\":\"enter\",\"serialNumber\":\"\xC4\x80\",\"result\":\"refused\","
                  "\"text\":\"\xE8\xAF\xB7!\",\"ms\":2345"},
        {hex, R"("trigger":"show","payloadHex":"810A0D","result":"shown","ms":2345)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CycleLine(c.record).Finish(kTime),
                  std::string(kHead) + common + c.members + "}\n")
            << c.members;
}

TEST(CycleLine, TheRunIsSixteenLowercaseHexDigits)
{
    EXPECT_EQ(RunIdText(0), "0000000000000000");
    EXPECT_EQ(RunIdText(0xFEDCBA9876543210ULL), "fedcba9876543210");
    EXPECT_EQ(JournalLine("x").Bool("verified", false).Finish(kTime),
              R"({"time":"2027-01-02T10:25:11.123+08:00","event":"x","verified":false})"
              "\n");
    EXPECT_EQ(JournalLine("x").Hex("output", "\x01\xFF", 2).Finish(kTime),
              R"({"time":"2027-01-02T10:25:11.123+08:00","event":"x","outputHex":"01FF"})"
              "\n");
}

TEST(ReadBack, TheSerialNumberIsAWholeEntryByteForByte)
{
    const CodePageScope page(936);
    const struct {
        const char* payload;
        const char* serial;
        bool readsBack;
    } cases[] = {
        {"U/4C4C#S/TRV01#Model/TK\n\r", "TRV01", true},
        {"S/TRV01\n\r", "TRV01", true},               // the only entry
        {"U/4C4C#S/TRV01\n\r", "TRV0", false},        // a prefix of the value
        {"U/4C4C#S/TRV01\n\r", "RV01", false},        // a suffix
        {"U/4C4C#S/TRV011\n\r", "TRV01", false},      // one more byte
        {"U/4C4C#XS/TRV01\n\r", "TRV01", false},      // inside another key
        {"U/4C4C#S/trv01\n\r", "TRV01", false},       // case counts
        {"U/4C4C#Model/TRV01\n\r", "TRV01", false},   // another line's value
        {"U/4C4C#S/OLD#S/TRV01\n\r", "TRV01", true},  // a second SerialNumber line
        {"S/A/B#M/1\n\r", "A=B", true},               // "=" as the builder writes it
        {"S/A#B#M/1\n\r", "A#B", true},               // a "#" in the value
        {"S/xS\n\r", "xSerialNumber", true},          // abbreviated as the builder does
        {"S/\xD0\xF2\xBA\xC5\n\r", "\xD0\xF2\xBA\xC5", true},
        // A trail byte that is a "U": no "UUID" starts there, for the builder as for cmd.
        {"S/\x81UUID\n\r", "\x81UUID", true},
        {"S/\x81UUID\n\r", "\x81U", false},
        {"\n\r", "TRV01", false},      // no device information
        {"U/4C4C#S/\n\r", "", false},  // an empty value is no line of a payload
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadsBackSerialNumber(c.payload, std::strlen(c.payload), c.serial), c.readsBack)
            << c.payload << " / " << c.serial;
}

TEST(ReadBack, TheUuidIsTheFirstUEntrysValue)
{
    const struct {
        const char* payload;
        const char* uuid;  // null: none
    } cases[] = {
        {"U/4C4C-0054#S/TRV01\n\r", "4C4C-0054"},
        {"S/TRV01#U/AB\n\r", "AB"},
        {"S/TRV01\n\r", nullptr},
        {"XU/AB#S/1\n\r", nullptr},
        {"U/\n\r", ""},
        {"\n\r", nullptr},
    };
    for (const auto& c : cases) {
        const auto uuid = PayloadUuid(c.payload, std::strlen(c.payload));
        EXPECT_EQ(uuid.has_value(), c.uuid != nullptr) << c.payload;
        if (uuid && c.uuid) {
            EXPECT_EQ(*uuid, c.uuid) << c.payload;
        }
    }
}
