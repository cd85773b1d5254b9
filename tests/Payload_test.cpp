#include "Messages.h"
#include "Payload.h"
#include "TestSupport.h"
#include "file/CFile.h"

#include <filesystem>
#include <string>

namespace {

std::string PayloadOf(const std::string& text)
{
    const CString payload = MakePayload(text.data(), text.size());
    return std::string(payload.GetString(), static_cast<std::size_t>(payload.GetLength()));
}

// Worked example: CR LF line ends except on the last line; a MACAddress line, a line
// with an empty value and an empty line are dropped.
// NOLINTNEXTLINE(cert-err58-cpp): a test program that cannot allocate this has nothing to run.
const std::string kWorkedExample =
    "UUID=12AB\r\nSerialNumber=  SN01 \r\nMACAddress=00-11\r\nNote=\r\n\r\nOther=a=b";
// NOLINTNEXTLINE(cert-err58-cpp): as above.
const std::string kWorkedPayload = "U/12AB#S/  SN01 #Other/a/b\n\r";

TEST(Payload, WorkedExample)
{
    EXPECT_EQ(kWorkedPayload.size(), 28u);
    EXPECT_EQ(PayloadOf(kWorkedExample), kWorkedPayload);
}

TEST(Payload, EdgeCasesInASingleBytePage)
{
    CodePageScope page(1252);
    struct Case {
        std::string text;
        std::string payload;
    } cases[] = {
        {"\n\n\r\n", "\n\r"},  // only line ends
        {"  \n\t\n", "\n\r"},  // only blank lines
        {"no equals here\nnor here", "\n\r"},
        {std::string("\0UUID=1", 7), "\n\r"},                 // first byte NUL
        {std::string("a=1\nb=2\0c=3\n", 12), "a/1#b/2\n\r"},  // nothing after the first NUL
        {"a=1\nb=2", "a/1#b/2\n\r"},                          // last line without LF
        {"a=\nb= \nc=\r\nd=\t \r", "\n\r"},                   // empty, spaces, CR-only values
        {"=x", "/x\n\r"},                                     // empty key
        {"Note=MACAddress\nk=v", "k/v\n\r"},                  // MACAddress in a value
        {"MacAddress=1", "MacAddress/1\n\r"},                 // other case passes
        {"k=UUID\nk=UUUID\nk=UUIDUUID", "k/U#k/UU#k/UU\n\r"},
        {"SerialNumberSerialNumber=SerialNumber", "SS/S\n\r"},
        {"UUID=1\rSerialNumber=2", "U/1S/2\n\r"},  // CR alone ends no line
        {"UUID=1\rMACAddress=2", "\n\r"},
        {" UUID = 7", " U / 7\n\r"},         // spaces kept
        {"k=UU\rID", "k/UUID\n\r"},          // CR removed after the abbreviations
        {"k=a#b/c", "k/a#b/c\n\r"},          // nothing escaped
        {"k=1\nk=1", "k/1#k/1\n\r"},         // duplicates kept
        {"k=\xE9t\xE9", "k/\xE9t\xE9\n\r"},  // bytes pass unconverted
    };
    for (const Case& c : cases)
        EXPECT_EQ(PayloadOf(c.text), c.payload) << "text: " << c.text;
}

// In code page 936 a lead byte and the byte after it are one character, whatever that
// byte is: it neither ends a line, nor starts a word, nor is white space.
TEST(Payload, DoubleByteCharactersAreNeverSplit)
{
    CodePageScope page(936);
    struct Case {
        std::string text;
        std::string payload;
    } cases[] = {
        {"a=\x81\nb=2", "a/\x81\nb/2\n\r"},     // 81 0A holds no line end
        {"k=\x81UUID", "k/\x81UUID\n\r"},       // 81 55 then "UID": no UUID
        {"k=\x81\x81UUID", "k/\x81\x81U\n\r"},  // two lead bytes, then a real UUID
        {"k\x81=1", "\n\r"},                    // the only "=" is a second byte
        {"k=\x81=", "k/\x81=\n\r"},
        {"k=\x81\r", "k/\x81\r\n\r"},  // 81 0D keeps its CR
        {"k=\x81 ", "k/\x81 \n\r"},
        {"k=\x81MACAddress", "k/\x81MACAddress\n\r"},  // "M" is a second byte
        {"k=\xD0\xF2MACAddress", "\n\r"},
        {"k=\xC4\xE3\xBA\xC3", "k/\xC4\xE3\xBA\xC3\n\r"},  // real GBK text
        {"k=v\x81", "k/v\x81\n\r"},                        // a lead byte at the very end
    };
    for (const Case& c : cases)
        EXPECT_EQ(PayloadOf(c.text), c.payload) << "text: " << c.text;
}

TEST(Payload, LinesAreSplitAndTestedAsBuilt)
{
    std::vector<CString> lines;
    SplitInfoLines(CString("a=1\r\n\nMACAddress=2\nb=\nc=3"), lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_STREQ(lines[0].GetString(), "a=1\r");
    EXPECT_STREQ(lines[1].GetString(), "c=3");
    EXPECT_TRUE(IsReportableLine("k= v"));
    EXPECT_FALSE(IsReportableLine("k= \r"));
    EXPECT_FALSE(IsReportableLine("k"));
    EXPECT_FALSE(IsReportableLine("xMACAddressx=1"));
}

// The payload exactly as its definition builds it, one whole-string step after another,
// with the framework's string operations.
std::string PayloadByDefinition(const std::string& bytes)
{
    CString rest(bytes.c_str());  // up to the first NUL
    std::vector<CString> lines;
    auto reportable = [](const CString& line) {
        const int equals = line.Find("=");
        if (equals < 0 || line.Find("MACAddress") >= 0)
            return false;
        CString value = line.Right(line.GetLength() - equals - 1);
        return !value.TrimRight().TrimLeft().IsEmpty();
    };
    for (int lf; (lf = rest.Find("\n")) >= 0;) {
        const CString line = rest.Left(lf);
        rest = rest.Right(rest.GetLength() - lf - 1);
        if (!line.IsEmpty() && reportable(line))
            lines.push_back(line);
    }
    if (reportable(rest))
        lines.push_back(rest);
    CString joined;
    for (const CString& line : lines)
        joined += line + "#";
    joined = joined.Left(joined.GetLength() - 1);
    joined.Replace("UUID", "U");
    joined.Replace("SerialNumber", "S");
    joined.Replace("\r", "");
    joined.Replace("=", "/");
    joined += "\n\r";
    return std::string(joined.GetString(), static_cast<std::size_t>(joined.GetLength()));
}

// Random texts rich in the bytes that matter, in a single-byte and a double-byte page.
TEST(Payload, MatchesTheStepByStepDefinitionOnRandomTexts)
{
    const char* pieces[] = {"UUID",
                            "SerialNumber",
                            "MACAddress",
                            "U",
                            "S",
                            "M",
                            "=",
                            "\r",
                            "\n",
                            "\r\n",
                            " ",
                            "\t",
                            "#",
                            "/",
                            "abcdefghijklmnop",
                            "\x81",
                            "\xFE",
                            "\x80",
                            "\xFF",
                            "\xD0\xF2",
                            "\x81\n",
                            "\x81=",
                            "\x81U",
                            "\x81\r",
                            std::string(1, '\0').c_str()};
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (unsigned page : {1252u, 936u, 932u}) {
        CodePageScope scope(page);
        for (int round = 0; round < 3000; ++round) {
            std::string text;
            const int count = static_cast<int>(next() % 40);
            for (int k = 0; k < count; ++k) {
                const std::size_t which = next() % (sizeof pieces / sizeof pieces[0]);
                text += which + 1 == sizeof pieces / sizeof pieces[0] ? std::string(1, '\0')
                                                                      : pieces[which];
            }
            const std::string expected = PayloadByDefinition(text);
            ASSERT_EQ(PayloadOf(text), expected) << "page " << page << ", text: " << text;
        }
    }
}

// Texts at the edges of the rules (words cut by a CR, a NUL, lines of 150 bytes, runs of
// lead bytes), by the definition, and read as a text without a mark is read.
TEST(Payload, MatchesTheDefinitionAtTheEdges)
{
    struct Case {
        unsigned page;
        std::string text;
    } cases[] = {
        {1252, kWorkedExample},
        {1252, "k=UUID\nSerialNumber=SerialNumber\nMACAddress=1\nk= \r\nx=1\n"},
        {1252, "UUID=1\rSerialNumber=2\n\n\nk=UU\rID\nNote=MACAddress\n=x"},
        {1252, std::string("a=1\nb=2\0c=3\n", 12)},  // nothing after the first NUL
        {1252, "k=" + std::string(150, 'v') + "\r\nMACAddress=" + std::string(150, 'm') + "\nz=1"},
        {936, "a=\x81\nb=2\nk=\x81UUID\nk=\x81\x81UUID\r\n\x81=x\nk=\xD0\xF2MACAddress\nk=v\x81"},
        {936, "k=\x81\r\n\xCE\xC4=\xCE\xC4\nk=\x81 \n\x81"},
        // 100 lead bytes: the LF after them is a line end; after 99 it is a second byte.
        {936, std::string(100, '\x81') + "\n=x\nk=" + std::string(99, '\x81') + "\nUUID=1\nk=2"},
        {932, "k=\x81\n\xE0\x40=1\n\x9F\xFC=\xA0\nUUID=\x81"},
    };
    for (const Case& c : cases) {
        CodePageScope scope(c.page);
        const std::string expected = PayloadByDefinition(c.text);
        EXPECT_EQ(PayloadOf(c.text), expected) << "page " << c.page << ", text: " << c.text;
        MemorySource source(c.text.data(), c.text.size());
        const CString read = MakeInfoPayload(source);
        EXPECT_EQ(std::string(read.GetString(), static_cast<std::size_t>(read.GetLength())),
                  expected)
            << "page " << c.page << ", text: " << c.text;
    }
}

class BuildPayloadTest : public InTempFolder {
protected:
    RecordingOwner owner;
};

TEST_F(BuildPayloadTest, TwoCallsAsTheShowActionMakesThem)
{
    WriteFileBytes("Info.txt", kWorkedExample);
    std::int32_t length = 0;
    ASSERT_EQ(BuildPayload(&owner, nullptr, length), 1);
    EXPECT_EQ(length, 28);
    std::string buffer(static_cast<std::size_t>(length) + 1, '\x55');
    ASSERT_EQ(BuildPayload(&owner, buffer.data(), length), 1);
    EXPECT_EQ(length, 28);
    EXPECT_EQ(buffer, kWorkedPayload + '\0');
    EXPECT_TRUE(owner.messages.empty());
}

TEST_F(BuildPayloadTest, AnEmptyFileGivesZeroWithItsOwnMessage)
{
    WriteFileBytes("Info.txt", "");
    std::int32_t length = 77;
    EXPECT_EQ(BuildPayload(&owner, nullptr, length), 0);
    EXPECT_EQ(length, 77);
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(owner.messages[0].text, kInfoEmptyText);
    // "Info.txt 是空文件，请检查设备后重新尝试！", full-width comma and exclamation mark.
    EXPECT_EQ(std::string(kInfoEmptyText),
              "Info.txt \xCA\xC7\xBF\xD5\xCE\xC4\xBC\xFE\xA3\xAC\xC7\xEB\xBC\xEC\xB2\xE9"
              "\xC9\xE8\xB1\xB8\xBA\xF3\xD6\xD8\xD0\xC2\xB3\xA2\xCA\xD4\xA3\xA1");
}

TEST_F(BuildPayloadTest, AnUnreadableFileGivesTheMessage)
{
    std::int32_t length = 77;
    EXPECT_EQ(BuildPayload(&owner, nullptr, length), 0);  // missing
    WriteFileBytes("Info.txt", "a=1");
    {
        CFile holder("Info.txt", CFile::modeRead);  // held open by someone else
        EXPECT_EQ(BuildPayload(&owner, nullptr, length), 0);
    }
    EXPECT_EQ(length, 77);
    ASSERT_EQ(owner.messages.size(), 2u);
    for (const auto& message : owner.messages) {
        EXPECT_EQ(message.text, kInfoReadFailedText);
        EXPECT_FALSE(message.captionGiven);  // the application's name
        EXPECT_EQ(message.type, IMessageOwner::mbOk);
    }
    EXPECT_EQ(std::string(kInfoReadFailedText), "Info.txt "
                                                "\xCE\xC4\xBC\xFE\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC,"
                                                "\xC7\xEB\xD6\xD8\xD0\xC2\xB3\xA2\xCA\xD4!");
}

TEST_F(BuildPayloadTest, TheSecondCallNeverWritesPastTheBuffer)
{
    WriteFileBytes("Info.txt", "a=1");
    std::int32_t length = 0;
    ASSERT_EQ(BuildPayload(&owner, nullptr, length), 1);
    ASSERT_EQ(length, 5);
    WriteFileBytes("Info.txt", "a=12");  // grew between the two calls
    std::string buffer(static_cast<std::size_t>(length) + 1 + 8, '\x55');
    EXPECT_EQ(BuildPayload(&owner, buffer.data(), length), 0);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(buffer, std::string(14, '\x55'));
    EXPECT_EQ(owner.messages.size(), 1u);

    WriteFileBytes("Info.txt", "a=");  // shrank: the smaller payload fits
    EXPECT_EQ(BuildPayload(&owner, buffer.data(), length), 1);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(buffer.substr(0, 3), std::string("\n\r\0", 3));
}

// A payload of many lines, as long as the text nearly: the same from both calls, and
// refused whole when it grew past the buffer between them.
TEST_F(BuildPayloadTest, ALongPayload)
{
    std::string text;
    for (int i = 0; text.size() < 1000000; ++i)
        text += "UUID=" + std::to_string(i) + "\r\nMACAddress=" + std::to_string(i) + "\n";
    WriteFileBytes("Info.txt", text);
    const std::string expected = PayloadOf(text);
    std::int32_t length = 0;
    ASSERT_EQ(BuildPayload(&owner, nullptr, length), 1);
    ASSERT_EQ(static_cast<std::size_t>(length), expected.size());

    std::string buffer(expected.size() + 1 + 8, '\x55');
    ASSERT_EQ(BuildPayload(&owner, buffer.data(), length), 1);
    EXPECT_TRUE(buffer.compare(0, expected.size() + 1, expected + '\0') == 0);

    WriteFileBytes("Info.txt", text + "k=1");  // grew at its very end
    buffer.assign(expected.size() + 1 + 8, '\x55');
    EXPECT_EQ(BuildPayload(&owner, buffer.data(), length), 0);
    EXPECT_EQ(static_cast<std::size_t>(length), expected.size());
    EXPECT_TRUE(buffer == std::string(expected.size() + 1 + 8, '\x55'));
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(owner.messages[0].text, kInfoReadFailedText);
}

// Info.txt is read whole up to 64 MiB; one byte more is refused, before it is read, with
// the message of a file that cannot be read. (The files are filled with NULs: the text
// ends at the first, so only the first line counts.)
TEST_F(BuildPayloadTest, ReadWholeUpToTheBound)
{
    for (const std::uint64_t size : {kMostInfoBytes, kMostInfoBytes + 1}) {
        WriteFileBytes("Info.txt", "UUID=1\r\n");
        std::filesystem::resize_file("Info.txt", size);
        owner.messages.clear();
        std::int32_t length = 77;
        const int result = BuildPayload(&owner, nullptr, length);
        if (size == kMostInfoBytes) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(length, 5);  // "U/1" LF CR
            EXPECT_TRUE(owner.messages.empty());
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(length, 77);
            ASSERT_EQ(owner.messages.size(), 1u);
            EXPECT_EQ(owner.messages[0].text, kInfoReadFailedText);
        }
    }
    CString payload("kept");
    EXPECT_THROW(ReadInfoPayload(kInfoFileName, payload), CInfoTooLargeException);
    EXPECT_STREQ(payload.GetString(), "kept");
    try {
        ReadInfoPayload(kInfoFileName, payload);
    } catch (const CInfoTooLargeException& e) {
        EXPECT_STREQ(e.GetErrorMessage().GetString(),
                     "67108865 bytes, more than the 67108864 bytes (64 MiB) of a "
                     "device-information file that are read");
    }
}

}  // namespace
