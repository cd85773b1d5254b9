#include "Exceptions.h"
#include "TestSupport.h"
#include "text/CString.h"
#include "text/CodePage.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

std::string Bytes(const CString& s)
{
    return std::string(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}

CString Of(const std::string& bytes)
{
    return CString(bytes.data(), static_cast<int>(bytes.size()));
}

TEST(CodePage, LeadBytesOfEachDoubleBytePage)
{
    struct Case {
        unsigned page;
        unsigned char byte;
        bool lead;
    } cases[] = {
        {936, 0x80, false}, {936, 0x81, true},   {936, 0xFE, true},   {936, 0xFF, false},
        {936, 0x41, false}, {932, 0x81, true},   {932, 0x9F, true},   {932, 0xA0, false},
        {932, 0xE0, true},  {932, 0xFC, true},   {932, 0xFD, false},  {949, 0x81, true},
        {950, 0xFE, true},  {1252, 0x81, false}, {1252, 0xE0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCodePage(c.page).IsLeadByte(c.byte), c.lead)
            << c.page << " byte " << int(c.byte);
    EXPECT_FALSE(CCodePage(1252).IsDoubleByte());
    EXPECT_TRUE(CCodePage(936).IsDoubleByte());
}

TEST(CString, FindFollowsItsEdgeRules)
{
    const CString s("abcabc");
    struct Case {
        const char* sub;
        int start;
        int expected;
    } cases[] = {
        {"bc", 0, 1},  {"bc", 2, 4}, {"bc", 5, -1},
        {"abc", 3, 3}, {"x", 0, -1}, {"a", -1, -1},  // negative start
        {"a", 7, -1},                                // past the length
        {"", 2, 2},                                  // an empty sub matches at start
        {"", 6, 6},                                  // ... also at the very end
        {"", 7, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Find(c.sub, c.start), c.expected) << c.sub << " from " << c.start;
    EXPECT_EQ(s.Find('c'), 2);
    EXPECT_EQ(s.Find('c', 3), 5);
}

TEST(CString, LeftRightMidClampTheirCounts)
{
    const CString s("abcdef");
    EXPECT_EQ(Bytes(s.Left(0)), "");
    EXPECT_EQ(Bytes(s.Left(-3)), "");
    EXPECT_EQ(Bytes(s.Left(2)), "ab");
    EXPECT_EQ(Bytes(s.Left(6)), "abcdef");
    EXPECT_EQ(Bytes(s.Left(100)), "abcdef");
    EXPECT_EQ(Bytes(s.Right(-1)), "");
    EXPECT_EQ(Bytes(s.Right(2)), "ef");
    EXPECT_EQ(Bytes(s.Right(9)), "abcdef");
    struct Case {
        int first;
        int n;
        const char* expected;
    } mids[] = {
        {1, 2, "bc"}, {-5, 2, "ab"}, {2, -1, ""},      {4, 10, "ef"},
        {6, 1, ""},   {7, 1, ""},    {0, 6, "abcdef"},
    };
    for (const Case& c : mids)
        EXPECT_EQ(Bytes(s.Mid(c.first, c.n)), c.expected) << c.first << "," << c.n;
    EXPECT_EQ(Bytes(s.Mid(3)), "def");
    EXPECT_EQ(Bytes(s.Mid(-2)), "abcdef");
    EXPECT_THROW(s.Mid(10, INT_MAX), CInvalidArgException);
    EXPECT_THROW(s.Mid(INT_MAX, 1), CInvalidArgException);
}

TEST(CString, TrimsRemoveOnlyAsciiWhiteSpace)
{
    CString s(" \t\r\n\v\f x \xA0\x85 \r\n");
    s.TrimRight();
    EXPECT_EQ(Bytes(s), " \t\r\n\v\f x \xA0\x85");  // 0x80 and above is never white space
    s.TrimLeft();
    EXPECT_EQ(Bytes(s), "x \xA0\x85");
    CString blank(" \r\n\t");
    EXPECT_TRUE(blank.TrimRight().TrimLeft().IsEmpty());
}

TEST(CString, ReplaceScansLeftToRightAndResumesAfterTheInsertedText)
{
    struct Case {
        const char* text;
        const char* oldText;
        const char* newText;
        const char* expected;
        int count;
    } cases[] = {
        {"UUUID", "UUID", "U", "UU", 1},
        {"UUIDUUID", "UUID", "U", "UU", 2},
        {"aaaa", "aa", "a", "aa", 2},           // non-overlapping, no rescan of the result
        {"abab", "ab", "abab", "abababab", 2},  // resumes after what it inserted
        {"a\r\nb\r", "\r", "", "a\nb", 2},
        {"x=y=z", "=", "/", "x/y/z", 2},
        {"Abc", "abc", "X", "Abc", 0},  // case-sensitive
        {"abc", "", "X", "abc", 0},     // an empty old does nothing
    };
    for (const Case& c : cases) {
        CString s(c.text);
        EXPECT_EQ(s.Replace(c.oldText, c.newText), c.count) << c.text;
        EXPECT_EQ(Bytes(s), c.expected) << c.text;
    }
}

TEST(CString, FormatTakesPercentInArgumentsLiterally)
{
    CString s;
    s.Format("=\"Serial Number: %s\"", "50%d%s");
    EXPECT_EQ(Bytes(s), "=\"Serial Number: 50%d%s\"");
    s.Format("%d-%05.1f", -3, 2.5);
    EXPECT_EQ(Bytes(s), "-3-002.5");
}

TEST(CString, ConstructionAndBuffers)
{
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)).GetLength(), 0);
    EXPECT_EQ(CString("ab\0cd").GetLength(), 2);  // up to the first NUL
    EXPECT_EQ(Of(std::string("ab\0cd", 5)).GetLength(), 5);
    CString s("ab");
    CString copy = s;
    char* p = s.GetBuffer(10);
    std::strcpy(p, "xyz");
    s.ReleaseBuffer();
    EXPECT_EQ(Bytes(s), "xyz");
    EXPECT_EQ(Bytes(copy), "ab");  // the copy did not change with it
    EXPECT_EQ(Bytes(CString("a") + "b" + CString("c")), "abc");
    EXPECT_THROW(s.GetAt(3), CInvalidArgException);
}

// In code page 936 a lead byte (0x81 to 0xFE) and the byte after it are one character,
// whatever that byte is: no match starts on the second byte.
TEST(CString, DoubleByteCharactersAreNeverSplit)
{
    CodePageScope page(936);
    const CString text = Of("\x81\x0A"
                            "a\x0A");
    EXPECT_EQ(text.Find("\n"), 3);  // 81 0A holds no line end
    EXPECT_EQ(Of("\x81UUID").Find("UUID"), -1) << "81 55 is one character";
    EXPECT_EQ(Of("\x81UUUID").Find("UUID"), 2);
    EXPECT_EQ(Of("\x81\x81UUID").Find("UUID"), 2);  // two lead bytes make one character
    EXPECT_EQ(Of("ab\x81").Find("\x81"), 2);        // a lead byte at the end stands alone

    CString replaced = Of("\x81=a=\x81\r\r");
    EXPECT_EQ(replaced.Replace("=", "/"), 1);
    EXPECT_EQ(replaced.Replace("\r", ""), 1);
    EXPECT_EQ(Bytes(replaced), "\x81=a/\x81\r");

    CString characters = Of("\x81=a=\x81");
    EXPECT_EQ(characters.Replace('=', '/'), 1);     // 81 3D is one character
    EXPECT_EQ(characters.Replace('\x81', '!'), 1);  // the lead byte at the end stands alone
    EXPECT_EQ(Bytes(characters), "\x81=a/!");

    CString trimmed = Of(" \x81 ");  // 81 20 is one character, not white space
    trimmed.TrimRight();
    EXPECT_EQ(Bytes(trimmed), " \x81 ");
    for (const char* endsInLead : {"x \x81", "\x81", "\x81\x81\x81"}) {
        CString kept = Of(endsInLead);  // a lead byte at the end is one character of its own
        EXPECT_EQ(Bytes(kept.TrimRight()), endsInLead);
    }
    CString single = Of("\x81UUID");
    {
        CodePageScope western(1252);
        EXPECT_EQ(single.Find("UUID"), 1);  // in a single-byte page bytes are characters
    }
}

}  // namespace
