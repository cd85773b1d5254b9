// tarvik-label speaks its user's language: the system's Chinese texts where the locale
// is Chinese and the terminal's charset holds them, their English twins everywhere else.
#include "MessageLanguage.h"
#include "Messages.h"

#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include "TestSupport.h"
#endif

namespace {

TEST(MessageLanguage, LocaleForMessagesDecides)
{
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        bool chinese;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},  // no locale: C
        {"C", nullptr, "zh_CN.UTF-8", false},
        {"", nullptr, "zh_CN.UTF-8", true},  // an empty LC_ALL counts as unset
        {nullptr, "C", "zh_CN.UTF-8", false},
        {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", true},
        {"zh_CN.UTF-8", "en_US.UTF-8", "C", true},
        {nullptr, nullptr, "zh_TW.Big5", true},
        {nullptr, nullptr, "zh", true},
        {nullptr, nullptr, "zh@variant", true},
        {nullptr, nullptr, "zu_ZA.UTF-8", false},
        {nullptr, nullptr, "zha", false},  // another language that starts with zh
        {nullptr, nullptr, "en_US.UTF-8", false},
        {nullptr, nullptr, "POSIX", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocaleNamesChinese(c.lcAll, c.lcMessages, c.lang), c.chinese)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
}

TEST(MessageLanguage, EveryTextHasItsEnglishTwin)
{
    const struct {
        std::string text936;
        std::string english;
    } cases[] = {
        {kInfoReadFailedText, kInfoReadFailedEnglish},
        {kEnterSerialNumberText, kEnterSerialNumberEnglish},
        {kSerialNumberRefusedText, kSerialNumberRefusedEnglish},
        {kSerialNumberTooLongText, kSerialNumberTooLongEnglish},
        {kNoDeviceInformationText, kNoDeviceInformationEnglish},
        {kPayloadTooLongText, kPayloadTooLongEnglish},
        {kInfoEmptyText, kInfoEmptyEnglish},
        {kSymbolNotWrittenText, kSymbolNotWrittenEnglish},
        {kFlashRunningText, kFlashRunningEnglish},
        {kSerialNotReadBackText, kSerialNotReadBackEnglish},
        {kFlashNotStartedText, kFlashNotStartedEnglish},
        {kNoTarvikText, kNoTarvikEnglish},
        {kOtherSessionText, kOtherSessionEnglish},
        // The failed flash's exit code filled in.
        {"\xC9\xD5\xC2\xBC\xCA\xA7\xB0\xDC\xA3\xA8\xCD\xCB\xB3\xF6\xC2\xEB 3\xA3\xA9\xA3\xAC"
         "\xC7\xEB\xBC\xEC\xB2\xE9\xC9\xE8\xB1\xB8\xBA\xF3\xD6\xD8\xD0\xC2\xB3\xA2\xCA\xD4\xA3\xA1",
         "Flashing failed (exit code 3), please check the device and try again!"},
        // Filled in, after the file's name, as the station composes them.
        {"Info.txt \xB5\xDA 2 \xD0\xD0\xB5\xDA 7 \xB8\xF6\xD7\xD6\xB7\xFB\xA3\xA8U+D55C\xA3\xA9"
         "\xCE\xDE\xB7\xA8\xD3\xC3\xB1\xBE\xBB\xFA\xD7\xD6\xB7\xFB\xBC\xAF\xB1\xED\xCA\xBE\xA3\xA1",
         "Info.txt line 2, character 7 (U+D55C) cannot be written in this machine's "
         "character set!"},
        {"dev.txt \xB5\xDA 1 \xD0\xD0\xB5\xDA 3 \xB8\xF6\xD7\xD6\xB7\xFB"
         "\xB2\xBB\xCA\xC7\xD3\xD0\xD0\xA7\xB5\xC4 UTF-16 \xCE\xC4\xB1\xBE\xA3\xA1",
         "dev.txt line 1, character 3 is not valid UTF-16 text!"},
        // Not a text of the system's: no twin.
        {"\xB5\xDA  \xD0\xD0", ""},
        {"something else", ""},
        {std::string(kEnterSerialNumberText) + "x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnglishOfSystemText(c.text936), c.english) << c.english;
}

#ifndef _WIN32
// The whole tool, in each locale a station's terminal may have: what it says when a
// serial number is refused and when Info.txt cannot be read.
class MessageLocale : public InTempFolder {};

TEST_F(MessageLocale, MessagesSpeakTheLocalesLanguageInItsCharset)
{
    WriteFileBytes("FlashSerialNumber.cmd", "x=\"Serial Number: 1\"\r\n");
    // "序列号不能包含双引号" and "Info.txt 文件读取失败" in UTF-8.
    const std::string refusedChinese =
        "\xE5\xBA\x8F\xE5\x88\x97\xE5\x8F\xB7\xE4\xB8\x8D\xE8\x83\xBD\xE5\x8C\x85\xE5\x90\xAB"
        "\xE5\x8F\x8C\xE5\xBC\x95\xE5\x8F\xB7";
    const std::string unreadableChinese =
        "Info.txt \xE6\x96\x87\xE4\xBB\xB6\xE8\xAF\xBB\xE5\x8F\x96\xE5\xA4\xB1\xE8\xB4\xA5";
    const std::string refusedEnglish = "The serial number may not contain a double quote";
    const std::string unreadableEnglish = "Info.txt cannot be read, please try again!";
    const struct {
        const char* environment;
        bool chinese;
    } cases[] = {
        {"LC_ALL=C", false},  // was the raw GBK bytes
        {"LC_ALL=C.UTF-8", false},
        {"LANG=en_US.UTF-8", false},  // was Chinese
        {"LANG=zh_CN.UTF-8", true},
        {"LC_ALL=zh_CN.UTF-8", true},
        {"LANG=zh_CN.UTF-8 LC_MESSAGES=C", false},
        {"LANG=C.UTF-8 LC_MESSAGES=zh_CN.UTF-8", true},
        // Chinese, but a terminal that cannot show it: the English.
        {"LANG=C LC_MESSAGES=zh_CN.UTF-8", false},
    };
    const std::string tool = ShellQuote(ProgramPath("tarvik-label"));
    for (const auto& c : cases) {
        const std::string run = std::string("env -u LC_ALL -u LC_MESSAGES -u LANG -u LC_CTYPE ") +
                                c.environment + " " + tool + " -C " + ShellQuote(Folder()) + " ";
        ASSERT_EQ(RunCommand(run + "patch 'a\"b' 2>err.txt"), 1) << c.environment;
        const std::string refused = ReadFileBytes("err.txt");
        ASSERT_EQ(RunCommand(run + "payload 2>err.txt"), 1) << c.environment;
        const std::string unreadable = ReadFileBytes("err.txt");
        EXPECT_NE(refused.find(c.chinese ? refusedChinese : refusedEnglish), std::string::npos)
            << c.environment << ": " << refused;
        EXPECT_NE(unreadable.find(c.chinese ? unreadableChinese : unreadableEnglish),
                  std::string::npos)
            << c.environment << ": " << unreadable;
        if (c.chinese)
            continue;
        for (const std::string* said : {&refused, &unreadable}) {
            for (char byte : *said)
                EXPECT_LT(static_cast<unsigned char>(byte), 0x80) << c.environment << *said;
        }
    }
}
#endif

}  // namespace
