// Files that no station script should write, but that the tool must survive with a
// clear result: empty, huge, all NULs, a million lines, broken double-byte text, a
// flashing script of megabytes with its token at the very end or thousands of tokens.
// How much memory and time the largest take is measured by bench/hostile-inputs.sh.

#include "Exceptions.h"
#include "Messages.h"
#include "Payload.h"
#include "SerialScript.h"
#include "SymbolBitmap.h"
#include "TestSupport.h"
#include "file/CFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// Files past 64 MiB, also past 32 bits, are refused from their size, before they are
// read: the message, 0, and length untouched. (Sparse files, so nothing heavy.)
TEST_F(HostileInfoTest, FilesPastTheBoundAreRefusedUnread)
{
    for (const std::uint64_t size : {std::uint64_t(1) << 30, (std::uint64_t(4) << 30) + 5}) {
        SCOPED_TRACE(size);
        WriteFileBytes("Info.txt", "UUID=1\n");
        std::filesystem::resize_file("Info.txt", size);
        RecordingOwner owner;
        std::int32_t length = 77;
        EXPECT_EQ(BuildPayload(&owner, nullptr, length), 0);
        EXPECT_EQ(length, 77);
        ASSERT_EQ(owner.messages.size(), 1u);
        EXPECT_EQ(owner.messages[0].text, kInfoReadFailedText);
    }
}

#ifndef _WIN32

// A named Info.txt of one line without an end, 48 MiB, is read whole: the text and its
// payload are each held once, so the tool's peak stays under two and a half times the
// file. The same for a line that MACAddress drops at its very end, for a UTF-16 file, for
// show (which refuses the payload) and for preview. A file one byte past 64 MiB is
// refused with its size and the bound. (bench/hostile-inputs.sh measures more.)
TEST_F(HostileInfoTest, NamedInfoFileOfOneHugeLineIsHeldOnce)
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
        EXPECT_LT(peak, 120 * 1024) << "kilobytes at the peak, for a file of 48 MiB";
        const std::string out = ReadFileBytes("out.bin");
        EXPECT_EQ(out.size(), c.outBytes);
        if (out.size() >= c.outEnd.size()) {
            EXPECT_EQ(out.substr(out.size() - c.outEnd.size()), c.outEnd);
        }
    }
    WriteFileBytes("over.txt", "k=v\n");
    std::filesystem::resize_file(Folder() + "/over.txt", kMostInfoBytes + 1);
    EXPECT_EQ(RunCommand(tool + " payload -i over.txt 2>" + ShellQuote(Folder() + "/err.txt")), 1);
    EXPECT_EQ(ReadFileBytes("err.txt"),
              "tarvik-label: over.txt: 67108865 bytes, more than the 67108864 bytes (64 MiB) of a "
              "device-information file that are read\n");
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
