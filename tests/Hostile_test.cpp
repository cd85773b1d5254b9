// Files that no station script should write, but that the tool must survive with a
// clear result: empty, huge, all NULs, a million lines, broken double-byte text, a
// flashing script of megabytes with its token at the very end or thousands of tokens.
// How much memory and time the largest take is measured by bench/hostile-inputs.sh;
// the 1 GiB line runs here only when TARVIK_HEAVY_TESTS is set.

#include "Exceptions.h"
#include "Messages.h"
#include "Payload.h"
#include "SerialScript.h"
#include "SymbolBitmap.h"
#include "TestSupport.h"
#include "file/CFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// The two calls of the Show action, as it makes them.
struct ShowResult {
    int result;           // 1 with a payload, 0 without
    std::string payload;  // bytes, without the NUL
    std::size_t messages;
};

ShowResult BuildAsTheShowAction()
{
    RecordingOwner owner;
    std::int32_t length = 0;
    ShowResult r{BuildPayload(&owner, nullptr, length), "", 0};
    if (r.result == 1) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
        r.result = BuildPayload(&owner, buffer.data(), length);
        if (r.result == 1) {
            EXPECT_EQ(buffer[static_cast<std::size_t>(length)], '\0');
            r.payload.assign(buffer.data(), static_cast<std::size_t>(length));
        }
    }
    r.messages = owner.messages.size();
    return r;
}

std::string Repeat(const std::string& piece, std::size_t times)
{
    std::string s;
    s.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

class HostileInfoTest : public InTempFolder {};

struct InfoCase {
    const char* name;
    unsigned codePage;
    std::string content;
    int result;
    std::string payload;  // when result is 1
};

TEST_F(HostileInfoTest, StrangeFilesGiveAClearResult)
{
    const std::string kNothing = "\n\r";  // the payload of a file without a reportable line
    const InfoCase cases[] = {
        {"0 bytes: nothing, and its own message", 1252, "", 0, ""},
        {"only NULs", 1252, std::string(65536, '\0'), 1, kNothing},
        {"a NUL first, lines after it", 1252, std::string("\0UUID=1\nk=v\n", 12), 1, kNothing},
        {"a NUL inside a value ends the text", 1252, std::string("k=ab\0cd\nx=y", 11), 1,
         "k/ab\n\r"},
        {"a million empty lines", 1252, std::string(1000000, '\n'), 1, kNothing},
        {"a million CR LF pairs", 1252, Repeat("\r\n", 1000000), 1, kNothing},
        {"a million CRs alone: one line without an =", 1252, std::string(1000000, '\r'), 1,
         kNothing},
        {"a million lines of white space after =", 1252, Repeat("k= \t\v\f\r\n", 1000000), 1,
         kNothing},
        {"a million MACAddress lines", 1252, Repeat("MACAddress=1\n", 1000000), 1, kNothing},
        // 936: a lead byte takes the next byte with it, whatever that byte is.
        {"a lone lead byte as the last byte of a value", 936, "k=\x81", 1, "k/\x81\n\r"},
        {"a lone lead byte as the whole last line", 936, "k=v\n\x81", 1, "k/v\n\r"},
        {"a lead byte takes the LF: two lines are one", 936, "a=\x81\nb=c", 1, "a/\x81\nb/c\n\r"},
        {"a lead byte takes the =: no value", 936, "\x81=x\nk=v", 1, "k/v\n\r"},
        {"a lead byte takes the U of UUID", 936, "\x81UUID=1", 1, "\x81UUID/1\n\r"},
        {"a lead byte takes the CR, which then stays", 936, "k=\x81\r\n", 1, "k/\x81\r\n\r"},
        {"bytes that are no character of 936 pass as they are", 936, "k=\x80\xFF\x81\x7F\xFE\xFF",
         1, "k/\x80\xFF\x81\x7F\xFE\xFF\n\r"},
        {"a lead byte takes a space: the value is not blank", 936, "k=\x81 \n", 1, "k/\x81 \n\r"},
        {"the same bytes in 1252 are characters of their own", 1252, "\x81=x\na=\x81\nb=c", 1,
         "\x81/x#a/\x81#b/c\n\r"},
        {"a million reportable lines", 1252, Repeat("k=v\n", 1000000), 1,
         Repeat("k/v#", 999999) + "k/v\n\r"},
        {"one line of 16 MiB", 1252, "UUID=" + std::string(16 << 20, 'a'), 1,
         "U/" + std::string(16 << 20, 'a') + "\n\r"},
        {"one line of 16 MiB of double-byte characters", 936, "k=" + Repeat("\xCE\xC4", 8 << 20), 1,
         "k/" + Repeat("\xCE\xC4", 8 << 20) + "\n\r"},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        CodePageScope page(c.codePage);
        WriteFileBytes("Info.txt", c.content);
        const ShowResult r = BuildAsTheShowAction();
        EXPECT_EQ(r.result, c.result);
        // Only the empty file is told (kInfoEmptyText); every other file gives a payload.
        EXPECT_EQ(r.messages, c.content.empty() ? 1u : 0u);
        if (r.payload.size() < 200)
            EXPECT_EQ(r.payload, c.payload);
        else
            EXPECT_TRUE(r.payload == c.payload) << "payload of " << r.payload.size() << " bytes, "
                                                << c.payload.size() << " expected";
    }
}

// 1 GiB in one line: read, scanned and handed over whole. Heavy (a gigabyte on disk
// and in memory, twice over), so only on request: TARVIK_HEAVY_TESTS=1.
TEST_F(HostileInfoTest, OneGibibyteLine)
{
    if (!std::getenv("TARVIK_HEAVY_TESTS")) {
        GTEST_SKIP() << "set TARVIK_HEAVY_TESTS=1 to read a 1 GiB Info.txt";
    }
    const std::size_t size = std::size_t(1) << 30;
    {
        FILE* file = std::fopen("Info.txt", "wb");
        ASSERT_NE(file, nullptr);
        const std::string chunk(1 << 20, 'a');
        ASSERT_GE(std::fputs("k=", file), 0);
        for (std::size_t written = 2; written < size; written += chunk.size()) {
            const std::size_t n = std::min(chunk.size(), size - written);
            ASSERT_EQ(std::fwrite(chunk.data(), 1, n, file), n);
        }
        ASSERT_EQ(std::fclose(file), 0);
    }
    RecordingOwner owner;
    std::int32_t length = 0;
    ASSERT_EQ(BuildPayload(&owner, nullptr, length), 1);
    EXPECT_EQ(static_cast<std::size_t>(length), size + 2);  // "=" became "/", LF CR added
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\x55');
    ASSERT_EQ(BuildPayload(&owner, buffer.data(), length), 1);
    EXPECT_EQ(std::string(buffer.data(), 4), "k/aa");
    EXPECT_EQ(std::string(buffer.data() + length - 3, 4), std::string("a\n\r\0", 4));
    EXPECT_TRUE(owner.messages.empty());
}

// A payload one byte past the longest a signed 32-bit length can count: the message,
// 0, and length untouched. 2 GiB on disk, so only on request: TARVIK_HEAVY_TESTS=1.
TEST_F(HostileInfoTest, PayloadPastTheLongestLengthIsRefused)
{
    if (!std::getenv("TARVIK_HEAVY_TESTS")) {
        GTEST_SKIP() << "set TARVIK_HEAVY_TESTS=1 to read a 2 GiB Info.txt";
    }
    // Lines "k=aaa…a\n" of 1 MiB each give "k/aaa…a" joined by "#": exactly one byte a
    // byte of text, plus the closing LF CR. Text of INT32_MAX - 1 bytes makes a payload
    // of INT32_MAX + 1.
    const std::uint64_t size = std::uint64_t(INT32_MAX) - 1;
    {
        FILE* file = std::fopen("Info.txt", "wb");
        ASSERT_NE(file, nullptr);
        std::string line(1 << 20, 'a');
        line[0] = 'k';
        line[1] = '=';
        line.back() = '\n';
        std::uint64_t written = 0;
        for (; written + line.size() <= size; written += line.size())
            ASSERT_EQ(std::fwrite(line.data(), 1, line.size(), file), line.size());
        const std::string last =
            "k=" + std::string(static_cast<std::size_t>(size - written - 2), 'a');
        ASSERT_EQ(std::fwrite(last.data(), 1, last.size(), file), last.size());
        ASSERT_EQ(std::fclose(file), 0);
    }
    RecordingOwner owner;
    std::int32_t length = 77;
    EXPECT_EQ(BuildPayload(&owner, nullptr, length), 0);
    EXPECT_EQ(length, 77);
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(owner.messages[0].text, kInfoReadFailedText);
}

#ifndef _WIN32

// A named Info.txt of one line without an end, 48 MiB, is read in bounded memory: the
// line is judged in a second reading and passed through in pieces, never held whole
// (held whole it took twice its size). The same for a line that MACAddress drops at its
// very end, for a UTF-16 file, for show (which refuses the payload) and for preview.
// The tool's peak resident memory stays a small part of the file. (bench/hostile-inputs.sh
// measures 400 MB.)
TEST_F(HostileInfoTest, NamedInfoFileOfOneHugeLineIsReadInBoundedMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine: the peak is its own";
#endif
    const std::size_t size = std::size_t(48) << 20;
    const std::string tool =
        ShellQuote(ProgramPath("tarvik-label")) + " -C " + ShellQuote(Folder());
    {
        std::string text = "k=" + std::string(size, 'a');
        WriteFileBytes("long.txt", text);
        text.replace(size - 8, 10, "MACAddress");
        WriteFileBytes("dropped.txt", text + "\nUUID=1");
    }
    {
        std::string utf16 = "\xFF\xFE";
        utf16.reserve(2 + 2 * (size / 2 + 2));
        for (const char c : "k=" + std::string(size / 2, 'b')) {
            utf16 += c;
            utf16 += '\0';
        }
        WriteFileBytes("utf16.txt", utf16);
    }
    const struct {
        const char* command;
        int status;
        std::uint64_t outBytes;
        std::string outEnd;  // the last bytes of standard output
    } cases[] = {
        {"payload -i long.txt", 0, size + 4, "aaaa\n\r"},
        {"payload -i dropped.txt", 0, 5, "U/1\n\r"},
        {"payload -i utf16.txt", 0, size / 2 + 4, "bbbb\n\r"},
        {"show -i long.txt", 1, 0, ""},
        {"preview -i long.txt", 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        int status = -1;
        const long peak = PeakKilobytesOf(
            tool + " " + c.command + " >" + ShellQuote(Folder() + "/out.bin"), status);
        EXPECT_EQ(status, c.status);
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, 24 * 1024) << "kilobytes at the peak, for a file of 48 MiB";
        const std::string out = ReadFileBytes("out.bin");
        EXPECT_EQ(out.size(), c.outBytes);
        if (out.size() >= c.outEnd.size()) {
            EXPECT_EQ(out.substr(out.size() - c.outEnd.size()), c.outEnd);
        }
    }
}

#endif

class HostilePayloadTest : public InTempFolder {};

// No symbol holds more than 3,057 characters (version 40, level H, all digits). Longer
// payloads are refused before the encoder sees them: it would spend memory far beyond
// their size finding out (some 550 MB for 4 MiB of digits, gigabytes beyond).
TEST_F(HostilePayloadTest, PayloadsPastAnySymbolAreRefusedAtOnce)
{
    EXPECT_EQ(WriteSymbolBitmap(std::string(3057, '7').c_str()), 1);
    EXPECT_EQ(WriteSymbolBitmap(std::string(3058, '7').c_str()), 0);
    const std::string picture = ReadFileBytes("QR.bmp");
    EXPECT_EQ(picture.size(), 6015222u);  // version 40, kept

#ifndef _WIN32
    // In a child, so that its peak memory is the call's alone.
    const std::string digits(4 << 20, '7');
    const int status = InChild([&] {
        struct rusage before, after;
        ::getrusage(RUSAGE_SELF, &before);
        const int result = WriteSymbolBitmap(digits.c_str());
        ::getrusage(RUSAGE_SELF, &after);
        const long grownKiB = after.ru_maxrss - before.ru_maxrss;
        return result != 0 ? 1 : grownKiB > 64L * 1024 ? 2 : 0;
    });
    ASSERT_GE(status, 0) << "the child did not exit";
    EXPECT_NE(status, 1) << "4 MiB of digits gave a symbol";
    EXPECT_NE(status, 2) << "refusing 4 MiB of digits took more than 64 MiB";
#endif
    EXPECT_TRUE(ReadFileBytes("QR.bmp") == picture);
}

class HostileScriptTest : public InTempFolder {
protected:
    static constexpr const char* kScript = "FlashSerialNumber.cmd";

    // Patches and returns the script afterwards; a CFileException fails the test.
    std::string Patch(const std::string& script, const std::string& serialNumber)
    {
        WriteFileBytes(kScript, script);
        try {
            EXPECT_EQ(PatchSerialScript(serialNumber.c_str()), 1);
        } catch (const CException& e) {
            ADD_FAILURE() << e.GetErrorMessage().GetString();
        }
        EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{kScript});
        return ReadFileBytes(kScript);
    }
};

// Several megabytes of script, with the token, or only a piece of it, at the very end.
TEST_F(HostileScriptTest, TokenAtTheVeryEndOfAnEightMebibyteScript)
{
    const std::string body =
        Repeat("echo filler line without the marker \"quoted\" = x\r\n", 170000);
    ASSERT_GT(body.size(), 8u << 20);

    EXPECT_TRUE(Patch(body + "=\"Serial Number: 123\"", "4567") ==
                body + "=\"Serial Number: 4567\"");
    // The marker and its closing quote are the last 17 bytes.
    EXPECT_TRUE(Patch(body + "=\"Serial Number:\"", "4567") == body + "=\"Serial Number: 4567\"");
    // The marker is the last 16 bytes, or the quote never comes: nothing to change.
    EXPECT_TRUE(Patch(body + "=\"Serial Number:", "4567") == body + "=\"Serial Number:");
    EXPECT_TRUE(Patch(body + "=\"Serial Number: 123", "4567") == body + "=\"Serial Number: 123");
    // Only part of the marker at the end.
    EXPECT_TRUE(Patch(body + "=\"Serial Numb", "4567") == body + "=\"Serial Numb");
}

// Thousands of tokens: every copy of the first one is rewritten, the others are kept,
// tokens back to back included.
TEST_F(HostileScriptTest, ThousandsOfTokens)
{
    const std::string same = "set A=\"Serial Number: 123\"\r\n";
    const std::string other = "set B=\"Serial Number: 999\"\r\n";
    const std::string script = Repeat(same + other, 10000);
    EXPECT_TRUE(Patch(script, "4567") ==
                Repeat("set A=\"Serial Number: 4567\"\r\n" + other, 10000));

    // Packed back to back, a hundred to a line (a line of all 20,000 would be too long
    // for cmd, and is refused as it is).
    const std::string packed = Repeat(Repeat("=\"Serial Number: 1\"", 100) + "\r\n", 200);
    EXPECT_TRUE(Patch(packed, "22") == Repeat(Repeat("=\"Serial Number: 22\"", 100) + "\r\n", 200));
    const std::string oneLine = Repeat("=\"Serial Number: 1\"", 20000);
    WriteFileBytes(kScript, oneLine);
    EXPECT_THROW(PatchSerialScript("22"), CInvalidArgException);
    EXPECT_TRUE(ReadFileBytes(kScript) == oneLine);
}

// The longest serial number that cmd's line allows goes in whole, and the next patch
// finds that token whole again; one of a megabyte is refused, and the script stays.
TEST_F(HostileScriptTest, LongestAndMegabyteSerialNumber)
{
    const std::string script = "@echo off\r\nflash SN=\"Serial Number: 123\" /v\r\n";
    const std::size_t room = kCmdLineLimit - std::strlen("flash SN=\"Serial Number: \" /v");
    const std::string longest(room, '7');
    const std::string patched = Patch(script, longest);
    EXPECT_TRUE(patched == "@echo off\r\nflash SN=\"Serial Number: " + longest + "\" /v\r\n");
    EXPECT_EQ(Patch(patched, "8"), "@echo off\r\nflash SN=\"Serial Number: 8\" /v\r\n");

    WriteFileBytes(kScript, script);
    EXPECT_THROW(PatchSerialScript(std::string(1 << 20, '7').c_str()), CInvalidArgException);
    EXPECT_EQ(ReadFileBytes(kScript), script);
}

}  // namespace
