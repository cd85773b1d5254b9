// The framework's texts for the user: English, built in, until a program installs a
// source; then the source's texts, with the file's name and the OS error code standing
// as they are, and English for whatever the source does not give.

#include "Exceptions.h"
#include "text/FrameworkText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::map<unsigned, std::string> g_texts;  // what the test source gives

bool TestSource(unsigned id, CString& text)
{
    const auto found = g_texts.find(id);
    if (found == g_texts.end())
        return false;
    text = found->second.c_str();
    return true;
}

class FrameworkTextTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetFrameworkTextSource(nullptr);
        g_texts.clear();
    }
};

std::string Message(const CException& e)
{
    return e.GetErrorMessage().GetString();
}

}  // namespace

TEST_F(FrameworkTextTest, WithoutASourceTheMessagesAreTheEnglishOnes)
{
    struct Case {
        CFileException::Cause cause;
        long osError;
        const char* expected;
    };
    const Case cases[] = {
        {CFileException::fileNotFound, 2,
         "FlashSerialNumber.cmd: the file was not found (os error 2)"},
        {CFileException::accessDenied, 5, "FlashSerialNumber.cmd: access is denied (os error 5)"},
        {CFileException::sharingViolation, 32,
         "FlashSerialNumber.cmd: the file is in use by another process (os error 32)"},
        {CFileException::genericException, 1117,
         "FlashSerialNumber.cmd: an unspecified error occurred (os error 1117)"},
        {CFileException::diskFull, 0, "FlashSerialNumber.cmd: the disk is full"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Message(CFileException(c.cause, c.osError, CString("FlashSerialNumber.cmd"))),
                  c.expected);
    EXPECT_EQ(Message(CMemoryException()), "Out of memory.");
    EXPECT_EQ(Message(CInvalidArgException()), "Invalid argument.");
    EXPECT_EQ(std::string(FrameworkText(IDS_FRAMEWORK_UNEXPECTED_ERROR)),
              "An unexpected error occurred.");
    EXPECT_EQ(std::string(FrameworkText(IDS_FRAMEWORK_STRING_TOO_LONG)), "String too long.");
}

TEST_F(FrameworkTextTest, EveryIdHasItsEnglishTextAndCauseTextStaysEnglish)
{
    for (unsigned id = IDS_FRAMEWORK_FILE_CAUSE_FIRST; id <= IDS_FRAMEWORK_FILE_CAUSE_LAST; ++id) {
        EXPECT_STRNE(FrameworkEnglishText(id), "") << std::hex << id;
        EXPECT_STREQ(CFileException::CauseText(
                         static_cast<CFileException::Cause>(id - IDS_FRAMEWORK_FILE_CAUSE_FIRST)),
                     FrameworkEnglishText(id));
    }
    for (int id :
         {IDS_FRAMEWORK_OS_ERROR, IDS_FRAMEWORK_OUT_OF_MEMORY, IDS_FRAMEWORK_INVALID_ARGUMENT,
          IDS_FRAMEWORK_STRING_TOO_LONG, IDS_FRAMEWORK_UNEXPECTED_ERROR, IDS_FRAMEWORK_FILE_ERROR,
          IDS_FRAMEWORK_FILE_ERROR_WITH_CODE})
        EXPECT_STRNE(FrameworkEnglishText(static_cast<unsigned>(id)), "") << std::hex << id;
    EXPECT_STREQ(FrameworkEnglishText(0xE000), "");
    // Clear of the application-title block 0xE000 to 0xE00F.
    EXPECT_LT(IDS_FRAMEWORK_FILE_ERROR_WITH_CODE, 0xE000);
}

TEST_F(FrameworkTextTest, AnInstalledSourceSpeaksAndTheFileAndCodeStay)
{
    // "找不到该文件", "系统错误", "内存不足。" in code page 936, as a Chinese string table gives
    // them.
    g_texts[IDS_FRAMEWORK_FILE_CAUSE_FIRST + CFileException::fileNotFound] =
        "\xD5\xD2\xB2\xBB\xB5\xBD\xB8\xC3\xCE\xC4\xBC\xFE";
    g_texts[IDS_FRAMEWORK_OS_ERROR] = "\xCF\xB5\xCD\xB3\xB4\xED\xCE\xF3";
    g_texts[IDS_FRAMEWORK_OUT_OF_MEMORY] = "\xC4\xDA\xB4\xE6\xB2\xBB\xD7\xE3\xA1\xA3";
    g_texts[IDS_FRAMEWORK_INVALID_ARGUMENT] = "";  // an empty text is no text
    SetFrameworkTextSource(&TestSource);

    EXPECT_EQ(
        Message(CFileException(CFileException::fileNotFound, 2, CString("FlashSerialNumber.cmd"))),
        "FlashSerialNumber.cmd: \xD5\xD2\xB2\xBB\xB5\xBD\xB8\xC3\xCE\xC4\xBC\xFE "
        "(\xCF\xB5\xCD\xB3\xB4\xED\xCE\xF3 2)");
    EXPECT_EQ(Message(CMemoryException()), "\xC4\xDA\xB4\xE6\xB2\xBB\xD7\xE3\xA1\xA3");
    // What the source lacks stays English.
    EXPECT_EQ(Message(CFileException(CFileException::accessDenied, 5, CString("Info.txt"))),
              "Info.txt: access is denied (\xCF\xB5\xCD\xB3\xB4\xED\xCE\xF3 5)");
    EXPECT_EQ(Message(CInvalidArgException()), "Invalid argument.");
    // A message given with the exception is the thrower's, in any case.
    EXPECT_EQ(Message(CInvalidArgException(CString("refused"))), "refused");

    // The Chinese layout: the full-width colon and brackets, "%1：%2（%3 %4）" and "%1：%2".
    g_texts[IDS_FRAMEWORK_FILE_ERROR_WITH_CODE] = "%1\xA3\xBA%2\xA3\xA8%3 %4\xA3\xA9";
    g_texts[IDS_FRAMEWORK_FILE_ERROR] = "%1\xA3\xBA%2";
    EXPECT_EQ(
        Message(CFileException(CFileException::fileNotFound, 2, CString("FlashSerialNumber.cmd"))),
        "FlashSerialNumber.cmd\xA3\xBA\xD5\xD2\xB2\xBB\xB5\xBD\xB8\xC3\xCE\xC4\xBC\xFE"
        "\xA3\xA8\xCF\xB5\xCD\xB3\xB4\xED\xCE\xF3 2\xA3\xA9");
    EXPECT_EQ(Message(CFileException(CFileException::fileNotFound, 0, CString("QR.bmp"))),
              "QR.bmp\xA3\xBA\xD5\xD2\xB2\xBB\xB5\xBD\xB8\xC3\xCE\xC4\xBC\xFE");

    SetFrameworkTextSource(nullptr);
    EXPECT_EQ(Message(CMemoryException()), "Out of memory.");
}

// The layout is filled in one pass: what a word brings in is never filled again, and a %
// that names no word stays as it is.
TEST(FillFrameworkText, EachPlaceOnceAndNothingElse)
{
    struct Case {
        const char* layout;
        const char* expected;
    };
    const Case cases[] = {
        {"%1: %2 (%3 %4)", "a%2.cmd: gone (os error 5)"},
        {"%2%1", "gonea%2.cmd"},
        {"100% %5 %0 %", "100% %5 %0 %"},
        {"%1%", "a%2.cmd%"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            std::string(FillFrameworkText(CString(c.layout), {"a%2.cmd", "gone", "os error", "5"})),
            c.expected)
            << c.layout;
}
