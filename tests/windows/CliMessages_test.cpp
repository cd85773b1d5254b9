// tarvik-label.exe's messages when its output is redirected, as a station's batch file
// does it: bytes of the ANSI code page (936 under scripts/wine-run), the system's texts
// included, never UTF-16. On a console they go through WriteConsoleW instead, and show
// as they are whatever the console's code page.
//
// The station's own texts and a file error's cause are in the user's interface
// language, as Tarvik.exe gives the causes:
// Chinese under scripts/wine-run, English with TARVIK_UI_MESSAGES=C (ctest runs these
// cases both ways; TARVIK_TEST_UI_LANGUAGE tells the test which to expect).

#include "Messages.h"
#include "OwnedHandle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The user interface language the run is meant to have: 2052 (Simplified Chinese, as
// scripts/wine-run gives it) unless TARVIK_TEST_UI_LANGUAGE says otherwise.
LANGID ExpectedUiLanguage()
{
    const char* given = std::getenv("TARVIK_TEST_UI_LANGUAGE");
    return static_cast<LANGID>(given && *given ? std::strtoul(given, nullptr, 10) : 2052);
}

// The station's own text (code page 936) where the user interface is Chinese, its
// English twin elsewhere.
std::string StationText(const char* text936, const char* english)
{
    return ExpectedUiLanguage() == 2052 ? text936 : english;
}

// " Info.txt: the file was not found (os error 2)" in the user interface's language,
// in code page 936.
std::string InfoTxtNotFound()
{
    return ExpectedUiLanguage() == 2052
               ? " Info.txt\xA3\xBA\xD5\xD2\xB2\xBB\xB5\xBD\xB8\xC3\xCE\xC4\xBC\xFE"
                 "\xA3\xA8\xCF\xB5\xCD\xB3\xB4\xED\xCE\xF3 2\xA3\xA9"  // ：找不到该文件（系统错误
                                                                       // 2）
               : " Info.txt: the file was not found (os error 2)";
}

// A console of the test's own, as a command prompt has one, showing code page 437: text
// that reached it as bytes of code page 936 would show as other characters there, so
// what shows right came through WriteConsoleW. 200 columns, so that no line of ours wraps.
// The process's standard handles are put back when it goes.
class OwnConsole {
public:
    OwnConsole()
        : m_savedIn(::GetStdHandle(STD_INPUT_HANDLE)),
          m_savedOut(::GetStdHandle(STD_OUTPUT_HANDLE)),
          m_savedErr(::GetStdHandle(STD_ERROR_HANDLE)), m_made(MakeNew()), m_output(OpenOutput())
    {
        m_ready = m_made && m_output.IsValid() && ::SetConsoleOutputCP(437) &&
                  ::SetConsoleScreenBufferSize(m_output.Get(), COORD{200, 100});
    }
    ~OwnConsole()
    {
        ::FreeConsole();
        ::SetStdHandle(STD_INPUT_HANDLE, m_savedIn);
        ::SetStdHandle(STD_OUTPUT_HANDLE, m_savedOut);
        ::SetStdHandle(STD_ERROR_HANDLE, m_savedErr);
    }
    OwnConsole(const OwnConsole&) = delete;
    OwnConsole& operator=(const OwnConsole&) = delete;

    bool IsReady() const { return m_ready; }
    HANDLE Output() const { return m_output.Get(); }
    // The rows written since the last Clear, each without its trailing blanks.
    std::vector<std::wstring> Rows() const
    {
        CONSOLE_SCREEN_BUFFER_INFO screen{};
        ::GetConsoleScreenBufferInfo(Output(), &screen);
        std::vector<std::wstring> rows;
        for (SHORT y = 0; y < screen.dwCursorPosition.Y; ++y) {
            std::wstring row(static_cast<std::size_t>(screen.dwSize.X), L' ');
            DWORD read = 0;
            ::ReadConsoleOutputCharacterW(Output(), row.data(), static_cast<DWORD>(row.size()),
                                          COORD{0, y}, &read);
            row.resize(read);
            row.erase(row.find_last_not_of(L' ') + 1);
            rows.push_back(row);
        }
        return rows;
    }
    void Clear() const
    {
        CONSOLE_SCREEN_BUFFER_INFO screen{};
        ::GetConsoleScreenBufferInfo(Output(), &screen);
        DWORD written = 0;
        ::FillConsoleOutputCharacterW(Output(), L' ',
                                      static_cast<DWORD>(screen.dwSize.X * screen.dwSize.Y),
                                      COORD{0, 0}, &written);
        ::SetConsoleCursorPosition(Output(), COORD{0, 0});
    }

private:
    // The console Wine gives a program started without a terminal has no screen to read
    // back; a new one has.
    static bool MakeNew()
    {
        ::FreeConsole();
        return ::AllocConsole() != FALSE;
    }
    static HANDLE OpenOutput()
    {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        return ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr);
    }

    HANDLE m_savedIn;
    HANDLE m_savedOut;
    HANDLE m_savedErr;
    bool m_made;
    OwnedHandle m_output;
    bool m_ready = false;
};

// text in code page `from` as UTF-16.
std::wstring Widen(const std::string& text, UINT from)
{
    std::wstring wide(text.size(), L'\0');
    const int units = ::MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()),
                                            wide.data(), static_cast<int>(wide.size()));
    wide.resize(units > 0 ? static_cast<std::size_t>(units) : 0);
    return wide;
}

class CliMessages : public InTempFolder {
protected:
    // Runs tarvik-label.exe with arguments; returns its exit code, or -1. What it wrote
    // is in Out() and Err(): files new for each run, as Wine may hold a finished
    // child's handles a little longer than the child.
    int Run(const std::string& arguments)
    {
        return RunWide(std::wstring(arguments.begin(), arguments.end()));  // ASCII only
    }
    // The same with arguments that the ANSI code page may not hold.
    int RunWide(const std::wstring& arguments)
    {
        ++m_runs;
        return RunRedirected(TARVIK_BIN_DIR "/tarvik-label.exe", arguments, OutName(), ErrName());
    }
    std::string Out() const { return ReadFileBytes(OutName()); }
    std::string Err() const { return ReadFileBytes(ErrName()); }

private:
    std::string OutName() const { return "out" + std::to_string(m_runs) + ".txt"; }
    std::string ErrName() const { return "err" + std::to_string(m_runs) + ".txt"; }
    int m_runs = 0;
};

TEST_F(CliMessages, RedirectedMessagesAreAnsiBytes)
{
    ASSERT_EQ(::GetACP(), 936u) << "run under scripts/wine-run";
    ASSERT_EQ(::GetUserDefaultUILanguage(), ExpectedUiLanguage());
    EXPECT_EQ(Run("payload"), 1);  // no Info.txt here
    EXPECT_EQ(Err(), std::string("tarvik-label: ") +
                         StationText(kInfoReadFailedText, kInfoReadFailedEnglish) +
                         InfoTxtNotFound() + "\r\n");
    EXPECT_EQ(Run("--version"), 0) << Err();
    EXPECT_EQ(Out(), "tarvik-label 1.0.0.1\r\n");
    EXPECT_EQ(Run("--codepage=12345 payload"), 2);
    EXPECT_EQ(Err(), "tarvik-label: unknown code page '12345' (known: 874, 932, 936, 949, 950, "
                     "1250 to 1258, 65001)\r\nTry 'tarvik-label --help'.\r\n");
}

// The C runtime would hand main "SN-??-??": the serial number is taken from the system's
// UTF-16 line instead, and refused as the window refuses it.
TEST_F(CliMessages, SerialNumberOutsideTheCodePageIsRefused)
{
    const std::string script = "set \"A=\"Serial Number: 1\"\"\r\n";
    WriteFileBytes("FlashSerialNumber.cmd", script);
    EXPECT_EQ(RunWide(L"patch SN-\U00020000-\uD55C\uAD6D"), 1);
    EXPECT_EQ(Err(), std::string("tarvik-label: ") +
                         StationText(kSerialNumberRefusedText, kSerialNumberRefusedEnglish) +
                         "\r\n");
    EXPECT_EQ(ReadFileBytes("FlashSerialNumber.cmd"), script);
    EXPECT_EQ(RunWide(L"patch \u8BBE\u5907-SN01"), 0) << Err();  // in GBK
    EXPECT_EQ(ReadFileBytes("FlashSerialNumber.cmd"),
              "set \"A=\"Serial Number: \xC9\xE8\xB1\xB8-SN01\"\"\r\n");
    // A station page other than the system's: converted to that page, not to 936.
    EXPECT_EQ(RunWide(L"--codepage=65001 patch \u0100-SN02"), 0) << Err();
    EXPECT_EQ(ReadFileBytes("FlashSerialNumber.cmd"),
              "set \"A=\"Serial Number: \xC4\x80-SN02\"\"\r\n");
    EXPECT_EQ(RunWide(L"--codepage=1252 patch Caf\u00E9"), 0) << Err();
    EXPECT_EQ(ReadFileBytes("FlashSerialNumber.cmd"), "set \"A=\"Serial Number: Caf\xE9\"\"\r\n");
    EXPECT_EQ(RunWide(L"--codepage=1252 patch \u8BBE\u5907"), 1);  // no 1252 characters
    EXPECT_EQ(ReadFileBytes("FlashSerialNumber.cmd"), "set \"A=\"Serial Number: Caf\xE9\"\"\r\n");
    // | as the second byte of a GBK character (亅 is 0x81 0x7C).
    EXPECT_EQ(RunWide(L"patch SN\u4E8501"), 1);
    EXPECT_EQ(Err(), std::string("tarvik-label: ") +
                         StationText(kSerialNumberRefusedText, kSerialNumberRefusedEnglish) +
                         "\r\n");
}

// MinGW's getopt_long is BSD's, not glibc's: the same line names the same option.
TEST_F(CliMessages, UsageErrorsNameTheOptionThatIsWrong)
{
    const struct {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"payload -x", "unknown option '-x'"},
        {"patch -0001", "unknown option '-0' (a serial number that starts with '-' goes after "
                        "'--': patch -- -SERIAL)"},
        {"payload --bogus=1", "unknown option '--bogus'"},
        {"--in payload", "option '--in' is ambiguous (--info, --invert)"},
        {"preview --invert=1", "option --invert takes no value"},
        {"payload --info", "option -i/--info needs a value"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.arguments), 2) << c.arguments;
        EXPECT_EQ(Err(),
                  std::string("tarvik-label: ") + c.says + "\r\nTry 'tarvik-label --help'.\r\n")
            << c.arguments;
    }
}

TEST_F(CliMessages, OptionsAndBinaryStreams)
{
    WriteFileBytes("dev.txt", "UUID=7\r\n");
    EXPECT_EQ(Run("payload --info=dev.txt"),
              0);  // options after the command, as getopt_long permutes
    EXPECT_EQ(Out(), "U/7\n\r") << "the payload's bytes, not text-mode line ends";
    EXPECT_EQ(Run("-i dev.txt -o - show"), 0) << Err();
    EXPECT_EQ(Out().size(), 84726u);
}

TEST_F(CliMessages, OnAConsoleTextShowsWhateverItsCodePage)
{
    WriteFileBytes("dev.txt", "UUID=7\r\n");
    ASSERT_EQ(Run("preview --info=dev.txt"), 0) << Err();
    std::vector<std::wstring> drawn;  // the redirected drawing's UTF-8 lines, as they show
    std::string lines = Out();
    for (std::size_t end; (end = lines.find('\n')) != std::string::npos; lines.erase(0, end + 1)) {
        std::wstring row = Widen(lines.substr(0, end), CP_UTF8);
        row.erase(row.find_last_not_of(L' ') + 1);
        drawn.push_back(row);
    }
    ASSERT_NE(drawn.size(), 0u);
    ASSERT_NE(drawn[0].find(L'\u2588'), std::wstring::npos) << "the quiet zone in full blocks";

    const OwnConsole console;
    ASSERT_TRUE(console.IsReady()) << "no console: " << ::GetLastError();
    const std::string program = TARVIK_BIN_DIR "/tarvik-label.exe";
    EXPECT_EQ(RunOnConsole(program, L"preview --info=dev.txt", console.Output()), 0);
    EXPECT_EQ(console.Rows(), drawn);

    console.Clear();
    EXPECT_EQ(RunOnConsole(program, L"payload", console.Output()), 1);  // no Info.txt here
    const std::vector<std::wstring> message{
        L"tarvik-label: " +
        Widen(StationText(kInfoReadFailedText, kInfoReadFailedEnglish) + InfoTxtNotFound(), 936)};
    EXPECT_EQ(console.Rows(), message);
}

// payload and decode on a console: the station's bytes (code page 936) as characters,
// the control bytes spelled as cat -v spells them, and a line end after the closing
// CR; redirected, the same command gives the bytes.
TEST_F(CliMessages, PayloadOnAConsoleShowsCharactersAndEscapedControlBytes)
{
    WriteFileBytes("Info.txt", "UUID=1\x1B]0;pwned\x07\r\nName=\xD6\xD0\xCE\xC4\r\n");
    ASSERT_EQ(Run("payload"), 0) << Err();
    EXPECT_EQ(Out(), "U/1\x1B]0;pwned\x07#Name/\xD6\xD0\xCE\xC4\n\r");
    ASSERT_EQ(Run("show"), 0) << Err();

    const OwnConsole console;
    ASSERT_TRUE(console.IsReady()) << "no console: " << ::GetLastError();
    const std::string program = TARVIK_BIN_DIR "/tarvik-label.exe";
    const std::vector<std::wstring> shown{L"U/1^[]0;pwned^G#Name/\u4E2D\u6587", L"^M"};
    for (const wchar_t* command : {L"payload", L"decode"}) {
        console.Clear();
        EXPECT_EQ(RunOnConsole(program, command, console.Output()), 0) << command;
        EXPECT_EQ(console.Rows(), shown) << command;
    }

    // Bytes that a code page gives as C1 controls (1252's undefined 0x81 and 0x9D, the
    // latter starting an operating-system command on a terminal) are spelled out too.
    WriteFileBytes("Info.txt", "k=\x81\x9D\xE9\r\n");
    console.Clear();
    EXPECT_EQ(RunOnConsole(program, L"--codepage=1252 payload", console.Output()), 0);
    EXPECT_EQ(console.Rows(), (std::vector<std::wstring>{L"k/M-^AM-^]\u00E9", L"^M"}));
}

// check quotes what the station's files hold: on a console an ESC sequence in the
// journal is spelled out, each finding still a line of its own.
TEST_F(CliMessages, CheckOnAConsoleEscapesWhatFilesHold)
{
    WriteFileBytes("Tarvik.journal", "{\"time\":\"t\x1B]0;owned\x07\",\"event\":\"symbol\"}\n");
    const OwnConsole console;
    ASSERT_TRUE(console.IsReady()) << "no console: " << ::GetLastError();
    console.Clear();
    EXPECT_EQ(RunOnConsole(TARVIK_BIN_DIR "/tarvik-label.exe", L"check", console.Output()), 1);
    const std::vector<std::wstring> rows = console.Rows();
    std::size_t escaped = 0;
    for (const std::wstring& row : rows) {
        EXPECT_EQ(row.find(L'\x1B'), std::wstring::npos) << std::string(row.begin(), row.end());
        for (std::size_t at = row.find(L"t^[]0;owned^G"); at != std::wstring::npos;
             at = row.find(L"t^[]0;owned^G", at + 1))
            ++escaped;
    }
    EXPECT_EQ(escaped, 2u);  // the last line's time and the last symbol's
    EXPECT_GE(rows.size(), 8u);
}

// A message quotes what the user gave; on a console its control characters are spelled
// as cat -v spells them, so that an ESC sequence in a name or a command cannot act on
// the console; redirected, the message holds the bytes as given.
TEST_F(CliMessages, MessagesOnAConsoleEscapeWhatTheUserGave)
{
    const OwnConsole console;
    ASSERT_TRUE(console.IsReady()) << "no console: " << ::GetLastError();
    const std::string program = TARVIK_BIN_DIR "/tarvik-label.exe";

    EXPECT_EQ(RunOnConsole(program, L"\"x\x1B]0;t\x07\"", console.Output()), 2);
    EXPECT_EQ(console.Rows(), (std::vector<std::wstring>{
                                  L"tarvik-label: unknown command 'x^[]0;t^G' (payload, show, "
                                  L"patch, preview, decode, check, enter, confirm, flash, report "
                                  L"or trace)",
                                  L"Try 'tarvik-label --help'."}));
    console.Clear();
    EXPECT_EQ(RunOnConsole(program, L"decode \"y\x1B[2J\"", console.Output()), 1);
    const std::vector<std::wstring> rows = console.Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rfind(L"tarvik-label: cannot read y^[[2J", 0), 0u)
        << std::string(rows[0].begin(), rows[0].end());
    EXPECT_EQ(rows[0].find(L'\x1B'), std::wstring::npos);

    EXPECT_EQ(Run("\"x\x1B]0;t\x07\""), 2);
    EXPECT_NE(Err().find("'x\x1B]0;t\x07'"), std::string::npos) << Err();
}

}  // namespace
