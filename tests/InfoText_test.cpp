// Info.txt as stations write it: a file with a UTF-16LE or UTF-8 byte-order mark is
// converted to the ANSI code page exactly, and refused with the character's place when
// that cannot be done; every other file is taken byte for byte (the tables of
// Payload_test.cpp).
#include "InfoText.h"
#include "Messages.h"
#include "Payload.h"
#include "TestSupport.h"

#include <cstring>
#include <string>

namespace {

// UTF-16LE of a text given as code points, with its mark.
std::string Utf16(const std::u32string& text, bool mark = true)
{
    // Without the mark the same units come out bare, which lets a test show that unmarked UTF-16
    // is treated as plain bytes.
    std::string bytes = mark ? "\xFF\xFE" : "";
    // Takes one 16-bit unit and writes its low byte first. A value above 0xFFFF would lose its
    // upper bits here, so the loop below splits such characters beforehand.
    auto unit = [&bytes](char32_t u) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    };
    for (char32_t c : text) {
        // Past U+FFFF a character becomes two surrogates carrying ten bits each. U+1F600 less
        // 0x10000 is 0xF600: the upper bits 0x3D give D83D, the lower bits 0x200 give DE00, and
        // the bytes are 3D D8 00 DE.
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return bytes;
}

// NOLINTNEXTLINE(cert-err58-cpp): a test program that cannot allocate this has nothing to run.
const std::string kUtf8Mark = "\xEF\xBB\xBF";

// The payload of raw as Info.txt is read.
std::string PayloadOfFile(const std::string& raw)
{
    MemorySource bytes(raw.data(), raw.size());
    const CString payload = MakeInfoPayload(bytes);
    return std::string(payload.GetString(), static_cast<std::size_t>(payload.GetLength()));
}

// "测试型号", a model name, in code page 936.
// NOLINTNEXTLINE(cert-err58-cpp): as above.
const std::string kModelGbk = "\xB2\xE2\xCA\xD4\xD0\xCD\xBA\xC5";

TEST(InfoText, MarksAreTheFirstBytesOnly)
{
    // 9 is no possible mark length, so the checks below prove that the call sets it.
    std::size_t mark = 9;
    EXPECT_EQ(InfoEncodingOf("\xFF\xFEk\0", 4, mark), InfoEncoding::utf16le);
    EXPECT_EQ(mark, 2u);
    EXPECT_EQ(InfoEncodingOf("\xEF\xBB\xBFk", 4, mark), InfoEncoding::utf8);
    EXPECT_EQ(mark, 3u);
    // Near misses: a UTF-8 mark cut short, the big-endian mark, half a UTF-16 mark, no bytes at
    // all, and a mark that is not at the start. The explicit length 4 keeps the text with a NUL
    // whole.
    for (const std::string& text :
         {std::string("k=1"), std::string("\xEF\xBB"), std::string("\xFE\xFF\0k", 4),
          std::string("\xFF"), std::string(), std::string("a\xFF\xFE")}) {
        EXPECT_EQ(InfoEncodingOf(text.data(), text.size(), mark), InfoEncoding::ansi) << text;
        // The UTF-8 check above left 3 here, so the first round also proves that a text without a
        // mark resets the length to 0.
        EXPECT_EQ(mark, 0u);
    }
}

TEST(InfoText, MarkedTextsBecomeTheBytesOfTheCodePage)
{
    struct Case {
        const char* what;
        unsigned page;
        std::string raw;
        std::string payload;
    };
    const std::u32string model =
        U"UUID=12AB\r\nModel=\u6D4B\u8BD5\u578B\u53F7\r\nMACAddress=00\r\n";
    const Case cases[] = {
        {"UTF-16LE, as PowerShell 5 writes it", 936, Utf16(model),
         "U/12AB#Model/" + kModelGbk + "\n\r"},
        {"UTF-8 with a mark", 936,
         kUtf8Mark + "UUID=12AB\r\nModel=\xE6\xB5\x8B\xE8\xAF\x95\xE5\x9E\x8B\xE5\x8F\xB7\r\n",
         "U/12AB#Model/" + kModelGbk + "\n\r"},
        {"a western page", 1252, kUtf8Mark + "k=\xC3\xA9t\xC3\xA9", "k/\xE9t\xE9\n\r"},
        {"UTF-8 as the page, a character past U+FFFF", 65001, Utf16(U"k=\u4E2D\U0001F600"),
         "k/\xE4\xB8\xAD\xF0\x9F\x98\x80\n\r"},
        {"U+0000 ends the text: what follows is not converted", 936,
         Utf16(std::u32string(U"k=1\n") + U'\0' + U"x=\uD55C"), "k/1\n\r"},
        {"only the mark: no line", 936, "\xFF\xFE", "\n\r"},
        {"only the UTF-8 mark", 936, kUtf8Mark, "\n\r"},
        {"a second mark is a character like any", 65001, kUtf8Mark + "k=\xEF\xBB\xBFv",
         "k/\xEF\xBB\xBFv\n\r"},
        // Not a mark this reads: bytes as they are, to the first NUL.
        {"UTF-16BE is taken as bytes", 936, std::string("\xFE\xFF\0k\0=\0v", 8), "\n\r"},
        {"UTF-16 without a mark is taken as bytes", 936, Utf16(U"k=v", false), "\n\r"},
        {"GBK passes as it is", 936, "k=" + kModelGbk, "k/" + kModelGbk + "\n\r"},
        {"UTF-8 without a mark passes as GBK bytes", 936, "k=\xE6\xB5\x8B", "k/\xE6\xB5\x8B\n\r"},
    };
    for (const Case& c : cases) {
        CodePageScope page(c.page);
        EXPECT_EQ(PayloadOfFile(c.raw), c.payload) << c.what;
    }
}

// Conversion goes by blocks of the raw file: characters cut by a block's end, and the
// place of a character many blocks in.
TEST(InfoText, LargeMarkedFilesConvertAcrossBlocks)
{
    CodePageScope page(936);
    std::u32string text;
    std::string gbk;
    // Every third line has a second Chinese character and CR LF, so line lengths vary: 12, 8 and 8
    // bytes in UTF-16, 10, 6 and 6 in UTF-8. That makes about 280,000 and 220,000 bytes of raw
    // text.
    for (int i = 0; i < 30000; ++i) {
        text += U"k=\u6D4B";
        text += i % 3 == 0 ? U"\u6D4B\r\n" : U"\n";
        gbk += "k=\xB2\xE2";
        gbk += i % 3 == 0 ? "\xB2\xE2\r\n" : "\n";
    }
    // The expected payload comes from the same text already in code page 936, so any difference
    // lies in the conversion or the chunking, not in the line rules.
    const CString expected = MakePayload(gbk.data(), gbk.size());
    const std::string expectedBytes(expected.GetString(),
                                    static_cast<std::size_t>(expected.GetLength()));
    EXPECT_TRUE(PayloadOfFile(Utf16(text)) == expectedBytes);
    std::string utf8 = kUtf8Mark;
    for (char32_t c : text) {
        // U+6D4B is the only character here outside ASCII; the others are one byte in UTF-8 and
        // can be cast.
        if (c == U'\u6D4B')
            utf8 += "\xE6\xB5\x8B";
        else
            utf8 += static_cast<char>(c);
    }
    EXPECT_TRUE(PayloadOfFile(utf8) == expectedBytes);
    // A character the page cannot hold on the last line.
    try {
        PayloadOfFile(Utf16(text + U"x=\uD55C"));
        ADD_FAILURE() << "a Hangul syllable in code page 936";
    } catch (const CInfoTextException& e) {
        EXPECT_EQ(e.m_line, 30001u);
        EXPECT_EQ(e.m_column, 3u);
        EXPECT_EQ(e.m_codePoint, U'\uD55C');
    }
}

TEST(InfoText, WhatCannotBeConvertedIsNamedWithItsPlace)
{
    struct Case {
        const char* what;
        unsigned page;
        std::string raw;
        std::string says;
    };
    // Places count characters from 1 and leave out the mark: "Model=" is six characters, so the
    // next is character 7. Lone surrogates are appended as raw bytes because a U"" literal cannot
    // hold them. The literal after \xD8 is split because the hex escape would otherwise take in
    // the "a".
    const Case cases[] = {
        {"a Hangul syllable in code page 936", 936, Utf16(U"UUID=1\r\nModel=\uD55C\r\n"),
         "line 2, character 7: U+D55C is not in code page 936"},
        {"a character past U+FFFF", 936, Utf16(U"k=\U0001F600"),
         "line 1, character 3: U+1F600 is not in code page 936"},
        {"Chinese in a western page", 1252, kUtf8Mark + "a=1\nb=\xE4\xB8\xAD",
         "line 2, character 3: U+4E2D is not in code page 1252"},
        {"a high surrogate alone", 936,
         Utf16(U"k=") + std::string("\x00\xD8"
                                    "a\0",
                                    4),
         "line 1, character 3: not valid UTF-16"},
        {"a low surrogate alone", 936, Utf16(U"k=") + std::string("\x00\xDC", 2),
         "line 1, character 3: not valid UTF-16"},
        {"a high surrogate at the end", 936, Utf16(U"k=") + std::string("\x00\xD8", 2),
         "line 1, character 3: not valid UTF-16"},
        {"an odd byte at the end", 936, Utf16(U"k=v") + "x",
         "line 1, character 4: not valid UTF-16"},
        {"a byte that is no UTF-8", 936, kUtf8Mark + "k=v\n\xFF",
         "line 2, character 1: not valid UTF-8"},
        {"an overlong form", 936, kUtf8Mark + "k=\xC0\x80", "line 1, character 3: not valid UTF-8"},
        {"a surrogate in UTF-8", 936, kUtf8Mark + "k=\xED\xA0\x80",
         "line 1, character 3: not valid UTF-8"},
        {"a character cut at the end", 936, kUtf8Mark + "k=\xE4\xB8",
         "line 1, character 3: not valid UTF-8"},
        {"a continuation byte missing", 936, kUtf8Mark + "k=\xE4x",
         "line 1, character 3: not valid UTF-8"},
    };
    for (const Case& c : cases) {
        CodePageScope page(c.page);
        try {
            PayloadOfFile(c.raw);
            // Reached only when nothing was thrown, so a bad text that converts quietly fails the
            // test.
            ADD_FAILURE() << c.what << ": converted";
        } catch (const CInfoTextException& e) {
            EXPECT_EQ(std::string(e.GetErrorMessage().GetString()), c.says) << c.what;
        }
    }
}

class InfoTextFileTest : public InTempFolder {
protected:
    // New for each test, but messages pile up within one, so the counts below include earlier
    // calls.
    RecordingOwner owner;
};

// The window's two reads: the converted payload, or its message naming the file and
// the place, and 0.
TEST_F(InfoTextFileTest, TheStationsReadsConvertAndSayWhereTheyCannot)
{
    CodePageScope page(936);
    WriteFileBytes("Info.txt", Utf16(U"UUID=12AB\r\nModel=\u6D4B\u8BD5\u578B\u53F7\r\n"));
    std::int32_t length = 0;
    ASSERT_EQ(BuildPayload(&owner, nullptr, length), 1);
    std::string buffer(static_cast<std::size_t>(length) + 1, '\x55');
    ASSERT_EQ(BuildPayload(&owner, buffer.data(), length), 1);
    EXPECT_EQ(buffer, "U/12AB#Model/" + kModelGbk + "\n\r" + '\0');
    EXPECT_TRUE(owner.messages.empty());

    WriteFileBytes("Info.txt", Utf16(U"UUID=1\r\nModel=\uD55C\r\n"));
    length = 77;
    EXPECT_EQ(BuildPayload(&owner, nullptr, length), 0);
    EXPECT_EQ(length, 77);
    std::string unused(78, '\x55');
    EXPECT_EQ(BuildPayload(&owner, unused.data(), length), 0);
    ASSERT_EQ(owner.messages.size(), 2u);
    for (const auto& message : owner.messages) {
        // "Info.txt 第 2 行第 7 个字符（U+D55C）无法用本机字符集表示！"
        EXPECT_EQ(message.text, "Info.txt \xB5\xDA 2 \xD0\xD0\xB5\xDA 7 \xB8\xF6\xD7\xD6\xB7\xFB"
                                "\xA3\xA8U+D55C\xA3\xA9\xCE\xDE\xB7\xA8\xD3\xC3\xB1\xBE\xBB\xFA"
                                "\xD7\xD6\xB7\xFB\xBC\xAF\xB1\xED\xCA\xBE\xA3\xA1");
        EXPECT_FALSE(message.captionGiven);
        EXPECT_EQ(message.type, IMessageOwner::mbOk);
    }

    owner.messages.clear();
    WriteFileBytes("Info.txt", kUtf8Mark + "k=\xFF");
    EXPECT_EQ(BuildPayload(&owner, nullptr, length), 0);
    ASSERT_EQ(owner.messages.size(), 1u);
    // "Info.txt 第 1 行第 3 个字符不是有效的 UTF-8 文本！"
    EXPECT_EQ(owner.messages[0].text, "Info.txt \xB5\xDA 1 \xD0\xD0\xB5\xDA 3 \xB8\xF6\xD7\xD6\xB7"
                                      "\xFB\xB2\xBB\xCA\xC7\xD3\xD0\xD0\xA7\xB5\xC4 UTF-8 "
                                      "\xCE\xC4\xB1\xBE\xA3\xA1");
}

// A file without a reportable line gives the payload LF CR, as it is defined; the
// Show action tells it by its length.
TEST_F(InfoTextFileTest, NoReportableLineIsTheTwoBytePayload)
{
    for (const std::string& text :
         {std::string("MACAddress=00-11\r\nNote=\r\n"), std::string("\xFF\xFE"),
          Utf16(U"MACAddress=1\r\n"), std::string("no line with an equals sign")}) {
        WriteFileBytes("Info.txt", text);
        std::int32_t length = 0;
        ASSERT_EQ(BuildPayload(&owner, nullptr, length), 1) << text;
        EXPECT_EQ(length, kNoLinePayloadLength) << text;
    }
    EXPECT_TRUE(owner.messages.empty());
    // "Info.txt 中没有设备信息，请检查设备后重新尝试！"
    EXPECT_EQ(std::string(kNoDeviceInformationText),
              "Info.txt \xD6\xD0\xC3\xBB\xD3\xD0\xC9\xE8\xB1\xB8\xD0\xC5\xCF\xA2\xA3\xAC"
              "\xC7\xEB\xBC\xEC\xB2\xE9\xC9\xE8\xB1\xB8\xBA\xF3\xD6\xD8\xD0\xC2\xB3\xA2"
              "\xCA\xD4\xA3\xA1");
}

}  // namespace
