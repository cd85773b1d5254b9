// tarvik-label's payload and decode as a person at a terminal and a script see them: a
// terminal gets text in its charset with control bytes escaped, a pipe gets the bytes;
// and standard input that never ends is not read for ever.
#include "Terminal.h"
#include "TerminalPayload.h"
#include "TestSupport.h"
#include "text/CodePage.h"

#include <cstdio>
#include <string>
#include <vector>

#ifndef _WIN32
namespace {

class CliTerminalTest : public InTempFolder {
protected:
    static std::string Tool() { return ShellQuote(ProgramPath("tarvik-label")); }
    // The command line of tarvik-label with -C on the test's folder.
    std::string Line(const std::string& arguments) const
    {
        return Tool() + " -C " + ShellQuote(Folder()) + " " + arguments;
    }
    // Runs the line on a pseudo-terminal (script(1)) in the given locale; what the
    // terminal received, with the terminal's own CR before each LF taken out (what the
    // tool writes holds no CR: it is shown "^M").
    std::string OnTerminal(const std::string& locale, const std::string& arguments) const
    {
        std::string out;
        EXPECT_EQ(RunCommand("LC_ALL=" + locale + " script -qec " + ShellQuote(Line(arguments)) +
                                 " /dev/null </dev/null",
                             &out),
                  0)
            << arguments;
        std::string text;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n'))
                text += out[i];
        return text;
    }
};

// Standard input from a generator: read up to the first NUL, and no further than 64 MiB,
// as a named file; a payload past what a symbol holds is judged once it is read, as a
// file's is. timeout ends a run that would not stop.
TEST_F(CliTerminalTest, EndlessStandardInputIsNotReadForEver)
{
    const std::string tooMuch = "tarvik-label: standard input: more than 67108864 bytes of text";
    const std::string digits(3053, '7');  // "k/" + 3053 digits + LF CR: 3057 bytes
    WriteFileBytes("longest.txt", "k=" + digits);
    WriteFileBytes("longer.txt", "k=" + digits + "7");
    struct Case {
        const char* what;
        std::string line;  // a shell line; LINE stands for the tool and -C
        int status;
        std::string out;
        std::string err;  // its start
    };
    const std::vector<Case> cases = {
        {"NULs: the text ends at the first", "LINE payload -i - </dev/zero", 0, "\n\r", ""},
        {"a payload that grows", "yes UUID=1 | LINE payload -i -", 1, "", tooMuch},
        {"a payload that grows, show", "yes UUID=1 | LINE show -i -", 1, "", tooMuch},
        {"text without a payload", "yes | LINE payload -i -", 1, "", tooMuch},
        {"lines that make no payload, preview", "yes MACAddress=1 | LINE preview -i -", 1, "",
         "tarvik-label: cannot read standard input: more than 67108864 bytes of text"},
        // "k=v" LF and empty lines: 64 MiB exactly is read, one byte more is not.
        {"64 MiB exactly", "{ echo k=v; yes '' | head -c 67108860; } | LINE payload -i -", 0,
         "k/v\n\r", ""},
        {"one byte past 64 MiB", "{ echo k=v; yes '' | head -c 67108861; } | LINE payload -i -", 1,
         "", tooMuch},
        {"the longest payload a symbol may hold", "LINE payload -i - <longest.txt", 0,
         "k/" + digits + "\n\r", ""},
        {"one byte more: printed, as a file's", "LINE payload -i - <longer.txt", 0,
         "k/" + digits + "7\n\r", ""},
        {"one byte more: no symbol", "LINE preview -i - <longer.txt", 1, "",
         "tarvik-label: the payload of 3058 bytes does not fit a QR symbol"},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        line.replace(line.find("LINE"), 4, "timeout 60 " + Line(""));
        std::string out;
        EXPECT_EQ(RunCommand("(" + line + ") 2>err.txt", &out), c.status) << c.what;
        EXPECT_TRUE(out == c.out) << c.what << ": " << out.size() << " bytes";
        const std::string err = ReadFileBytes("err.txt");
        EXPECT_EQ(err.substr(0, c.err.size()), c.err) << c.what;
        EXPECT_FALSE(FileExists("QR.bmp")) << c.what;
    }
}

// The same payload to a terminal in zh_CN.UTF-8 (code page 936 read, UTF-8 shown) and
// in C (page 1252, ASCII shown), and to a pipe: an ESC sequence that would retitle the
// terminal, a BEL and the closing CR are shown, the GBK bytes converted or escaped.
TEST_F(CliTerminalTest, TerminalGetsTextPipeGetsBytes)
{
    const std::string info = "UUID=1\x1B]0;pwned\x07\r\nName=\xD6\xD0\xCE\xC4\r\n";
    const std::string payload = "U/1\x1B]0;pwned\x07#Name/\xD6\xD0\xCE\xC4\n\r";
    WriteFileBytes("Info.txt", info);
    ASSERT_EQ(RunCommand(Line("show 2>/dev/null")), 0);
    const struct {
        const char* locale;
        const char* arguments;
        std::string shown;
    } cases[] = {
        {"zh_CN.UTF-8", "payload", "U/1^[]0;pwned^G#Name/\xE4\xB8\xAD\xE6\x96\x87\n^M\n"},
        {"zh_CN.UTF-8", "decode", "U/1^[]0;pwned^G#Name/\xE4\xB8\xAD\xE6\x96\x87\n^M\n"},
        {"zh_CN.UTF-8", "decode --fields", "UUID=1^[]0;pwned^G\nName=\xE4\xB8\xAD\xE6\x96\x87\n"},
        {"C", "payload", "U/1^[]0;pwned^G#Name/M-VM-PM-NM-D\n^M\n"},
        {"C", "decode", "U/1^[]0;pwned^G#Name/M-VM-PM-NM-D\n^M\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnTerminal(c.locale, c.arguments), c.shown) << c.locale << " " << c.arguments;
    for (const char* locale : {"zh_CN.UTF-8", "C"})
        for (const char* arguments : {"payload", "decode"}) {
            std::string out;
            EXPECT_EQ(RunCommand("LC_ALL=" + std::string(locale) + " " + Line(arguments), &out), 0);
            EXPECT_TRUE(out == payload) << locale << " " << arguments << ": " << out;
        }
}

}  // namespace

// What the user gave, quoted in a message: on a terminal every control character
// escaped, in a pipe the bytes as given. Each case names a file, a command or an
// argument that holds what a hostile name would: a screen-clearing ESC sequence, a
// retitling OSC, an LF that fakes a second message, a raw CSI byte, U+202E.
TEST_F(CliTerminalTest, MessagesEscapeWhatTheUserGaveOnATerminalOnly)
{
    WriteFileBytes("Info.txt", "UUID=1\r\n");
    const struct {
        const char* what;
        std::string given;      // the name or word, as bytes
        std::string arguments;  // GIVEN stands for it, shell-quoted
        std::string shown;      // what the terminal shows of it
    } cases[] = {
        {"a file decode cannot read", "y\x1B[2J", "decode GIVEN", "y^[[2J"},
        {"an unknown command", "x\x1B]0;pwned\x07", "GIVEN", "'x^[]0;pwned^G'"},
        {"an unknown option", "--x\x1B[2J", "GIVEN", "'--x^[[2J'"},
        {"an LF that fakes a message", "a\ntarvik-label: done", "payload -i GIVEN",
         "a^Jtarvik-label: done"},
        {"a raw CSI byte (no UTF-8)",
         "s\x9B"
         "2J",
         "patch -s GIVEN SN1", "sM-^[2J"},
        {"a right-to-left override", "r\xE2\x80\xAEtxt.exe", "decode GIVEN", "rM-bM-^@M-.txt.exe"},
        {"a written file's name", "q\x1B[2J.bmp", "show -o GIVEN", "q^[[2J.bmp"},
        {"too many arguments", "\x1B[2J", "decode a GIVEN", "'^[[2J'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string arguments = c.arguments;
        arguments.replace(arguments.find("GIVEN"), 5, ShellQuote(c.given));
        const std::string shown = OnTerminal("C.UTF-8", arguments + "; true");
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        EXPECT_EQ(shown.find('\x1B'), std::string::npos) << shown;
        EXPECT_EQ(shown.find("\xE2\x80\xAE"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("\ntarvik-label: done"), std::string::npos) << shown;
        // To a pipe, as given.
        static_cast<void>(RunCommand(Line(arguments) + " 2>err.txt >/dev/null"));
        EXPECT_NE(ReadFileBytes("err.txt").find(c.given), std::string::npos);
        static_cast<void>(std::remove((Folder() + "/" + c.given).c_str()));  // show -o made it
    }
}

// --help and --version, whose output is all they do, fail when it cannot be written:
// a full disk, a closed standard output. Written, they succeed.
TEST_F(CliTerminalTest, HelpAndVersionFailWhenTheirOutputCannotBeWritten)
{
    const struct {
        const char* redirection;
        int status;
        const char* error;  // standard error
    } cases[] = {
        {">/dev/full", 1, "tarvik-label: write error: No space left on device\n"},
        {">&-", 1, "tarvik-label: write error: Bad file descriptor\n"},
        {">/dev/null", 0, ""},
    };
    for (const auto& c : cases)
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(option) + " " + c.redirection);
            EXPECT_EQ(RunCommand(Tool() + " " + option + " " + c.redirection + " 2>err.txt"),
                      c.status);
            EXPECT_EQ(ReadFileBytes("err.txt"), c.error);
        }
}

// The conversion and the escapes, character by character.
TEST(TerminalText, ConvertsWhatItCanAndEscapesTheRest)
{
    const struct {
        const char* what;
        std::string bytes;
        unsigned page;
        const char* charset;
        std::string shown;
    } cases[] = {
        {"GBK to UTF-8", "\xD6\xD0-\xCE\xC4", 936, "UTF-8", "\xE4\xB8\xAD-\xE6\x96\x87"},
        {"GBK to GB18030: the same bytes", "\xD6\xD0", 936, "GB18030", "\xD6\xD0"},
        {"a lead byte cut off at the end", "a\xD6", 936, "UTF-8", "aM-V"},
        {"a byte 1252 leaves undefined", "\x81\xE9", 1252, "UTF-8", "M-^A\xC3\xA9"},
        {"a byte 950 gives as a C1 control",
         "a\x80"
         "b",
         950, "UTF-8", "aM-^@b"},
        {"what ASCII cannot hold", "\xE9t\xE9", 1252, "ANSI_X3.4-1968", "M-itM-i"},
        {"controls, TAB and LF kept", "a\tb\nc\rd\x1B\x7F\x01", 1252, "UTF-8", "a\tb\nc^Md^[^?^A"},
        {"a C1 control of a UTF-8 text",
         "x\xC2\x9B"
         "2J\xC3\xA9",
         65001, "UTF-8", "xM-^[2J\xC3\xA9"},
        {"a charset iconv does not know", "a\xD6\xD0", 936, "no-such-charset", "aM-VM-P"},
        {"bidirectional controls of a UTF-8 text, their neighbours kept",
         "a\xE2\x80\xAE"
         "b\xE2\x81\xA9"
         "c\xE2\x80\xAF\xE2\x81\xAA",
         65001, "UTF-8", "aM-bM-^@M-.bM-bM-^AM-)c\xE2\x80\xAF\xE2\x81\xAA"},
        {"a right-to-left override to ASCII", "a\xE2\x80\xAE", 65001, "ANSI_X3.4-1968",
         "aM-bM-^@M-."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalText(c.bytes, c.page, c.charset), c.shown) << c.what;
    EXPECT_EQ(CatVisible(0x9B), "M-^[");
    // A message in the terminal's charset: its last LF stays, every other control goes.
    const struct {
        const char* what;
        std::string text;
        const char* charset;
        std::string shown;
    } messages[] = {
        {"UTF-8 kept, an ESC escaped", "\xE4\xB8\xAD\x1B[2J\n", "UTF-8", "\xE4\xB8\xAD^[[2J\n"},
        {"an LF inside, TAB kept", "a\nb\tc\n", "UTF-8", "a^Jb\tc\n"},
        {"C1 and bidirectional controls", "\xC2\x9B\xE2\x81\xA6\xE2\x80\xAF", "UTF-8",
         "M-BM-^[M-bM-^AM-&\xE2\x80\xAF"},
        {"bytes that are no UTF-8", "\x9B\xC0\xAF\xED\xA0\x80\xE4\xB8", "UTF-8",
         "M-^[M-@M-/M-mM- M-^@M-dM-8"},
        {"ASCII: every byte above 0x7F", "\xE9\x9B", "ANSI_X3.4-1968", "M-iM-^["},
        {"another charset: its bytes", "\xD6\xD0\x1B", "GB18030", "\xD6\xD0^["},
    };
    for (const auto& m : messages)
        EXPECT_EQ(VisibleMessage(m.text, m.charset), m.shown) << m.what;
    EXPECT_EQ(CatVisible(0xFF), "M-^?");
    EXPECT_EQ(CatVisible(0xA0), "M- ");
}
#endif
