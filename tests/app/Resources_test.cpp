// Tarvik.exe's resources read back out of the built executable: which resources there
// are and in which language, the two dialog templates field by field, the About item's
// text, the framework's texts in English and Chinese, the icon's thirteen images, the
// manifest and the version block.

#include "ResourceText.h"
#include "UiScript.h"
#include "resource.h"
#include "text/FrameworkText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

// Maps the built Tarvik.exe as data and compares its resources with values written out in the
// tests, so a change to the resource script must be matched here. The fixture opens the module and
// Resource copies one entry's bytes out of it; TemplateReader then walks those bytes, for the
// dialog templates by way of ReadTemplate and for the icon's directory directly. The framework's
// texts go through the program's own language lookup instead, and the version block is read from
// the file by its path. Truncated data is not reported field by field: the reader gives zeros and
// remembers the overrun.
constexpr WORD kEnglishUs = 1033;
// 2052 is 0x0804. The language is part of a resource's key, so the icon and its images must be
// asked for with this value and not with the English one.
constexpr WORD kChinesePrc = 2052;

// Tarvik.exe loaded for its resources only.
class TarvikResources : public ::testing::Test {
protected:
    // Loading as a data file runs no code of the program and does not start it, so its manifest's
    // demand for administrator rights plays no part. If the assertion fails, the test's body is
    // skipped.
    void SetUp() override
    {
        m_path = ProgramFolder() + "Tarvik.exe";
        m_module = ::LoadLibraryExA(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_module, nullptr) << m_path;
    }
    // Runs even after a failed SetUp, hence the test for null.
    void TearDown() override
    {
        if (m_module)
            ::FreeLibrary(m_module);
    }

    // The bytes of one resource in one language; empty (and a failure) if missing.
    std::string Resource(LPCSTR type, LPCSTR name, WORD language) const
    {
        // The name is printed as a number because it holds an ordinal, not a pointer to text;
        // streamed as a string it would be dereferenced.
        HRSRC found = ::FindResourceExA(m_module, type, name, language);
        EXPECT_NE(found, nullptr) << "resource " << reinterpret_cast<UINT_PTR>(name)
                                  << " in language " << language;
        // The function returns a value, so it cannot use ASSERT. The empty string lets the caller
        // go on: ReadTemplate then overruns on its first field and reports the template as not
        // well formed.
        if (!found)
            return std::string();
        // The bytes are copied with their explicit size, since resources contain zeros. Memory
        // from LoadResource belongs to the module and is not freed here.
        HGLOBAL loaded = ::LoadResource(m_module, found);
        return std::string(static_cast<const char*>(::LockResource(loaded)),
                           ::SizeofResource(m_module, found));
    }

    // Kept after loading because the version functions take a file name, not a module.
    std::string m_path;
    HMODULE m_module = nullptr;
};

// (type, name, language) of every resource, names and types as numbers.
using ResourceKey = std::tuple<UINT_PTR, UINT_PTR, WORD>;

// Three nested enumerations, by type, by name and by language. The callbacks are plain functions
// and so their lambdas cannot capture; the address of the one Context travels through all three
// levels as the LONG_PTR parameter.
std::vector<ResourceKey> ListResources(HMODULE module)
{
    struct Context {
        std::vector<ResourceKey> keys;
        LPSTR type;
        LPSTR name;
    } context{{}, nullptr, nullptr};
    ::EnumResourceTypesA(
        module,
        [](HMODULE typeModule, LPSTR type, LONG_PTR typeParam) {
            auto* typeContext = reinterpret_cast<Context*>(typeParam);
            typeContext->type = type;
            ::EnumResourceNamesA(
                typeModule, type,
                [](HMODULE nameModule, LPCSTR nameType, LPSTR name, LONG_PTR nameParam) {
                    auto* nameContext = reinterpret_cast<Context*>(nameParam);
                    nameContext->name = name;
                    ::EnumResourceLanguagesA(
                        nameModule, nameType, name,
                        [](HMODULE, LPCSTR keyType, LPCSTR keyName, WORD language,
                           LONG_PTR keyParam) {
                            // The pointers are stored as numbers, which is meaningful for
                            // ordinals. A resource with a textual name would appear as an address
                            // and match no expected key.
                            reinterpret_cast<Context*>(keyParam)->keys.emplace_back(
                                reinterpret_cast<UINT_PTR>(keyType),
                                reinterpret_cast<UINT_PTR>(keyName), language);
                            // TRUE asks for the next entry; FALSE would end the enumeration and
                            // shorten the list.
                            return TRUE;
                        },
                        nameParam);
                    return TRUE;
                },
                typeParam);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&context));
    // The caller compares by index with a list sorted the same way, so the order of enumeration
    // does not matter.
    std::sort(context.keys.begin(), context.keys.end());
    return context.keys;
}

// Copies unit by unit, which keeps surrogate pairs intact because wchar_t has 16 bits on Windows.
std::string Utf8(const std::u16string& text)
{
    std::wstring wide(text.begin(), text.end());
    // The first call measures, the second writes. With the length given, no terminator is counted:
    // a text of two Chinese characters gives 6. For an empty text the result is 0 and an empty
    // string is returned.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), out.data(),
                              size, nullptr, nullptr);
    return out;
}

// Reads a DLGTEMPLATEEX: little-endian fields, strings in UTF-16, items DWORD-aligned.
class TemplateReader {
public:
    // Keeps a reference, so the bytes must outlive the reader. A temporary passed to ReadTemplate
    // does, as it lives until that call's full expression ends.
    explicit TemplateReader(const std::string& bytes) : m_bytes(bytes) {}
    WORD Word() { return static_cast<WORD>(Byte() | (Byte() << 8)); }
    DWORD Dword() { return Word() | (static_cast<DWORD>(Word()) << 16); }
    // Reading beyond the end yields 0 and sets a flag that is never cleared, so callers can read a
    // whole structure and ask once at the end.
    BYTE Byte()
    {
        if (m_at >= m_bytes.size()) {
            m_overrun = true;
            return 0;
        }
        return static_cast<BYTE>(m_bytes[m_at++]);
    }
    // The terminating zero is consumed but not stored, which leaves the position at the next
    // field. In truncated data the overrun ends the loop even if half a unit was still there.
    std::u16string String()
    {
        std::u16string text;
        for (WORD unit = Word(); unit != 0 && !m_overrun; unit = Word())
            text += static_cast<char16_t>(unit);
        return text;
    }
    // A name or ordinal: "" for none, "#n" for an ordinal, else the text in UTF-8.
    std::string NameOrOrdinal()
    {
        // The first word may already be the first character of a text, so its position is kept to
        // go back to. The words 0xFFFF, 0x0082 give "#130", and a single 0 gives "" without a
        // second read.
        const std::size_t start = m_at;
        const WORD first = Word();
        if (first == 0)
            return "";
        if (first == 0xFFFF)
            return "#" + std::to_string(Word());
        m_at = start;
        return Utf8(String());
    }
    // Rounds up to a multiple of four counted from the start of the bytes: 26 becomes 28, and 28
    // stays.
    void AlignDword() { m_at = (m_at + 3) & ~std::size_t{3}; }
    bool Overrun() const { return m_overrun; }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    const std::string& m_bytes;
    std::size_t m_at = 0;
    bool m_overrun = false;
};

// The tests fill this by position, so the order of the members is part of every expected entry.
// Coordinates are in dialog units and signed, as in the template.
struct ControlEntry {
    DWORD helpId, exStyle, style;
    short x, y, cx, cy;
    DWORD id;
    std::string className;  // "#128" (Button), "#129" (Edit), "#130" (Static) for atoms
    std::string text;
    // The number of creation data bytes that follow the entry; their content is skipped, not kept.
    WORD extraBytes;
    // Compares all eleven members. A new member must be added to both lists, or a difference in it
    // would go unnoticed.
    bool operator==(const ControlEntry& o) const
    {
        return std::tie(helpId, exStyle, style, x, y, cx, cy, id, className, text, extraBytes) ==
               std::tie(o.helpId, o.exStyle, o.style, o.x, o.y, o.cx, o.cy, o.id, o.className,
                        o.text, o.extraBytes);
    }
};

// Lets GoogleTest print readable entries when a comparison fails. The styles are written in
// hexadecimal, and std::dec follows because that setting would otherwise stay on the stream.
std::ostream& operator<<(std::ostream& out, const ControlEntry& c)
{
    return out << "{id " << static_cast<long>(c.id == 0xFFFFFFFF ? -1 : static_cast<long>(c.id))
               << ", class " << c.className << ", text \"" << c.text << "\", " << c.x << "," << c.y
               << " " << c.cx << "x" << c.cy << ", style 0x" << std::hex << c.style << ", ex 0x"
               << c.exStyle << std::dec << ", help " << c.helpId << ", extra " << c.extraBytes
               << "}";
}

// The defaults remain for whatever a template leaves out, such as the font fields, and wellFormed
// stays false until the whole template has been read.
struct DialogTemplate {
    WORD version = 0, signature = 0;
    DWORD helpId = 0, exStyle = 0, style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menu, windowClass, caption;
    WORD pointSize = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::string typeface;
    std::vector<ControlEntry> controls;
    bool wellFormed = false;
};

// The sequence of reads is the format itself: every field, wanted or not, must be read in its
// place, as a skipped one would shift everything after it.
DialogTemplate ReadTemplate(const std::string& bytes)
{
    DialogTemplate t;
    TemplateReader r(bytes);
    t.version = r.Word();
    t.signature = r.Word();
    t.helpId = r.Dword();
    t.exStyle = r.Dword();
    t.style = r.Dword();
    // The number of controls lies between the style and the position, so it has to be taken here
    // although it is needed only in the loop.
    const WORD count = r.Word();
    t.x = static_cast<short>(r.Word());
    t.y = static_cast<short>(r.Word());
    t.cx = static_cast<short>(r.Word());
    t.cy = static_cast<short>(r.Word());
    t.menu = r.NameOrOrdinal();
    t.windowClass = r.NameOrOrdinal();
    t.caption = Utf8(r.String());
    // The font fields exist only when the style says so; reading them regardless would take the
    // first control's bytes for a font. Both dialogs have these bits set: 0x90CC0048 and
    // 0x80C800C8 each contain 0x48.
    if (t.style & (DS_SETFONT | DS_SHELLFONT)) {
        t.pointSize = r.Word();
        t.weight = r.Word();
        t.italic = r.Byte();
        t.charset = r.Byte();
        t.typeface = Utf8(r.String());
    }
    for (WORD i = 0; i < count; ++i) {
        // The padding comes before an entry, not after it, so the last control may end at an odd
        // offset without counting as an overrun.
        r.AlignDword();
        ControlEntry c;
        c.helpId = r.Dword();
        c.exStyle = r.Dword();
        c.style = r.Dword();
        c.x = static_cast<short>(r.Word());
        c.y = static_cast<short>(r.Word());
        c.cx = static_cast<short>(r.Word());
        c.cy = static_cast<short>(r.Word());
        c.id = r.Dword();
        c.className = r.NameOrOrdinal();
        c.text = r.NameOrOrdinal();
        c.extraBytes = r.Word();
        // Steps over the creation data so that the next entry starts in the right place.
        for (WORD b = 0; b < c.extraBytes; ++b)
            r.Byte();
        t.controls.push_back(c);
    }
    // Tells that nothing was read beyond the end; bytes left over after the last control are not
    // looked at.
    t.wellFormed = !r.Overrun();
    return t;
}

constexpr DWORD kNone = 0xFFFFFFFF;  // the id -1
// A test program that cannot allocate these has nothing to run.
// NOLINTNEXTLINE(cert-err58-cpp)
const std::string kButton = "#128", kEdit = "#129", kStatic = "#130";

}  // namespace

TEST_F(TarvikResources, HoldsExactlyTheExpectedResourcesInTheirLanguages)
{
    // Ten entries here and thirteen images below make 23. Strings are stored in blocks of sixteen,
    // numbered from 1, so a string's id leads to block id / 16 + 1: id 101 would be in block 7.
    std::vector<ResourceKey> expected = {
        {reinterpret_cast<UINT_PTR>(RT_DIALOG), IDD_ABOUT_DIALOG, kEnglishUs},
        {reinterpret_cast<UINT_PTR>(RT_DIALOG), IDD_MAIN_DIALOG, kEnglishUs},
        {reinterpret_cast<UINT_PTR>(RT_STRING), IDS_ABOUT_MENU / 16 + 1, kEnglishUs},
        // The framework's texts: two blocks of sixteen, in each language.
        {reinterpret_cast<UINT_PTR>(RT_STRING), IDS_FRAMEWORK_FILE_CAUSE_FIRST / 16 + 1,
         kEnglishUs},
        {reinterpret_cast<UINT_PTR>(RT_STRING), IDS_FRAMEWORK_FILE_CAUSE_FIRST / 16 + 1,
         kChinesePrc},
        {reinterpret_cast<UINT_PTR>(RT_STRING), IDS_FRAMEWORK_UNEXPECTED_ERROR / 16 + 1,
         kEnglishUs},
        {reinterpret_cast<UINT_PTR>(RT_STRING), IDS_FRAMEWORK_UNEXPECTED_ERROR / 16 + 1,
         kChinesePrc},
        {reinterpret_cast<UINT_PTR>(RT_GROUP_ICON), IDI_APP_ICON, kChinesePrc},
        {reinterpret_cast<UINT_PTR>(RT_VERSION), 1, kEnglishUs},
        {reinterpret_cast<UINT_PTR>(RT_MANIFEST), 1, kEnglishUs},
    };
    for (UINT_PTR image = 1; image <= 13; ++image)
        expected.emplace_back(reinterpret_cast<UINT_PTR>(RT_ICON), image, kChinesePrc);
    // Sorted like the list it is compared with, so new entries can be added above in any order.
    std::sort(expected.begin(), expected.end());

    const std::vector<ResourceKey> found = ListResources(m_module);
    // A surplus resource fails here as well as a missing one, and both lists can then be indexed
    // together.
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(std::get<0>(found[i]), std::get<0>(expected[i])) << "resource " << i;
        EXPECT_EQ(std::get<1>(found[i]), std::get<1>(expected[i])) << "resource " << i;
        EXPECT_EQ(std::get<2>(found[i]), std::get<2>(expected[i])) << "resource " << i;
    }
    // No application-title string: the framework names the program after its file.
    char title[64];
    // LoadStringA returns 0 when there is no such string.
    EXPECT_EQ(::LoadStringA(m_module, 0xE000, title, sizeof title), 0);
}

TEST_F(TarvikResources, MainDialogTemplate)
{
    const DialogTemplate t =
        ReadTemplate(Resource(RT_DIALOG, MAKEINTRESOURCEA(IDD_MAIN_DIALOG), kEnglishUs));
    // Comes first, because the fields of a truncated template would be zeros and fail one by one
    // without showing the cause.
    ASSERT_TRUE(t.wellFormed);
    // Version 1 with the signature 0xFFFF marks the extended template, the only layout
    // ReadTemplate understands.
    EXPECT_EQ(t.version, 1);
    EXPECT_EQ(t.signature, 0xFFFF);
    EXPECT_EQ(t.helpId, 0u);
    EXPECT_EQ(t.style, 0x90CC0048u);
    EXPECT_EQ(t.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
    // The shorts are spelled out so that both tuples have the same element types as the members.
    EXPECT_EQ(std::tie(t.x, t.y, t.cx, t.cy),
              std::make_tuple(short(0), short(0), short(300), short(264)));
    EXPECT_EQ(t.menu, "");
    EXPECT_EQ(t.windowClass, "");
    EXPECT_EQ(t.caption, "Tarvik");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.weight, 0);
    EXPECT_EQ(t.italic, 0);
    EXPECT_EQ(t.charset, 1);
    EXPECT_EQ(t.typeface, "MS Shell Dlg");

    // Of the six controls just the preview carries WS_VISIBLE, and it covers the same rectangle as
    // the frame. The Chinese texts are UTF-8 literals because the reader returns UTF-8.
    const std::vector<ControlEntry> expected = {
        {0, 0, WS_CHILD | WS_GROUP | SS_LEFT, 30, 20, 30, 10, kNone, kStatic, u8"序列号:", 0},
        {0, 0, WS_CHILD | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, 65, 18, 200, 15,
         IDC_SERIAL_EDIT, kEdit, "", 0},
        {0, 0, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 120, 40, 60, 15, IDC_CONFIRM_BUTTON, kButton,
         u8"确定", 0},
        {0, 0, WS_CHILD | SS_BLACKFRAME, 25, 18, 250, 237, IDC_FRAME, kStatic, "", 0},
        {0, 0, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 120, 64, 60, 15, IDC_SHOW_BUTTON, kButton,
         u8"显示", 0},
        {0, 0, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 25, 18, 250, 237, IDC_PREVIEW, kStatic,
         "", 0},
    };
    // The controls are compared by index, so their order in the template is fixed too; it also
    // decides the tab order.
    ASSERT_EQ(t.controls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(t.controls[i], expected[i]) << "control " << i + 1;
}

TEST_F(TarvikResources, AboutDialogTemplate)
{
    const DialogTemplate t =
        ReadTemplate(Resource(RT_DIALOG, MAKEINTRESOURCEA(IDD_ABOUT_DIALOG), kEnglishUs));
    ASSERT_TRUE(t.wellFormed);
    EXPECT_EQ(t.style, 0x80C800C8u);
    EXPECT_EQ(t.exStyle, 0u);
    EXPECT_EQ(t.helpId, 0u);
    EXPECT_EQ(std::tie(t.x, t.y, t.cx, t.cy),
              std::make_tuple(short(0), short(0), short(170), short(62)));
    EXPECT_EQ(t.menu, "");
    EXPECT_EQ(t.windowClass, "");
    EXPECT_EQ(t.caption, "About Tarvik");
    EXPECT_EQ(std::tie(t.pointSize, t.weight, t.italic, t.charset),
              std::make_tuple(WORD(8), WORD(0), BYTE(0), BYTE(1)));
    EXPECT_EQ(t.typeface, "MS Shell Dlg");

    // Must hold before the four entries are picked by index.
    ASSERT_EQ(t.controls.size(), 4u);
    // In the text field "#128" is the ordinal of the icon to show, not the Button class, which is
    // written the same way in the class field.
    const ControlEntry icon{
        0, 0, WS_CHILD | WS_VISIBLE | SS_ICON, 14, 14, 21, 20, kNone, kStatic, "#128", 0};
    EXPECT_EQ(t.controls[0], icon);
    const ControlEntry name{0,
                            0,
                            WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX,
                            42,
                            14,
                            114,
                            8,
                            kNone,
                            kStatic,
                            "Tarvik, Version 1.0",
                            0};
    EXPECT_EQ(t.controls[1], name);
    // The notice line's text is ours to choose; the rest of the entry is fixed.
    ControlEntry notice{0,
                        0,
                        WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT,
                        42,
                        26,
                        114,
                        8,
                        kNone,
                        kStatic,
                        t.controls[2].text,
                        0};
    EXPECT_EQ(t.controls[2], notice);
    EXPECT_FALSE(t.controls[2].text.empty());
    const ControlEntry ok{
        0,    0,    WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON,
        113,  41,   50,
        14,   IDOK, kButton,
        "OK", 0};
    EXPECT_EQ(t.controls[3], ok);
}

TEST_F(TarvikResources, AboutItemText)
{
    char text[64] = "";
    // 16 is the length with the ampersand and the three dots but without the terminator.
    EXPECT_EQ(::LoadStringA(m_module, IDS_ABOUT_MENU, text, sizeof text), 16);
    EXPECT_STREQ(text, "&About Tarvik...");
}

// Every framework text in US English is the built-in one, and in Chinese its own text,
// which the program reads in code page 936; a language the table lacks gives nothing, so
// that the next language is tried. The title string's block stays empty.
TEST_F(TarvikResources, FrameworkTextsInEnglishAndChinese)
{
    std::vector<unsigned> ids;
    for (unsigned id = IDS_FRAMEWORK_FILE_CAUSE_FIRST; id <= IDS_FRAMEWORK_FILE_CAUSE_LAST; ++id)
        ids.push_back(id);
    for (int id :
         {IDS_FRAMEWORK_OS_ERROR, IDS_FRAMEWORK_OUT_OF_MEMORY, IDS_FRAMEWORK_INVALID_ARGUMENT,
          IDS_FRAMEWORK_STRING_TOO_LONG, IDS_FRAMEWORK_UNEXPECTED_ERROR})
        ids.push_back(static_cast<unsigned>(id));
    for (unsigned id : ids) {
        EXPECT_FALSE(id >= 0xE000 && id <= 0xE00F) << std::hex << id;
        CString english, chinese, french;
        ASSERT_TRUE(LoadStringInLanguage(m_module, id, kEnglishUs, english)) << std::hex << id;
        EXPECT_STREQ(english, FrameworkEnglishText(id)) << std::hex << id;
        ASSERT_TRUE(LoadStringInLanguage(m_module, id, kChinesePrc, chinese)) << std::hex << id;
        EXPECT_STRNE(chinese, english) << std::hex << id;
        EXPECT_TRUE(static_cast<unsigned char>(chinese[0]) >= 0x81)
            << "a double-byte character first: " << std::hex << id;
        EXPECT_FALSE(
            LoadStringInLanguage(m_module, id, MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), french));
    }
    struct Case {
        unsigned id;
        const char* chinese;  // code page 936
    };
    const Case cases[] = {
        // "找不到该文件", "拒绝访问", "该文件正由另一进程使用", "系统错误", "内存不足。",
        // "发生了意外错误。"
        {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 2, "\xD5\xD2\xB2\xBB\xB5\xBD\xB8\xC3\xCE\xC4\xBC\xFE"},
        {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 5, "\xBE\xDC\xBE\xF8\xB7\xC3\xCE\xCA"},
        {IDS_FRAMEWORK_FILE_CAUSE_FIRST + 11, "\xB8\xC3\xCE\xC4\xBC\xFE\xD5\xFD\xD3\xC9\xC1\xED\xD2"
                                              "\xBB\xBD\xF8\xB3\xCC\xCA\xB9\xD3\xC3"},
        {IDS_FRAMEWORK_OS_ERROR, "\xCF\xB5\xCD\xB3\xB4\xED\xCE\xF3"},
        {IDS_FRAMEWORK_OUT_OF_MEMORY, "\xC4\xDA\xB4\xE6\xB2\xBB\xD7\xE3\xA1\xA3"},
        {IDS_FRAMEWORK_UNEXPECTED_ERROR,
         "\xB7\xA2\xC9\xFA\xC1\xCB\xD2\xE2\xCD\xE2\xB4\xED\xCE\xF3\xA1\xA3"},
        // "%1：%2" and "%1：%2（%3 %4）": the full-width marks of a Chinese file error.
        {IDS_FRAMEWORK_FILE_ERROR, "%1\xA3\xBA%2"},
        {IDS_FRAMEWORK_FILE_ERROR_WITH_CODE, "%1\xA3\xBA%2\xA3\xA8%3 %4\xA3\xA9"},
    };
    ASSERT_EQ(::GetACP(), 936u) << "the tests run in code page 936 (scripts/wine-run)";
    for (const Case& c : cases) {
        CString chinese;
        ASSERT_TRUE(LoadStringInLanguage(m_module, c.id, kChinesePrc, chinese));
        EXPECT_STREQ(chinese, c.chinese) << std::hex << c.id;
    }
}

// On a Windows whose ANSI code page cannot hold the Chinese texts (a western one, 1252),
// the Chinese user interface gets the English texts, never "????"; on UTF-8 (65001) and
// on 936 it keeps its Chinese.
TEST_F(TarvikResources, ChineseTextsOnACodePageWithoutThemGiveWayToEnglish)
{
    // The 2 is the number of languages in use, and their order is the order in which they are
    // tried.
    const ResourceLanguages chineseThenEnglish{{kChinesePrc, kEnglishUs}, 2};
    const unsigned id = IDS_FRAMEWORK_FILE_CAUSE_FIRST + 2;  // "找不到该文件"
    struct Case {
        UINT codePage;
        const char* expected;
    };
    // The same string three times: refused on 1252, two bytes per character on 936 and three on
    // 65001, so six characters take 12 and 18 bytes.
    const Case cases[] = {
        {1252, "the file was not found"},
        {936, "\xD5\xD2\xB2\xBB\xB5\xBD\xB8\xC3\xCE\xC4\xBC\xFE"},
        {65001, "\xE6\x89\xBE\xE4\xB8\x8D\xE5\x88\xB0\xE8\xAF\xA5\xE6\x96\x87\xE4\xBB\xB6"},
    };
    for (const Case& c : cases) {
        CString text("left alone");
        // Asks for Chinese alone and so shows the refusal itself; the call after it shows what the
        // refusal leads to, namely the next language in the list.
        EXPECT_EQ(LoadStringInLanguage(m_module, id, kChinesePrc, text, c.codePage),
                  c.codePage != 1252)
            << c.codePage;
        CString chosen;
        ASSERT_TRUE(LoadStringInFirstLanguage(m_module, id, chineseThenEnglish, chosen, c.codePage))
            << c.codePage;
        EXPECT_STREQ(chosen, c.expected) << c.codePage;
    }
    // With no language the page can hold, nothing: the framework's built-in English follows.
    const ResourceLanguages chineseOnly{{kChinesePrc}, 1};
    CString none;
    EXPECT_FALSE(LoadStringInFirstLanguage(m_module, id, chineseOnly, none, 1252));
}

TEST_F(TarvikResources, IconHasThirteenImages)
{
    const std::string group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEA(IDI_APP_ICON), kChinesePrc);
    // Six bytes are the directory's header of three words; the entries follow it.
    ASSERT_GE(group.size(), 6u);
    // The reader serves here too, but without AlignDword: entries in an icon group resource are 14
    // bytes long and packed, so 13 of them end at 6 + 13 * 14 = 188.
    TemplateReader r(group);
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Word(), 1);  // icons
    const WORD count = r.Word();
    // Stops here on another number, as the loop would otherwise read entries that are not there.
    ASSERT_EQ(count, 13);
    std::vector<std::pair<int, int>> sizesAndBits;
    for (WORD i = 0; i < count; ++i) {
        const int width = r.Byte();
        const int height = r.Byte();
        const int colours = r.Byte();
        // A reserved byte, read just to reach the planes.
        r.Byte();
        const WORD planes = r.Word();
        const WORD bits = r.Word();
        const DWORD bytes = r.Dword();
        // The entry's link to its picture: the ordinal of the RT_ICON resource that holds the
        // image.
        const WORD id = r.Word();
        // A size of 256 does not fit in a byte and is stored as 0.
        const int size = width == 0 ? 256 : width;
        EXPECT_EQ(height, width) << "image " << i;
        EXPECT_EQ(planes, 1) << "image " << i;
        sizesAndBits.emplace_back(size, bits);

        const std::string image = Resource(RT_ICON, MAKEINTRESOURCEA(id), kChinesePrc);
        // The size in the directory must be that of the resource it points to, which also catches
        // entries leading to the wrong image.
        EXPECT_EQ(image.size(), bytes) << "image " << i;
        // This image is stored as a PNG and has no BITMAPINFOHEADER, so the checks after this
        // block do not apply to it.
        if (size == 256) {
            EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8))
                << "the 256-pixel image is a PNG";
            continue;
        }
        // 16 colours are written out for 4 bits; 256 would not fit in the byte, so 8 and 32 bits
        // both have 0.
        EXPECT_EQ(colours, bits == 4 ? 16 : 0) << "image " << i;
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header;
        // Copied, because a string's bytes need not be aligned for the structure.
        std::memcpy(&header, image.data(), sizeof header);
        EXPECT_EQ(header.biSize, sizeof header) << "image " << i;
        EXPECT_EQ(header.biWidth, size) << "image " << i;
        // The colour picture and the mask below it count as one height: an image 32 pixels high
        // has 64 here.
        EXPECT_EQ(header.biHeight, 2 * size) << "image " << i << ": picture and mask";
        EXPECT_EQ(header.biBitCount, bits) << "image " << i;
    }
    std::sort(sizesAndBits.begin(), sizesAndBits.end());
    // One image of 256 pixels and four sizes in three depths each make thirteen; sorting both
    // lists leaves the order in the icon file free.
    std::vector<std::pair<int, int>> expected = {{256, 32}};
    for (int size : {48, 32, 24, 16})
        for (int bits : {4, 8, 32})
            expected.emplace_back(size, bits);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sizesAndBits, expected);
}

TEST_F(TarvikResources, ManifestAsksForAdministratorAndDeclaresDpiAwareness)
{
    const std::string manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEA(1), kEnglishUs);
    const auto has = [&](const char* text) { return manifest.find(text) != std::string::npos; };
    EXPECT_TRUE(has("level=\"requireAdministrator\""));
    EXPECT_TRUE(has("uiAccess=\"false\""));
    EXPECT_TRUE(has(">true</dpiAware>")) << "system-aware where nothing newer is read";
    EXPECT_TRUE(has("SMI/2016/WindowsSettings\">PerMonitorV2, System</dpiAwareness>"))
        << "per-monitor v2 where Windows has it";
    EXPECT_FALSE(has("Microsoft.Windows.Common-Controls"));
    EXPECT_FALSE(has("dependentAssembly"));
}

TEST_F(TarvikResources, VersionBlock)
{
    // The function needs somewhere to write a handle, which nothing uses.
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(m_path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueA returns pointers into this block, so it must live as long as they are read,
    // and they are not freed.
    std::string block(size, '\0');
    ASSERT_TRUE(::GetFileVersionInfoA(m_path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // Checked before the structure is read through the pointer.
    ASSERT_EQ(length, sizeof *fixed);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileSubtype, 0u);
    EXPECT_EQ(fixed->dwFileDateMS, 0u);
    EXPECT_EQ(fixed->dwFileDateLS, 0u);

    WORD* translation = nullptr;
    ASSERT_TRUE(::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                                 reinterpret_cast<void**>(&translation), &length));
    // Four bytes are a single pair of language and code page, so there is one table of strings.
    ASSERT_EQ(length, 4u);
    // The pair 0x0409 and 0x04B0 must match the 040904B0 in the path below, under which the
    // strings are looked up.
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 0x04B0);

    // Turns a failed lookup into a text of its own, so that a missing entry can be told from an
    // empty one and shows up readably in a failure.
    const auto value = [&](const char* name) {
        char* text = nullptr;
        UINT chars = 0;
        const std::string path = std::string(R"(\StringFileInfo\040904B0\)") + name;
        if (!::VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&text),
                              &chars) ||
            !text)
            return std::string("(missing)");
        return std::string(text);
    };
    EXPECT_EQ(value("FileDescription"), "Tarvik");
    EXPECT_EQ(value("InternalName"), "Tarvik.exe");
    EXPECT_EQ(value("OriginalFilename"), "Tarvik.exe");
    EXPECT_EQ(value("FileVersion"), "1.0.0.1");
    EXPECT_EQ(value("ProductVersion"), "1.0.0.1");
    // For these three the wording is left open; they must exist and not be empty.
    for (const char* further : {"CompanyName", "LegalCopyright", "ProductName"}) {
        EXPECT_NE(value(further), "(missing)") << further;
        EXPECT_NE(value(further), "") << further;
    }
}
