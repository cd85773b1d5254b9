#include "Journal.h"
#include "SerialScript.h"

#include "Exceptions.h"
#include "Messages.h"
#include "TestSupport.h"
#include "file/CFile.h"
#include "text/CodePage.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <cstdio>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

const char kScript[] = "FlashSerialNumber.cmd";

class SerialScriptTest : public InTempFolder {
protected:
    // Writes the script and dates it a day back, so that any rewrite, in place or by a
    // new file moved over it, shows as a new modification time.
    void PutScript(const std::string& bytes)
    {
        WriteFileBytes(kScript, bytes);
        m_dated = fs::last_write_time(kScript) - std::chrono::hours(24);
        fs::last_write_time(kScript, m_dated);
    }
    bool Rewritten() const { return fs::last_write_time(kScript) != m_dated; }

    // Nothing was created beside the script, and no temporary file was left.
    void ExpectOnlyTheScript() const
    {
        EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{kScript});
    }

    // The script holds these bytes, was not rewritten, and nothing lies beside it.
    void ExpectScriptUntouched(const std::string& script)
    {
        EXPECT_EQ(ReadFileBytes(kScript), script);
        EXPECT_FALSE(Rewritten());
        ExpectOnlyTheScript();
    }

private:
    fs::file_time_type m_dated;
};

// The cause of the CFileException the patch raises, none when it returns 1. Any other
// exception escapes and fails the test.
CFileException::Cause FileErrorOfPatch(const CString& serialNumber)
{
    try {
        EXPECT_EQ(PatchSerialScript(serialNumber), 1);
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_strFileName, CString(kScript));
        return e.m_cause;
    }
    return CFileException::none;
}

struct PatchCase {
    const char* name;
    const char* script;
    const char* serialNumber;
    const char* expected;  // the script afterwards; the same text: not rewritten at all
};

const PatchCase kPatchCases[] = {
    // The token goes from 123 to 4567, so the file grows by one byte; every other byte,
    // the CR LF pairs included, stays.
    {"token rewritten, the rest kept",
     "@echo off\r\nrem stamp the board\r\nflash.exe /sn SN=\"Serial Number: 123\" /verify\r\nexit "
     "/b %ERRORLEVEL%\r\n",
     "4567",
     "@echo off\r\nrem stamp the board\r\nflash.exe /sn SN=\"Serial Number: 4567\" /verify\r\nexit "
     "/b %ERRORLEVEL%\r\n"},
    {"two equal tokens, both rewritten", "a=\"Serial Number: 123\"\r\nb=\"Serial Number: 123\"\r\n",
     "4567", "a=\"Serial Number: 4567\"\r\nb=\"Serial Number: 4567\"\r\n"},
    {"a second token with another serial number kept",
     "a=\"Serial Number: 123\"\r\nb=\"Serial Number: 999\"\r\n", "4567",
     "a=\"Serial Number: 4567\"\r\nb=\"Serial Number: 999\"\r\n"},
    {"marker followed at once by the quote", "x=\"Serial Number:\"\r\n", "4567",
     "x=\"Serial Number: 4567\"\r\n"},
    {"token with an empty serial number", "x=\"Serial Number: \"\r\n", "4567",
     "x=\"Serial Number: 4567\"\r\n"},
    {"bytes above 0x7F inserted as they are", "x=\"Serial Number: 123\"\r\n", "\xD0\xF2\xC1\xD0-7",
     "x=\"Serial Number: \xD0\xF2\xC1\xD0-7\"\r\n"},
    {"closing quote on a later line", "x=\"Serial Number: 123\r\necho \"done\"\r\n", "4567",
     "x=\"Serial Number: 4567\"done\"\r\n"},
    {"no quote after the marker", "x=\"Serial Number: 123\r\necho done\r\n", "4567",
     "x=\"Serial Number: 123\r\necho done\r\n"},
    {"marker at the very end", "echo x=\"Serial Number:", "4567", "echo x=\"Serial Number:"},
    {"no marker (the search is case-sensitive)", "x=\"Serial number: 123\"\r\n", "4567",
     "x=\"Serial number: 123\"\r\n"},
    {"empty script", "", "4567", ""},
    {"token already carries the serial number", "x=\"Serial Number: 4567\"\r\n", "4567",
     "x=\"Serial Number: 4567\"\r\n"},
};

}  // namespace

// The same table in a single-byte and a double-byte code page: for ASCII scripts the
// character stepping must not change anything.
TEST_F(SerialScriptTest, RewritesTheScriptAsTheTokenRulesSay)
{
    for (unsigned page : {1252u, 936u}) {
        CodePageScope ansi(page);
        for (const PatchCase& c : kPatchCases) {
            SCOPED_TRACE(std::string(c.name) + ", code page " + std::to_string(page));
            const bool changes = std::string(c.script) != c.expected;

            CString out("left alone");
            EXPECT_EQ(PatchScriptText(c.script, c.serialNumber, out), changes);
            EXPECT_STREQ(out.GetString(), changes ? c.expected : "left alone");

            PutScript(c.script);
            EXPECT_EQ(FileErrorOfPatch(c.serialNumber), CFileException::none);
            EXPECT_EQ(ReadFileBytes(kScript), c.expected);
            EXPECT_EQ(Rewritten(), changes);
            ExpectOnlyTheScript();
        }
    }
}

// In code page 936 an "=" that is the second byte of a character starts no marker, and
// Replace passes over such a disguised copy of the token as well.
TEST_F(SerialScriptTest, StepsByCharactersOfTheDoubleByteCodePage)
{
    struct {
        const char* script;
        unsigned page;
        const char* expected;
    } const cases[] = {
        {"rem \x81=\"Serial Number: 1\"\r\n", 936, "rem \x81=\"Serial Number: 1\"\r\n"},
        {"rem \x81=\"Serial Number: 1\"\r\nsn=\"Serial Number: 2\"\r\n", 936,
         "rem \x81=\"Serial Number: 1\"\r\nsn=\"Serial Number: 4567\"\r\n"},
        {"rem \x81=\"Serial Number: 1\"\r\nsn=\"Serial Number: 2\"\r\n", 1252,
         "rem \x81=\"Serial Number: 4567\"\r\nsn=\"Serial Number: 2\"\r\n"},
        {"sn=\"Serial Number: 2\"\r\nrem \x81=\"Serial Number: 2\"\r\n", 936,
         "sn=\"Serial Number: 4567\"\r\nrem \x81=\"Serial Number: 2\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + ", code page " + std::to_string(c.page));
        CodePageScope ansi(c.page);
        PutScript(c.script);
        EXPECT_EQ(FileErrorOfPatch("4567"), CFileException::none);
        EXPECT_EQ(ReadFileBytes(kScript), c.expected);
        EXPECT_EQ(Rewritten(), std::string(c.script) != c.expected);
    }
}

// The station code pages. In each, an ASCII byte is refused exactly when it is a control
// byte or one that cmd acts on.
const unsigned kStationPages[] = {932, 936, 949, 950, 1252, 65001};

TEST(SerialNumber, RefusesQuotesControlBytesAndWhatCmdActsOnInEveryCodePage)
{
    for (unsigned page : kStationPages) {
        CodePageScope ansi(page);
        for (int b = 0; b < 0x80; ++b) {
            const char bytes[] = {'A', static_cast<char>(b), 'B'};
            const bool refused = b < 0x20 || b == 0x7F || (b != 0 && std::strchr("\"%!&|<>^()", b));
            EXPECT_EQ(IsAcceptableSerialNumber(CString(bytes, 3)), !refused)
                << "byte " << b << ", code page " << page;
        }
    }
}

// What a serial number may hold, page by page: characters of the page, and no byte that
// cmd acts on wherever it stands, not even as the second byte of a character (cmd
// reading the script in another page takes it as a byte of its own). The same answers
// from iconv on Linux and from MultiByteToWideChar under Wine.
TEST(SerialNumber, AcceptsTextOfTheCodePageWithoutBytesCmdActsOn)
{
    const struct {
        unsigned page;
        const char* what;
        const char* bytes;
        bool accepted;
    } cases[] = {
        {932, "katakana, a kanji whose second byte is a backslash",
         "\x83\x56\x83\x8A\x83\x41\x83\x8B-\x95\x5C", true},
        {932, "a character whose second byte is |",
         "SN\x81\x7C"
         "01",
         false},
        {932, "a character whose second byte is ^",
         "SN\x81\x5E"
         "01",
         false},
        {932, "a lead byte before a space", "SN\x83 01", false},
        {932, "a lead byte alone at the end", "SN01\x83", false},
        {936, "GBK", "\xD0\xF2\xC1\xD0\xBA\xC5-01", true},  // 序列号-01
        {936, "a character whose second byte is |",
         "SN\x81\x7C"
         "01",
         false},
        {936, "a character whose second byte is ^",
         "SN\x81\x5E"
         "01",
         false},
        {936, "a lead byte before a digit",
         "SN\x81\x30"
         "01",
         false},
        {936, "a lead byte alone at the end", "SN01\xD0", false},
        {949, "Hangul, and a character of the extension", "\xC7\xD1\xB1\xB9\x81\x41-01", true},
        {949, "0x81 before | (no character in 949)",
         "SN\x81\x7C"
         "01",
         false},
        {949, "a lead byte before a digit",
         "SN\xC7\x30"
         "1",
         false},
        {950, "Big5", "\xA7\xC7\xB8\xB9-01", true},  // 序號-01
        {950, "a character whose second byte is |",
         "SN\xA4\x7C"
         "01",
         false},
        {950, "a character whose second byte is ^",
         "SN\xA4\x5E"
         "01",
         false},
        {950, "a lead byte alone at the end", "SN01\xA7", false},
        {1252, "Latin letters, the euro sign",
         "Caf\xE9-\x80"
         "01",
         true},
        {1252, "0x81, which 1252 leaves undefined",
         "SN\x81"
         "01",
         false},
        {1252, "0x9D, which 1252 leaves undefined",
         "SN\x9D"
         "01",
         false},
        {65001, "Chinese and Latin letters",
         "\xE5\xBA\x8F\xC4\x80"
         "01",
         true},  // 序Ā01
        {65001, "0xFF, never in UTF-8",
         "SN\xFF"
         "01",
         false},
        {65001, "an overlong <",
         "SN\xC0\xBC"
         "01",
         false},
        {65001, "a character cut short at the end", "SN01\xE5\xBA", false},
        {65001, "a surrogate",
         "SN\xED\xA0\x80"
         "01",
         false},
        {65001, "a C1 control character (NEL)",
         "SN\xC2\x85"
         "01",
         false},
        {65001, "U+0080, the first C1 control character",
         "SN\xC2\x80"
         "01",
         false},
        {65001, "an overlong U+07FF in three bytes",
         "SN\xE0\x9F\xBF"
         "01",
         false},
        {65001, "an overlong U+FFFF in four bytes",
         "SN\xF0\x8F\xBF\xBF"
         "01",
         false},
        // The invisible and reordering characters, first and last of each range, and
        // their neighbours, which stay allowed (U+200A a hair space, U+2027 a hyphenation
        // point, U+202F a narrow space, U+205F a medium space, U+206A a deprecated format
        // character, U+061B the Arabic semicolon, U+00AC and U+00AE, U+FEFE).
        {65001, "U+202A left-to-right embedding",
         "SN\xE2\x80\xAA"
         "01",
         false},
        {65001, "U+202E right-to-left override",
         "SN\xE2\x80\xAE"
         "01",
         false},
        {65001, "U+2066 left-to-right isolate",
         "SN\xE2\x81\xA6"
         "01",
         false},
        {65001, "U+2069 pop directional isolate",
         "SN\xE2\x81\xA9"
         "01",
         false},
        {65001, "U+202F narrow no-break space",
         "SN\xE2\x80\xAF"
         "01",
         true},
        {65001, "U+2065, between the invisible operators and the isolates",
         "SN\xE2\x81\xA5"
         "01",
         false},
        {65001, "U+206A, after the isolates",
         "SN\xE2\x81\xAA"
         "01",
         true},
        {65001, "U+009F, the last C1 control", "SN\xC2\x9F", false},
        {65001, "U+00A0, after the C1 controls", "SN\xC2\xA0", true},
        {65001, "U+00AD soft hyphen", "SN\xC2\xAD", false},
        {65001, "U+00AC, before the soft hyphen", "SN\xC2\xAC", true},
        {65001, "U+00AE, after the soft hyphen", "SN\xC2\xAE", true},
        {65001, "U+061C Arabic letter mark", "SN\xD8\x9C", false},
        {65001, "U+061B, before the Arabic letter mark", "SN\xD8\x9B", true},
        {65001, "U+200A hair space, before the zero-width space", "SN\xE2\x80\x8A", true},
        {65001, "U+200B zero-width space", "SN\xE2\x80\x8B", false},
        {65001, "U+200C zero-width non-joiner", "SN\xE2\x80\x8C", false},
        {65001, "U+200E left-to-right mark", "SN\xE2\x80\x8E", false},
        {65001, "U+200F right-to-left mark", "SN\xE2\x80\x8F", false},
        {65001, "U+2010 hyphen, after the marks", "SN\xE2\x80\x90", true},
        {65001, "U+2027 hyphenation point, before the separators", "SN\xE2\x80\xA7", true},
        {65001, "U+2028 line separator", "SN\xE2\x80\xA8", false},
        {65001, "U+2029 paragraph separator", "SN\xE2\x80\xA9", false},
        {65001, "U+205F medium space, before the word joiner", "SN\xE2\x81\x9F", true},
        {65001, "U+2060 word joiner", "SN\xE2\x81\xA0", false},
        {65001, "U+2064 invisible plus", "SN\xE2\x81\xA4", false},
        {65001, "U+FEFF zero-width no-break space", "SN\xEF\xBB\xBF", false},
        {65001, "U+FEFE, before it", "SN\xEF\xBB\xBE", true},
        {65001, "U+FEFF first, as a byte-order mark", "\xEF\xBB\xBFSN", false},
        // The pages other than UTF-8 that hold some of them.
        {1255, "Hebrew letters", "\xF9\xE0-01", true},
        {1255, "U+200E left-to-right mark (0xFD)", "SN\xFD", false},
        {1255, "U+200F right-to-left mark (0xFE)", "SN\xFE", false},
        {1256, "Arabic letters", "\xC7\xE1-01", true},
        {1256, "U+200C zero-width non-joiner (0x9D)", "SN\x9D", false},
        {1256, "U+200D zero-width joiner (0x9E)", "SN\x9E", false},
        {1256, "U+200E left-to-right mark (0xFD)", "SN\xFD", false},
        {1256, "U+200F right-to-left mark (0xFE)", "SN\xFE", false},
        {1252, "U+00AD soft hyphen (0xAD)", "SN\xAD", false},
        {1252, "U+00AC and U+00AE, beside it", "SN\xAC\xAE", true},
        {949, "U+00AD soft hyphen (0xA1A9)", "SN\xA1\xA9", false},
        {949, "U+00B4 acute accent, beside it (0xA2A5)", "SN\xA2\xA5", true},
        // ( and ) are no second byte in any of these pages; wherever they stand they are
        // refused.
        {936, "a lead byte before (", "SN\xD0(01", false},
        {932, "a lead byte before )", "SN\x83)01", false},
        {950, "Big5 then )", "\xA7\xC7)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", code page " + std::to_string(c.page));
        CodePageScope ansi(c.page);
        EXPECT_EQ(IsAcceptableSerialNumber(c.bytes), c.accepted);
    }
    // What cmd does not act on inside quotes stays allowed in every page: the station's
    // scripts must quote the value (see the deployment guide).
    for (unsigned page : kStationPages) {
        CodePageScope ansi(page);
        EXPECT_TRUE(IsAcceptableSerialNumber("SN 01=A[B]*C?D,E;F#G+H@I/J.K_L-M{N}~'`$")) << page;
    }
}

// The serial number is the format's argument, never part of it.
TEST(SerialNumber, TokenTakesTheSerialNumberLiterally)
{
    EXPECT_EQ(std::string(SerialToken("10%s%d%%n")), "=\"Serial Number: 10%s%d%%n\"");
}

// Characters of the ANSI code page on the longest line holding the token; CR and LF are
// not counted, nor are lines without the token.
TEST(SerialNumber, MeasuresTheLinesThatHoldTheToken)
{
    CodePageScope ansi(936);
    const CString token("=\"Serial Number: 1\"");
    EXPECT_EQ(LongestLineHolding(
                  "a\r\nbb=\"Serial Number: 1\"\r\nccccccccccccccccccccccccccccc\r\n", token),
              21);
    EXPECT_EQ(LongestLineHolding(
                  "\xD0\xF2\xD0\xF2\xD0\xF2\xD0\xF2=\"Serial Number: 1\"\r\nx=\"Serial Number: 1\"",
                  token),
              23);
    EXPECT_EQ(LongestLineHolding("=\"Serial Number: 2\"\r\n", token), 0);
}

// A lead byte alone at the end would take the token's closing quote as its second byte.
TEST(SerialNumber, RefusesALeadByteLeftAloneAtTheEnd)
{
    {
        CodePageScope ansi(936);
        EXPECT_FALSE(IsAcceptableSerialNumber("AB\xD0"));
        EXPECT_FALSE(IsAcceptableSerialNumber("\xD0\xF2\xC1"));
        EXPECT_TRUE(IsAcceptableSerialNumber("AB\xD0\xF2"));
        EXPECT_TRUE(IsAcceptableSerialNumber("\xD0\xF2\xC1\xD0"));
        EXPECT_TRUE(IsAcceptableSerialNumber("\xD0\xD0\xD0\xD0"));  // two characters
    }
    CodePageScope ansi(1252);
    EXPECT_TRUE(IsAcceptableSerialNumber("AB\xD0"));
}

// One table of what a serial number may hold. An accepted one goes into the token byte
// for byte; a refused one leaves the script as it was, byte for byte and undated, with
// nothing beside it, and says why in the station's language.
TEST_F(SerialScriptTest, AcceptsAndRefusesSerialNumbersByWhatTheyHold)
{
    CodePageScope ansi(936);
    const std::string head = "@echo off\r\nset \"FLASH_ARGS=/sn=\"Serial Number: ";
    const std::string tail = "\"\"\r\necho done\r\n";
    const std::string script = head + "123" + tail;
    // Characters that the token's line leaves to the serial number.
    const int room =
        kCmdLineLimit - static_cast<int>(std::strlen(R"(set "FLASH_ARGS=/sn="Serial Number: "")"));
    std::string gbkAtTheLimit;
    for (int i = 0; i < room; ++i)
        gbkAtTheLimit += "\xD0\xF2";  // 序: one character, two bytes

    const char* refused = kSerialNumberRefusedText;
    const char* tooLong = kSerialNumberTooLongText;
    const struct {
        const char* name;
        CString serialNumber;
        const char* refusal;  // null: accepted
    } cases[] = {
        {"letters, digits, _ / . -", "SN-2024_01/A.B", nullptr},
        {"GBK", "\xC9\xE8\xB1\xB8-SN01", nullptr},                            // 设备-SN01
        {"GBK whose second bytes are | and ^", "\x81\x7C\x81\x5E", refused},  // 亅乛
        {"spaces", " SN 01 ", nullptr},
        {"# + [ ] @", "#1+[2]@3", nullptr},
        {"(", "A(B", refused},
        {")", "X) mkdir PWNED", refused},
        {"as long as cmd's line allows",
         CString(std::string(static_cast<std::size_t>(room), 'A').c_str()), nullptr},
        {"as many GBK characters as cmd's line allows", gbkAtTheLimit.c_str(), nullptr},
        {"double quote", "12\"34", refused},
        {"CR LF", "12\r\n34", refused},
        {"tab", "\t1234", refused},
        {"DEL", "1234\x7F", refused},
        {"escape sequence", "\x1B[0m1234", refused},
        {"NUL",
         CString("12\0"
                 "34",
                 5),
         refused},
        {"%", "100%", refused},
        {"%NAME%", "%COMSPEC%", refused},
        {"!NAME!", "!COMSPEC!", refused},
        {"&", "X&echo PWNED>pwned.txt", refused},
        {"|", "A|B", refused},
        {"<", "A<B", refused},
        {">", "A>B", refused},
        {"^", "A^B", refused},
        {"a lead byte alone at the end", "1234\xD0", refused},
        {"a lead byte before a quote", "\xD0\"1", refused},
        {"a lead byte before &", "\xD0&1", refused},
        {"one character more than cmd's line allows",
         CString(std::string(static_cast<std::size_t>(room) + 1, 'A').c_str()), tooLong},
        {"one GBK character more than cmd's line allows", (gbkAtTheLimit + "\xD0\xF2").c_str(),
         tooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutScript(script);
        try {
            EXPECT_EQ(PatchSerialScript(c.serialNumber), 1);
            EXPECT_EQ(c.refusal, nullptr) << "accepted";
            EXPECT_EQ(ReadFileBytes(kScript),
                      std::string(head).append(c.serialNumber.GetString()).append(tail));
            ExpectOnlyTheScript();
        } catch (const CInvalidArgException& e) {
            EXPECT_STREQ(e.GetErrorMessage().GetString(), c.refusal ? c.refusal : "accepted");
            ExpectScriptUntouched(script);
        }
    }
}

// The rules of the serial number itself come before the script is opened: a missing
// script is not even noticed.
TEST_F(SerialScriptTest, RefusesASerialNumberBeforeOpeningTheScript)
{
    CodePageScope ansi(936);
    for (const char* serialNumber : {"12\"34", "X&echo PWNED>pwned.txt", "100%", "1234\xD0"}) {
        SCOPED_TRACE(serialNumber);
        EXPECT_THROW(PatchSerialScript(serialNumber), CInvalidArgException);
        EXPECT_TRUE(ListFolder(Folder()).empty());
    }
}

TEST_F(SerialScriptTest, MissingScriptIsAFileErrorAndNothingIsCreated)
{
    EXPECT_EQ(FileErrorOfPatch("4567"), CFileException::fileNotFound);
    EXPECT_TRUE(ListFolder(Folder()).empty());
}

// The text would end at the NUL, and the bytes after it would be lost on the rewrite.
TEST_F(SerialScriptTest, RefusesAScriptHoldingANulByte)
{
    const std::string script("x=\"Serial Number: 123\"\r\n\0after the NUL\r\n", 40);
    PutScript(script);
    EXPECT_EQ(FileErrorOfPatch("4567"), CFileException::invalidFile);
    ExpectScriptUntouched(script);
}

// The station may hold the script while it runs it: the patch then fails and changes
// nothing. Two opens of our own conflict just as another process's would.
TEST_F(SerialScriptTest, ScriptHeldOpenElsewhereFailsAndStaysIntact)
{
    const std::string script = "x=\"Serial Number: 123\"\r\n";
    PutScript(script);
    {
        CFile held(kScript, CFile::modeRead);
        EXPECT_EQ(FileErrorOfPatch("4567"), CFileException::sharingViolation);
        EXPECT_FALSE(Rewritten());
        ExpectOnlyTheScript();
    }
    // Read once released: on Windows nobody else can read the held file either.
    EXPECT_EQ(ReadFileBytes(kScript), script);
    EXPECT_EQ(FileErrorOfPatch("4567"), CFileException::none);
    EXPECT_EQ(ReadFileBytes(kScript), "x=\"Serial Number: 4567\"\r\n");
}

#ifndef _WIN32

namespace {

// A patch's outcome as an exit status: 0 done, 100 + cause for a CFileException.
int PatchStatus(const CString& serialNumber)
{
    try {
        PatchSerialScript(serialNumber);
        return 0;
    } catch (const CFileException& e) {
        return 100 + static_cast<int>(e.m_cause);
    }
}

constexpr int kNoUnprivilegedUser = 91;

int UnprivilegedPatchStatus(const CString& serialNumber)
{
    return GiveUpRoot() ? PatchStatus(serialNumber) : kNoUnprivilegedUser;
}

}  // namespace

TEST_F(SerialScriptTest, ScriptKeepsItsPermissionBits)
{
    PutScript("x=\"Serial Number: 123\"\r\n");
    ASSERT_EQ(::chmod(kScript, 0750), 0);
    EXPECT_EQ(FileErrorOfPatch("4567"), CFileException::none);
    EXPECT_EQ(ReadFileBytes(kScript), "x=\"Serial Number: 4567\"\r\n");
    struct stat st;
    ASSERT_EQ(::stat(kScript, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

// The script is replaced by a new file, which a writable folder would allow: the
// read-write open still refuses a script the station made read-only.
TEST_F(SerialScriptTest, ReadOnlyScriptIsRefused)
{
    const std::string script = "x=\"Serial Number: 123\"\r\n";
    PutScript(script);
    ASSERT_EQ(::chmod(kScript, 0444), 0);
    ASSERT_EQ(::chmod(Folder().c_str(), 0777), 0);
    const int status = InChild([] { return UnprivilegedPatchStatus("4567"); });
    if (status == kNoUnprivilegedUser)
        GTEST_SKIP() << "running as root and cannot become nobody";
    EXPECT_EQ(status, 100 + CFileException::accessDenied);
    ExpectScriptUntouched(script);
}

// A writable script in a folder that takes no new file: the new script cannot be
// written beside it, and the old one stays.
TEST_F(SerialScriptTest, ReadOnlyFolderIsAFileErrorAndTheScriptStays)
{
    const std::string script = "x=\"Serial Number: 123\"\r\n";
    PutScript(script);
    ASSERT_EQ(::chmod(kScript, 0666), 0);
    ASSERT_EQ(::chmod(Folder().c_str(), 0555), 0);
    const int status = InChild([] { return UnprivilegedPatchStatus("4567"); });
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    if (status == kNoUnprivilegedUser)
        GTEST_SKIP() << "running as root and cannot become nobody";
    EXPECT_EQ(status, 100 + CFileException::accessDenied);
    ExpectScriptUntouched(script);
}

// The new script stops half way (a file-size limit below its size): the old script is
// still there, byte for byte, and the part written is gone.
TEST_F(SerialScriptTest, RewriteFailingHalfWayLeavesTheOldScript)
{
    std::string script = "@echo off\r\n";
    for (int i = 0; i < 2000; ++i)
        script += "flash.exe /part " + std::to_string(i) + " SN=\"Serial Number: 123\"\r\n";
    const std::string serialNumber = "ABCDEFGHIJ0123456789";
    const std::size_t newSize = script.size() + 2000 * (serialNumber.size() - 3);
    PutScript(script);

    const int status = InChild([&] {
        // The write then fails with EFBIG instead; SIG_IGN for a valid signal cannot be
        // refused.
        static_cast<void>(::signal(SIGXFSZ, SIG_IGN));
        const auto limit = static_cast<rlim_t>(newSize / 2);
        const struct rlimit fileSize = {limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            return 92;
        return PatchStatus(serialNumber.c_str());
    });
    EXPECT_EQ(status, 100 + CFileException::diskFull);
    ExpectScriptUntouched(script);

    // Without the limit the same patch goes through.
    EXPECT_EQ(FileErrorOfPatch(serialNumber.c_str()), CFileException::none);
    EXPECT_EQ(ReadFileBytes(kScript).size(), newSize);
}

namespace {

struct ToolResult {
    int status;          // exit status, -1 when the tool did not exit normally
    std::string output;  // standard output and standard error
};

// Runs tarvik-label in the locale given, by default a Chinese one on a UTF-8 terminal, so
// that the code-page-936 texts come out as UTF-8. arguments: shell words, quoted by the
// caller.
ToolResult RunLabelTool(const std::string& arguments, const std::string& locale = "zh_CN.UTF-8")
{
    const std::string command =
        "LC_ALL=" + locale + " '" TARVIK_BIN_DIR "/tarvik-label' " + arguments + " 2>&1";
    ToolResult result{-1, ""};
    FILE* pipe = ::popen(command.c_str(), "r");  // NOLINT(cert-env33-c): runs the tool under test
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return result;
    }
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        result.output.append(chunk, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// "请输入序列号!", "序列号不能包含双引号、控制字符、% ! & | < > ^ ( ) 或本机字符集以外的字符！"
// and "序列号太长：FlashSerialNumber.cmd 中的一行不能超过 8191 个字符！" in UTF-8.
const char kEnterSerialNumberUtf8[] = "\u8BF7\u8F93\u5165\u5E8F\u5217\u53F7!";
const char kSerialNumberRefusedUtf8[] =
    "\u5E8F\u5217\u53F7\u4E0D\u80FD\u5305\u542B\u53CC\u5F15\u53F7\u3001\u63A7\u5236"
    "\u5B57\u7B26\u3001% ! & | < > ^ ( ) \u6216\u672C\u673A\u5B57\u7B26\u96C6\u4EE5\u5916"
    "\u7684\u5B57\u7B26\uFF01";
const char kSerialNumberTooLongUtf8[] =
    "\u5E8F\u5217\u53F7\u592A\u957F\uFF1AFlashSerialNumber.cmd \u4E2D\u7684\u4E00"
    "\u884C\u4E0D\u80FD\u8D85\u8FC7 8191 \u4E2A\u5B57\u7B26\uFF01";

}  // namespace

TEST_F(SerialScriptTest, CommandLinePatchesAndReportsWhyNot)
{
    const std::string folder = "-C '" + Folder() + "' ";
    const std::string script = "x=\"Serial Number: 123\"\r\n";
    PutScript(script);

    ToolResult r = RunLabelTool(folder + "patch 4567");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFileBytes(kScript), "x=\"Serial Number: 4567\"\r\n");

    PutScript(script);
    r = RunLabelTool(folder + "patch ''");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(kEnterSerialNumberUtf8), std::string::npos) << r.output;
    for (const char* serialNumber : {"'12\"34'", "'X&echo PWNED>pwned.txt'", "'A^B'"}) {
        r = RunLabelTool(folder + "patch " + serialNumber);
        EXPECT_EQ(r.status, 1) << serialNumber;
        EXPECT_NE(r.output.find(kSerialNumberRefusedUtf8), std::string::npos) << r.output;
    }
    r = RunLabelTool(folder + "patch " + std::string(kCmdLineLimit, 'A'));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(kSerialNumberTooLongUtf8), std::string::npos) << r.output;
    EXPECT_EQ(ReadFileBytes(kScript), script);
    EXPECT_FALSE(Rewritten());

    fs::remove(kScript);
    r = RunLabelTool(folder + "patch 4567");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(kScript), std::string::npos) << r.output;
    // Nothing but the journal of the patches that were made, and its lock.
    EXPECT_EQ(ListFolder(Folder()),
              (std::vector<std::string>{kJournalFileName, kJournalLockFileName}));
    const std::string journal = ReadFileBytes(kJournalFileName);
    EXPECT_NE(journal.find("\"patched\",\"by\":\"tarvik-label\",\"serialNumber\":\"4567\""),
              std::string::npos)
        << journal;
}

// The serial number typed arrives in the locale's charset and goes into the script in
// the station's code page, converted exactly: what the page cannot hold, or what is no
// text of the locale's charset, is refused, and the script stays as it was. File names
// are bytes, never converted: a folder whose name is no UTF-8 is still found.
TEST_F(SerialScriptTest, CommandLineConvertsTheSerialNumberFromTheLocalesCharset)
{
    const std::string folder = Folder() + "/station-\xD5\xBE";  // no UTF-8
    fs::create_directory(folder);
    const std::string script = "x=\"Serial Number: 1\"\r\n";
    const struct {
        const char* locale;
        const char* codePage;  // --codepage, or "" for the locale's (zh_CN: 936)
        const char* typed;
        const char* written;  // null: refused
    } cases[] = {
        {"zh_CN.UTF-8", "",
         "\xE5\xBA\x8F\xE5\x88\x97\xE5\x8F\xB7"
         "01",
         "\xD0\xF2\xC1\xD0\xBA\xC5"
         "01"},
        {"zh_CN.UTF-8", "", "SN-01", "SN-01"},
        {"zh_CN.UTF-8", "",
         "\xC4\x80"
         "01",
         nullptr},  // Ā: no GBK character
        {"zh_CN.UTF-8", "",
         "\xD0\xF2"
         "01",
         nullptr},  // GBK bytes: no UTF-8
        {"zh_CN.UTF-8", "65001",
         "\xC4\x80"
         "01",
         "\xC4\x80"
         "01"},  // Ā in UTF-8
        {"zh_CN.UTF-8", "1252", "Caf\xC3\xA9", "Caf\xE9"},
        {"zh_CN.UTF-8", "65001",
         "SN\xE2\x80\x8B"
         "01",
         nullptr},  // a zero-width space
        {"zh_CN.UTF-8", "1255",
         "SN\xE2\x80\x8F"
         "01",
         nullptr},  // a right-to-left mark
        {"zh_CN.UTF-8", "1252",
         "SN\xC2\xAD"
         "01",
         nullptr},  // a soft hyphen
        {"C", "936", "SN-01", "SN-01"},
        {"C", "936",
         "\xE5\xBA\x8F"
         "01",
         nullptr},  // not ASCII, the C locale's charset
        {"C", "936",
         "\xD0\xF2"
         "01",
         nullptr},
        {"C", "1252", "Caf\xE9", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " --codepage=" + c.codePage + " " + c.typed);
        WriteFileBytes(folder + "/" + kScript, script);
        const std::string page = *c.codePage ? std::string("--codepage=") + c.codePage + " " : "";
        const ToolResult r = RunLabelTool(
            "-C " + ShellQuote(folder) + " " + page + "patch " + ShellQuote(c.typed), c.locale);
        EXPECT_EQ(r.status, c.written ? 0 : 1) << r.output;
        EXPECT_EQ(ReadFileBytes(folder + "/" + kScript),
                  c.written ? "x=\"Serial Number: " + std::string(c.written) + "\"\r\n" : script);
    }
    // The same folder named by --script, from another folder.
    WriteFileBytes(folder + "/" + kScript, script);
    const ToolResult r = RunLabelTool("-C " + ShellQuote(Folder()) + " --script=" +
                                          ShellQuote(folder + "/" + kScript) + " patch SN-02",
                                      "zh_CN.UTF-8");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFileBytes(folder + "/" + kScript), "x=\"Serial Number: SN-02\"\r\n");
}

#endif  // _WIN32
