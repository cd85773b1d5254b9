#include "MessageLanguage.h"

#include "Messages.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

struct Twin {
    const char* chinese;  // code page 936
    const char* english;
};

constexpr Twin kTwins[] = {
    {kInfoReadFailedText, kInfoReadFailedEnglish},
    {kEnterSerialNumberText, kEnterSerialNumberEnglish},
    {kSerialNumberRefusedText, kSerialNumberRefusedEnglish},
    {kSerialNumberTooLongText, kSerialNumberTooLongEnglish},
    {kNoDeviceInformationText, kNoDeviceInformationEnglish},
    {kInfoCharacterNotHeldText, kInfoCharacterNotHeldEnglish},
    {kInfoCharacterInvalidText, kInfoCharacterInvalidEnglish},
    {kPayloadTooLongText, kPayloadTooLongEnglish},
    {kInfoEmptyText, kInfoEmptyEnglish},
    {kSymbolNotWrittenText, kSymbolNotWrittenEnglish},
    {kFlashRunningText, kFlashRunningEnglish},
    {kFlashFailedText, kFlashFailedEnglish},
    {kSerialNotReadBackText, kSerialNotReadBackEnglish},
    {kFlashNotStartedText, kFlashNotStartedEnglish},
    {kNoTarvikText, kNoTarvikEnglish},
    {kOtherSessionText, kOtherSessionEnglish},
};

// What %n may stand for: the numbers, code point digits and encoding names filled in.
bool IsFilledByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// Matches text from `at` to its end against pattern, %1 to %3 standing for a run of
// filled bytes; the runs into values. False when it does not match.
bool MatchFilled(const std::string& text, std::size_t at, const char* pattern,
                 std::string values[3])
{
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '3') {
            const std::size_t start = at;
            while (at < text.size() && IsFilledByte(text[at]))
                ++at;
            if (at == start)
                return false;
            values[p[1] - '1'] = text.substr(start, at - start);
            ++p;
        } else if (at < text.size() && text[at] == *p) {
            ++at;
        } else {
            return false;
        }
    }
    return at == text.size();
}

std::string Fill(const char* pattern, const std::string values[3])
{
    std::string filled;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '3') {
            filled += values[p[1] - '1'];
            ++p;
        } else {
            filled += *p;
        }
    }
    return filled;
}

}  // namespace

bool LocaleNamesChinese(const char* lcAll, const char* lcMessages, const char* lang)
{
    const char* name = nullptr;
    for (const char* given : {lcAll, lcMessages, lang})
        if (!name && given && *given)
            name = given;
    if (!name || std::strncmp(name, "zh", 2) != 0)
        return false;
    const char after = name[2];
    return after == '\0' || after == '_' || after == '.' || after == '@';
}

bool MessagesInChinese()
{
#ifdef _WIN32
    return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_CHINESE;
#else
    return LocaleNamesChinese(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                              std::getenv("LANG"));
#endif
}

std::string EnglishOfSystemText(const std::string& text936)
{
    // The prefix is a file's name and a space, which the callers put in ASCII; a text
    // of 936 never starts with an ASCII byte's second half, so trying every start in the
    // ASCII head finds the one.
    for (std::size_t at = 0; at <= text936.size(); ++at) {
        for (const Twin& twin : kTwins) {
            std::string values[3];
            if (MatchFilled(text936, at, twin.chinese, values))
                return text936.substr(0, at) + Fill(twin.english, values);
        }
        if (at < text936.size() && static_cast<unsigned char>(text936[at]) >= 0x80)
            break;
    }
    return std::string();
}
