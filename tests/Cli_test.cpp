// The command-line tool, run as a station integrator runs it.
#ifndef _WIN32
#include "Payload.h"
#include "TestSupport.h"
#include "file/CFile.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Drives the built tarvik-label executable through a shell and judges it from outside: exit
// status, standard output, standard error and the files it leaves. A test typically writes its
// input into the temporary folder, calls Run, which points the tool there with -C, and then reads
// the results back by relative name. Standard error lands in err.txt, which the next Run
// overwrites, so it has to be read before that. Tests that need a certain locale or working
// directory, or their own -C, build the command line themselves from Tool and RunCommand.
class CliTest : public InTempFolder {
protected:
    // Runs tarvik-label with -C on the test's folder; standard error goes to err.txt.
    int Run(const std::string& arguments, std::string* out = nullptr,
            const std::string& redirect = "2>err.txt")
    {
        // The arguments go to the shell unquoted, so a case may carry its own quotes and
        // redirections such as "<dev.txt" or ">out.txt". The folder is quoted because it has to
        // stay one word.
        return RunCommand(Tool() + " -C " + ShellQuote(Folder()) + " " + arguments + " " + redirect,
                          out);
    }
    static std::string Tool() { return ShellQuote(ProgramPath("tarvik-label")); }
    static bool Contains(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(CliTest, PayloadPrintsTheWorkedExampleByteForByte)
{
    // Covers the payload rules in one input: UUID and SerialNumber shorten to U and S, the
    // MACAddress line, the empty Note and the blank line drop out, and '#' joins the rest. Spaces
    // around a value survive, each '=' of "Other=a=b" turns into '/', and the last line counts
    // although it has no line end. LF CR closes the payload.
    WriteFileBytes(
        "Info.txt",
        "UUID=12AB\r\nSerialNumber=  SN01 \r\nMACAddress=00-11\r\nNote=\r\n\r\nOther=a=b");
    std::string out;
    ASSERT_EQ(Run("payload", &out), 0);
    EXPECT_EQ(out, "U/12AB#S/  SN01 #Other/a/b\n\r");
}

// Past a mebibyte the payload goes out while it is built, piece by piece: the same bytes.
TEST_F(CliTest, PayloadLongerThanWhatIsHeldBackComesWhole)
{
    // The input has to be far larger than the payload wanted from it: the MACAddress lines are
    // dropped and "SerialNumber=" shrinks to "S/", so 6 MiB of text leave well under half of that.
    std::string text;
    for (int i = 0; text.size() < (6u << 20); ++i)
        text += "SerialNumber=" + std::to_string(i) + "\r\nMACAddress=x\n";
    WriteFileBytes("Info.txt", text);
    const CString expected = MakePayload(text.data(), text.size());
    // Guards the premise of the test: with a payload of a mebibyte or less, the piecewise output
    // would not be exercised.
    ASSERT_GT(expected.GetLength(), 1 << 20);
    ASSERT_EQ(Run("--codepage 1252 payload >out.txt"), 0);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both texts, each over a
    // mebibyte long.
    EXPECT_TRUE(ReadFileBytes("out.txt") ==
                std::string(expected.GetString(), static_cast<std::size_t>(expected.GetLength())));
    EXPECT_EQ(ReadFileBytes("err.txt"), "");
}

TEST_F(CliTest, ShowWritesTheBitmapAndNamesTheSymbol)
{
    WriteFileBytes("Info.txt", "k=abc");  // "k/abc\n\r", 7 bytes: version 1
    ASSERT_EQ(Run("show"), 0);
    EXPECT_EQ(ReadFileBytes("QR.bmp").size(), 84726u);
    EXPECT_EQ(ReadFileBytes("err.txt"),
              "QR.bmp: version 1, 21 modules a side, 84726 bytes written\n");
}

// --info, -o and --script name other files, in every spelling; "-" is a standard stream.
TEST_F(CliTest, NamedFilesAndStandardStreams)
{
    WriteFileBytes("dev.txt", "UUID=7\n");
    // A decoy: a spelling of --info that was ignored would read this file and print "k/other"
    // instead of "U/7".
    WriteFileBytes("Info.txt", "k=other\n");
    WriteFileBytes("QR.bmp", "old");
    struct Case {
        std::string arguments;
        std::string expected;  // standard output
    };
    // The option comes before or after the command, with its value joined or separate. In the last
    // two cases the shell opens dev.txt, and the tool sees only "-".
    const std::vector<Case> cases = {
        {"payload --info=dev.txt", "U/7\n\r"},    {"payload --info dev.txt", "U/7\n\r"},
        {"payload -idev.txt", "U/7\n\r"},         {"--info=dev.txt payload", "U/7\n\r"},
        {"payload --info=- <dev.txt", "U/7\n\r"}, {"payload -i - <dev.txt", "U/7\n\r"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Run(c.arguments, &out), 0) << c.arguments;
        EXPECT_EQ(out, c.expected) << c.arguments;
    }

    ASSERT_EQ(Run("show --info=dev.txt -o label.bmp"), 0);
    EXPECT_EQ(ReadFileBytes("QR.bmp"), "old") << "the default output is left alone";
    EXPECT_EQ(ReadFileBytes("err.txt"),
              "label.bmp: version 1, 21 modules a side, 84726 bytes written\n");
    // label.bmp from the run before is the reference here, so this has to follow it; both runs
    // encode the same dev.txt.
    std::string bitmap;
    ASSERT_EQ(Run("show -o - --info=- <dev.txt", &bitmap), 0);
    EXPECT_TRUE(bitmap == ReadFileBytes("label.bmp")) << "standard output gets the file's bytes";

    WriteFileBytes("flash.cmd", "x=\"Serial Number: 1\"\r\n");
    // The two patches build on each other: the first turns 1 into SN9, the second finds SN9 and
    // turns it into -SN. Only the text between "Serial Number: " and the closing quote changes.
    ASSERT_EQ(Run("patch --script=flash.cmd SN9"), 0);
    EXPECT_EQ(ReadFileBytes("flash.cmd"), "x=\"Serial Number: SN9\"\r\n");
    ASSERT_EQ(Run("-s flash.cmd patch -- -SN"), 0) << "'--' lets a serial number start with '-'";
    EXPECT_EQ(ReadFileBytes("flash.cmd"), "x=\"Serial Number: -SN\"\r\n");
}

// -C, --codepage and the other options in each of getopt's spellings.
TEST_F(CliTest, OptionSpellings)
{
    // The value tells whether --codepage was taken: in 936 the byte 0x81 and the first U are one
    // character, so no "UUID" is left to shorten and it comes out whole. A single-byte page would
    // give "k/\x81U".
    WriteFileBytes("Info.txt", "k=\x81UUID");
    const std::string folder = ShellQuote(Folder());
    for (const std::string& line : {"-C" + folder + " --codepage=936 payload",
                                    "--directory=" + folder + " payload --codepage 936",
                                    "payload -C " + folder + " --codepage=936"}) {
        std::string out;
        // Starting in / means that Info.txt can be found only through the directory option under
        // test.
        EXPECT_EQ(RunCommand("cd / && " + Tool() + " " + line, &out), 0) << line;
        EXPECT_EQ(out, "k/\x81UUID\n\r") << line;
    }
    std::string out;
    EXPECT_EQ(Run("--version", &out), 0);
    EXPECT_EQ(out, "tarvik-label 1.0.0.1\n");
    // RunCommand appends to the string, so the version line would otherwise stay in front of the
    // help text.
    out.clear();
    EXPECT_EQ(Run("--help", &out), 0);
    for (const char* part :
         {"payload", "show", "patch SERIAL", "--info=FILE", "--output=FILE", "--script=FILE",
          "--codepage=CP", "--directory=DIR", "--version", "Exit status:", "2  usage error"})
        EXPECT_TRUE(Contains(out, part)) << part;
}

// A usage error: one line naming it, the hint, status 2, and nothing done.
TEST_F(CliTest, UsageErrorsAreOneLineAndAHint)
{
    WriteFileBytes("Info.txt", "k=v");
    struct Case {
        const char* arguments;
        const char* says;
    };
    const Case cases[] = {
        {"", "no command given"},
        {"frobnicate", "unknown command 'frobnicate'"},
        {"payload extra", "too many arguments for payload"},
        {"patch", "patch needs a serial number"},
        {"--codepage x payload", "unknown code page 'x'"},
        {"--codepage=12345 show", "unknown code page '12345'"},
        {"--codepage=0 payload", "unknown code page '0'"},
        {"--bogus payload", "unknown option '--bogus'"},
        {"-x payload", "unknown option '-x'"},
        {"payload -x", "unknown option '-x'"},
        {"payload --bogus=1", "unknown option '--bogus'"},
        {"patch -0001", "unknown option '-0' (a serial number that starts with '-' goes after "
                        "'--': patch -- -SERIAL)"},
        {"-s f.cmd patch --SN", "unknown option '--SN' (a serial number that starts with '-'"},
        {"--in payload", "option '--in' is ambiguous (--info, --invert)"},
        {"preview --invert=yes", "option --invert takes no value"},
        {"payload --info", "option -i/--info needs a value"},
        {"-x --help", "unknown option '-x'"},
        {"payload -o", "option -o/--output needs a value"},
        {"--version=2", "option -V/--version takes no value"},
        {"payload -o x.bmp", "option -o/--output does not go with payload"},
        {"show --script=f.cmd", "option -s/--script does not go with show"},
        {"enter", "enter needs a serial number"},
        {"confirm", "confirm needs a serial number"},
        {"enter --wait SN1", "option --wait does not go with enter"},
        {"confirm SN1 SN2", "too many arguments for confirm"},
        {"flash", "flash needs a serial number"},
        {"flash --wait SN1", "option --wait does not go with flash"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.arguments), 2) << c.arguments;
        const std::string err = ReadFileBytes("err.txt");
        EXPECT_EQ(err.rfind(std::string("tarvik-label: ") + c.says, 0), 0u) << err;
        EXPECT_EQ(err.substr(err.find('\n') + 1), "Try 'tarvik-label --help'.\n") << c.arguments;
    }
    EXPECT_FALSE(FileExists("QR.bmp"));
}

// enter, confirm and flash hand over to a running Tarvik.exe, and on Linux there is none: said,
// as a usage error. (Under Wine, station_handover runs them against a real Tarvik.)
TEST_F(CliTest, HandOverIsForWindows)
{
    for (const char* arguments : {"enter SN1", "confirm --wait SN1", "flash --json SN1"}) {
        EXPECT_EQ(Run(arguments), 2) << arguments;
        EXPECT_TRUE(Contains(ReadFileBytes("err.txt"), "which runs on Windows only"))
            << ReadFileBytes("err.txt");
    }
}

// Every failure: status 1, what failed and why on standard error, and the files as they were.
TEST_F(CliTest, FailuresSayWhatAndWhy)
{
    const std::string noToken = "set SN=1\r\n";
    const std::string tooLong = "k=" + std::string(1300, 'x');  // a payload of 1304 bytes
    struct Case {
        const char* name;
        std::string info;    // Info.txt; "(none)" for no file
        std::string script;  // FlashSerialNumber.cmd; "(none)" for no file
        std::string arguments;
        std::vector<std::string> says;
    };
    const std::vector<Case> cases = {
        {"missing Info.txt",
         "(none)",
         "(none)",
         "payload",
         {"Info.txt \xE6\x96\x87\xE4\xBB\xB6", "Info.txt: the file was not found"}},
        {"missing named file",
         "(none)",
         "(none)",
         "show --info=dev.txt",
         {"dev.txt: the file was not found"}},
        {"empty Info.txt", "", "(none)", "payload", {"Info.txt is empty"}},
        {"empty Info.txt, show", "", "(none)", "show", {"Info.txt is empty"}},
        {"empty standard input",
         "(none)",
         "(none)",
         "payload --info=- </dev/null",
         {"standard input is empty"}},
        {"too long for a symbol",
         tooLong,
         "(none)",
         "show",
         {"payload of 1304 bytes", "at most 3057"}},
        {"output cannot be written",
         "k=v",
         "(none)",
         "show -o nowhere/x.bmp",
         {"nowhere/x.bmp not written: nowhere/x.bmp: the file was not found (os error 2)"}},
        {"script without a token",
         "(none)",
         noToken,
         "patch SN2",
         {"FlashSerialNumber.cmd holds no serial-number token",
          "nothing was patched, the script is untouched"}},
        {"missing script",
         "(none)",
         "(none)",
         "patch SN2",
         {"FlashSerialNumber.cmd: the file was not found"}},
        {"no reportable line, show",
         "MACAddress=00-11\r\nNote=\r\n",
         "(none)",
         "show",
         // "Info.txt 中没有设备信息", in UTF-8: the station's message
         {"Info.txt \xE4\xB8\xAD\xE6\xB2\xA1\xE6\x9C\x89\xE8\xAE\xBE\xE5\xA4\x87",
          "Info.txt holds no device information", "QR.bmp not written"}},
        {"no reportable line, preview",
         "MACAddress=00-11\r\n",
         "(none)",
         "preview",
         {"Info.txt holds no device information"}},
        {"UTF-16 with a character the page cannot hold",
         std::string("\xFF\xFEk\0=\0\x5C\xD5", 8),  // k=U+D55C
         "(none)",
         "--codepage 936 show",
         // "Info.txt 第 1 行第 3 个字符（U+D55C）", in UTF-8
         {"Info.txt \xE7\xAC\xAC 1 \xE8\xA1\x8C\xE7\xAC\xAC 3 \xE4\xB8\xAA\xE5\xAD\x97"
          "\xE7\xAC\xA6\xEF\xBC\x88U+D55C\xEF\xBC\x89"}},
        {"UTF-16 with a character the page cannot hold, a named file",
         std::string("\xFF\xFEk\0=\0\x5C\xD5", 8),
         "(none)",
         "--codepage 936 payload -i Info.txt2 <Info.txt",
         {"Info.txt2: the file was not found"}},
        {"UTF-16 with a character the page cannot hold, standard input",
         std::string("\xFF\xFEk\0=\0\x5C\xD5", 8),
         "(none)",
         "--codepage 936 payload -i - <Info.txt",
         {"standard input: line 1, character 3: U+D55C is not in code page 936"}},
        {"serial number with a quote",
         "(none)",
         "=\"Serial Number: 1\"",
         "patch 'a\"b'",
         {"\xE5\xBA\x8F\xE5\x88\x97\xE5\x8F\xB7"}},  // the system's refusal, in UTF-8
    };
    for (const Case& c : cases) {
        for (const char* name : {"Info.txt", "FlashSerialNumber.cmd", "QR.bmp", "dev.txt"})
            static_cast<void>(std::remove(name));  // one that is not there is as good
        if (c.info != "(none)")
            WriteFileBytes("Info.txt", c.info);
        if (c.script != "(none)")
            WriteFileBytes("FlashSerialNumber.cmd", c.script);
        // A Chinese locale: the station's own texts come in Chinese, in UTF-8.
        EXPECT_EQ(RunCommand("LC_ALL=zh_CN.UTF-8 " + Tool() + " -C " + ShellQuote(Folder()) + " " +
                             c.arguments + " 2>err.txt >/dev/null"),
                  1)
            << c.name;
        const std::string err = ReadFileBytes("err.txt");
        for (const std::string& part : c.says)
            EXPECT_TRUE(Contains(err, part)) << c.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": one line";
        EXPECT_FALSE(FileExists("QR.bmp")) << c.name;
        if (c.script != "(none)") {
            EXPECT_EQ(ReadFileBytes("FlashSerialNumber.cmd"), c.script) << c.name;
        }
    }
}

// Info.txt as PowerShell 5 writes it (UTF-16LE with a mark) or with a UTF-8 mark gives
// the symbol of its text in the code page, as an Info.txt written by cmd in GBK does; a
// file without a reportable line still has its payload, LF CR.
TEST_F(CliTest, MarkedInfoGivesTheSymbolOfItsTextInTheCodePage)
{
    // "UUID=12AB", "Model=测试型号" with CR LF: in GBK, in UTF-16LE and in UTF-8.
    const std::string gbk = "UUID=12AB\r\nModel=\xB2\xE2\xCA\xD4\xD0\xCD\xBA\xC5\r\n";
    const std::string utf8 =
        "UUID=12AB\r\nModel=\xE6\xB5\x8B\xE8\xAF\x95\xE5\x9E\x8B\xE5\x8F\xB7\r\n";
    std::string utf16 = "\xFF\xFE";
    // ASCII becomes UTF-16LE by adding a zero high byte to each character. The Chinese characters
    // are appended below as ready-made pairs, low byte first: U+6D4B is 4B 6D. Four of them with
    // CR and LF make the 12 bytes, a length given explicitly because the literal holds NULs.
    for (const char c : std::string("UUID=12AB\r\nModel=")) {
        utf16 += c;
        utf16 += '\0';
    }
    utf16 += std::string("\x4B\x6D\xD5\x8B\x8B\x57\xF7\x53\r\0\n\0", 12);
    // The unmarked GBK file goes first: its payload and bitmap are what both marked files have to
    // reproduce.
    WriteFileBytes("Info.txt", gbk);
    std::string expected;
    ASSERT_EQ(Run("--codepage 936 payload", &expected), 0);
    ASSERT_EQ(Run("--codepage 936 show"), 0);
    const std::string symbol = ReadFileBytes("QR.bmp");
    for (const std::string& marked : {utf16, "\xEF\xBB\xBF" + utf8}) {
        WriteFileBytes("Info.txt", marked);
        std::string out;
        EXPECT_EQ(Run("--codepage 936 payload", &out), 0);
        EXPECT_EQ(out, expected);
        out.clear();  // RunCommand appends
        EXPECT_EQ(Run("--codepage 936 payload -i - <Info.txt", &out), 0);
        EXPECT_EQ(out, expected);
        // Without this, a show that wrote nothing would still pass, compared with the bitmap of
        // the run before.
        static_cast<void>(std::remove("QR.bmp"));
        EXPECT_EQ(Run("--codepage 936 show"), 0);
        EXPECT_TRUE(ReadFileBytes("QR.bmp") == symbol);
    }
    // On standard input, more UTF-16 than one read takes: its NUL bytes are no end of
    // the text, which ends only at a U+0000 character.
    std::string longUtf16 = "\xFF\xFE";
    // The long first line has no '=' and adds nothing to the payload, so "U/12AB" can appear only
    // if the text was read to its very end, over 600,000 bytes in.
    for (const char c : std::string(std::size_t{300} * 1024, 'x') + "\nUUID=12AB\n") {
        longUtf16 += c;
        longUtf16 += '\0';
    }
    WriteFileBytes("Info.txt", longUtf16);
    std::string fromInput;
    EXPECT_EQ(Run("--codepage 936 payload -i - <Info.txt", &fromInput), 0);
    EXPECT_EQ(fromInput, "U/12AB\n\r");

    // The same kind of input makes show fail with status 1, as there is no device information to
    // draw; payload succeeds and prints just the closing LF CR.
    WriteFileBytes("Info.txt", "MACAddress=00-11\r\n");
    std::string out;
    EXPECT_EQ(Run("payload", &out), 0);
    EXPECT_EQ(out, "\n\r");
}

// A named file is opened as the station's own: without sharing.
TEST_F(CliTest, NamedFileHeldOpenIsRefused)
{
    WriteFileBytes("dev.txt", "k=v");
    // Held by the test's own process until the test ends. Both sides only read, and the second
    // open is refused all the same.
    CFile holder("dev.txt", CFile::modeRead);
    EXPECT_EQ(Run("payload --info=dev.txt"), 1);
    EXPECT_TRUE(
        Contains(ReadFileBytes("err.txt"), "dev.txt: the file is in use by another process"))
        << ReadFileBytes("err.txt");
}

TEST_F(CliTest, CodePageOptionChangesHowBytesAreRead)
{
    WriteFileBytes("Info.txt", "k=\x81UUID");
    std::string western, chinese;
    ASSERT_EQ(Run("--codepage 1252 payload", &western), 0);
    ASSERT_EQ(Run("--codepage 936 payload", &chinese), 0);
    // In 1252 the byte 0x81 is a character of its own, so "UUID" after it is found and shortened
    // to U. In 936 it takes the first U with it, leaving "UID", which does not match.
    EXPECT_EQ(western, "k/\x81U\n\r");
    EXPECT_EQ(chinese, "k/\x81UUID\n\r");
}

// Without --codepage the locale's language and territory choose, not its charset:
// zh_CN.UTF-8 reads 936, as a Chinese Windows does.
TEST_F(CliTest, DefaultCodePageFollowsTheLocalesLanguage)
{
    WriteFileBytes("Info.txt", "k=\x81UUID");
    struct Case {
        const char* environment;
        const char* expected;
    };
    // The cases also cover precedence: LC_CTYPE wins over LANG, and LC_ALL over LANG. The zh_TW
    // result shows only that 0x81 is read as a lead byte, not which double-byte page was chosen.
    const Case cases[] = {
        {"LANG=zh_CN.UTF-8", "k/\x81UUID\n\r"},
        {"LANG=C LC_CTYPE=zh_TW.UTF-8", "k/\x81UUID\n\r"},
        {"LANG=zh_CN.UTF-8 LC_ALL=en_US.UTF-8", "k/\x81U\n\r"},
        {"LANG=C.UTF-8", "k/\x81U\n\r"},
    };
    for (const Case& c : cases) {
        std::string out;
        // LC_ALL and LC_CTYPE are removed from the inherited environment first, since either would
        // override the LANG that a case sets.
        EXPECT_EQ(RunCommand(std::string("env -u LC_ALL -u LC_CTYPE ") + c.environment + " " +
                                 Tool() + " -C " + ShellQuote(Folder()) + " payload",
                             &out),
                  0)
            << c.environment;
        EXPECT_EQ(out, c.expected) << c.environment;
    }
}

}  // namespace
#endif
