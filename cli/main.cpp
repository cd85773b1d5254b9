// tarvik-label: the label half of the station tool, without a window, for station
// integrators, scripts and tests. The options and the commands are listed in kHelp
// below; each command lives in a file of its own (PayloadCommand.cpp, ...).

#include "CheckCommand.h"
#include "CommandLine.h"
#include "DecodeCommand.h"
#include "HandOverCommand.h"
#include "MessageOwner.h"
#include "Options.h"
#include "PatchCommand.h"
#include "PayloadCommand.h"
#include "PreviewCommand.h"
#include "ReportCommand.h"
#include "ShowCommand.h"
#include "StationRows.h"
#include "Terminal.h"
#include "TraceCommand.h"
#include "Version.h"
#include "text/CodePage.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include "ResourceText.h"
#include "SystemLibrary.h"
#include "text/FrameworkText.h"

#include <direct.h>
#define chdir _chdir
#else
#include <unistd.h>
#endif

namespace {

const char kProgram[] = "tarvik-label";

// The help text, in the layout help2man turns into the manual page, as GNU tools lay
// theirs out: no line longer than 79 columns, so that nothing wraps on an 80-column
// terminal; descriptions of commands from column 18, of options from column 24. The
// manual page's other sections are in tarvik-label.h2m.
const char kHelp[] =
    "Usage: tarvik-label [OPTION]... payload\n"
    "  or:  tarvik-label [OPTION]... show\n"
    "  or:  tarvik-label [OPTION]... patch SERIAL\n"
    "  or:  tarvik-label [OPTION]... preview [--invert]\n"
    "  or:  tarvik-label [OPTION]... decode [--fields] [FILE]\n"
    "  or:  tarvik-label [OPTION]... check [--json] [--expect-version=V]\n"
    "                                  [--expect-sha256=HEX]\n"
    "  or:  tarvik-label [OPTION]... enter SERIAL\n"
    "  or:  tarvik-label [OPTION]... confirm [--wait] SERIAL\n"
    "  or:  tarvik-label [OPTION]... flash [--json] SERIAL\n"
    "  or:  tarvik-label [OPTION]... report [--devices] PATH...\n"
    "  or:  tarvik-label [OPTION]... trace TEXT PATH...\n"
    "Make a station's device label without its window: the payload of Info.txt, its\n"
    "level-H QR symbol in QR.bmp, the serial number in FlashSerialNumber.cmd; and\n"
    "check a station folder before production.\n"
    "\n"
    "Commands:\n"
    "  payload        print the payload built from Info.txt on standard output: the\n"
    "                 reportable lines joined by '#', UUID and SerialNumber written\n"
    "                 U and S, CR removed, '=' written '/', ended by LF CR\n"
    "  show           write the payload as a level-H QR symbol to QR.bmp, as the\n"
    "                 station's Show action does; name the symbol on standard error\n"
    "  patch SERIAL   write SERIAL into the serial-number token of\n"
    "                 FlashSerialNumber.cmd, =\"Serial Number: ...\", replacing the\n"
    "                 script in one step\n";
// After the lines of preview, decode and check, which come with those commands.
const char kHelpOptions[] =
    "\n"
    "Options:\n"
    "  -C, --directory=DIR  work in DIR as if started there; the files below are\n"
    "                       named relative to it (check: each -C a station folder\n"
    "                       of its own, named from the folder started in)\n"
    "      --codepage=CP    the ANSI code page of the station's files: 874, 932,\n"
    "                       936, 949, 950, 1250 to 1258, or 65001 (default: the\n"
    "                       system's; on Linux the one Windows gives the locale's\n"
    "                       language and territory, 936 for zh_CN)\n"
    "  -i, --info=FILE      read FILE instead of Info.txt (payload, show, preview);\n"
    "                       - reads standard input\n"
    "  -o, --output=FILE    write FILE instead of QR.bmp (show); - writes standard\n"
    "                       output; report and trace write FILE instead of\n"
    "                       standard output\n"
    "  -s, --script=FILE    patch FILE instead of FlashSerialNumber.cmd (patch)\n"
    "      --invert         light the dark modules (preview)\n"
    "      --fields         print the key=value lines, not the payload (decode)\n"
    "      --json           one JSON object a finding, a line each (check); the\n"
    "                       cycle's journal line (flash)\n"
    "      --expect-version=V\n"
    "                       fail a Tarvik.exe whose file version is not V (check)\n"
    "      --expect-sha256=HEX\n"
    "                       fail a Tarvik.exe whose SHA-256 is not HEX (check)\n"
    "      --wait           wait for the flashing script and exit with its code\n"
    "                       (confirm)\n"
    "      --devices        one row a cycle with a serial number (report)\n"
    "      --format=FORMAT  text (an aligned table, the default), json (JSON\n"
    "                       Lines), csv (UTF-8 for a spreadsheet) or html (one\n"
    "                       page) (report, trace)\n"
    "      --since=DATE     count only lines from DATE on, each station's local\n"
    "                       time: 2027-01-04 or 2027-01-04T08:00 (report, trace)\n"
    "  -h, --help           print this help and exit\n"
    "  -V, --version        print the version and exit\n"
    "\n"
    "A named file is opened as the station opens its own: without sharing, so a file\n"
    "another program holds open is refused. Options may follow the command; '--'\n"
    "ends them (patch -- -SERIAL).\n"
    "\n"
    "SERIAL is typed in the locale's charset and written in the station's code page.\n"
    "It is refused, and the script left as it was, when it holds a double quote, a\n"
    "control character or any of % ! & | < > ^ ( ) (also as the second byte of a\n"
    "double-byte character), a character that is invisible or reorders the text\n"
    "(U+00AD, U+061C, U+200B-U+200F, U+2028-U+202E, U+2060-U+2069, U+FEFF), or a\n"
    "character the code page does not hold. The token must stand in no other double\n"
    "quotes, and a station script must still use the value in double quotes:\n"
    "spaces, = * ? , ; pass.\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  failed: what and why on standard error\n"
    "  2  usage error\n"
    "enter and confirm exit 1 when Tarvik refused the serial number (its message on\n"
    "standard error) or no Tarvik runs for the folder; confirm --wait exits with the\n"
    "flashing script's exit code once it has ended. flash exits 0 when the device\n"
    "reads back with SERIAL, 1 when refused or failed before the flash started, 3\n"
    "when the flashing script ended with another code than 0, 4 when it ended with\n"
    "0 but no symbol came or the symbol carries another serial number.\n";

enum LongOnly : int {
    kCodePageOption = 256,
    kInvertOption,
    kFieldsOption,
    kJsonOption,
    kWaitOption,
    kDevicesOption,
    kFormatOption,
    kSinceOption,
    kExpectVersionOption,
    kExpectSha256Option,
};

const option kLongOptions[] = {
    {"directory", required_argument, nullptr, 'C'},
    {"codepage", required_argument, nullptr, kCodePageOption},
    {"info", required_argument, nullptr, 'i'},
    {"output", required_argument, nullptr, 'o'},
    {"script", required_argument, nullptr, 's'},
    {"invert", no_argument, nullptr, kInvertOption},
    {"fields", no_argument, nullptr, kFieldsOption},
    {"json", no_argument, nullptr, kJsonOption},
    {"wait", no_argument, nullptr, kWaitOption},
    {"devices", no_argument, nullptr, kDevicesOption},
    {"format", required_argument, nullptr, kFormatOption},
    {"since", required_argument, nullptr, kSinceOption},
    {"expect-version", required_argument, nullptr, kExpectVersionOption},
    {"expect-sha256", required_argument, nullptr, kExpectSha256Option},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The system's message for an Info.txt that cannot be read, as one line in the
// terminal's charset.
class ReportingOwner : public IMessageOwner {
public:
    int MessageBox(const char* text, const char*, unsigned) override
    {
        Report(SystemText(text));
        return 1;  // IDOK
    }
};

int RunPreviewCommand(const Options& options)
{
    // Info.txt itself is read as the station's Show action reads it; another file or
    // standard input as a named file is.
    const bool stationFile = std::strcmp(options.info, kInfoFileName) == 0;
    ReportingOwner owner;
    return RunPreview(stationFile ? nullptr : options.info, options.invert, stdout, &owner);
}

// A command: its name, the file options it reads, the operands it takes.
struct Command {
    const char* name;
    // of -i, -o, -s, --invert (v), --fields (f), --json (j), --wait (w), --devices (d),
    // --format (m), --since (n), those it takes
    const char* fileOptions;
    int leastOperands;
    int mostOperands;
    const char* operandsNeeded;  // for the message when there are too few
    int (*run)(const Options& options, int operands, char** operand);
};

constexpr Command kCommands[] = {
    {"payload", "i", 0, 0, "", [](const Options& o, int, char**) { return RunPayloadCommand(o); }},
    {"show", "io", 0, 0, "", [](const Options& o, int, char**) { return RunShowCommand(o); }},
    {"patch", "s", 1, 1, "a serial number: patch SERIAL",
     [](const Options& o, int, char** operand) { return RunPatchCommand(o, operand[0]); }},
    {"preview", "iv", 0, 0, "", [](const Options& o, int, char**) { return RunPreviewCommand(o); }},
    {"decode", "f", 0, 1, "",
     [](const Options& o, int operands, char** operand) {
         return RunDecode(operands ? operand[0] : nullptr, o.fields, stdout);
     }},
    // RunCommand gives check its folders: each -C is a station folder of its own.
    {"check", "jex", 0, 0, "",
     [](const Options& o, int, char**) {
         return RunCheckCommand({}, o.json, CheckExpectations{o.expectVersion, o.expectSha256},
                                stdout);
     }},
    {"enter", "", 1, 1, "a serial number: enter SERIAL",
     [](const Options&, int, char** operand) { return RunEnterCommand(operand[0]); }},
    {"confirm", "w", 1, 1, "a serial number: confirm SERIAL",
     [](const Options& o, int, char** operand) { return RunConfirmCommand(operand[0], o.wait); }},
    {"flash", "j", 1, 1, "a serial number: flash SERIAL",
     [](const Options& o, int, char** operand) { return RunFlashCommand(operand[0], o.json); }},
    {"report", "odmn", 1, INT_MAX, "a journal or folder: report PATH...", RunReportCommand},
    {"trace", "omn", 2, INT_MAX,
     "a serial number or UUID and a journal or folder: trace TEXT PATH...",
     [](const Options& o, int operands, char** operand) {
         return RunTraceCommand(o, operand[0], operands - 1, operand + 1);
     }},
};

// "payload, show or patch"
std::string CommandNames()
{
    std::string names;
    const std::size_t count = sizeof kCommands / sizeof kCommands[0];
    for (std::size_t i = 0; i < count; ++i)
        names += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + kCommands[i].name;
    return names;
}

// One line naming the problem, and where to learn more.
int UsageError(const std::string& problem)
{
    Report(problem);
    WriteText(stderr, std::string("Try '") + kProgram + " --help'.\n");
    return kExitUsage;
}

// text, the whole output of --help or --version, on standard output. Output that
// cannot be written (a full disk, a closed standard output) fails with a message, as
// coreutils' do: a script that saves the help must not take an empty file for it.
int WriteOutput(const std::string& text)
{
    if (WriteAllText(stdout, text))
        return kExitDone;
    Report(std::string("write error: ") + std::strerror(errno));
    return kExitFailed;
}

// The option as the user wrote it, for a message: "-o" or "--output".
std::string OptionName(int value)
{
    for (const option& o : kLongOptions)
        if (o.name && o.val == value)
            return value < 256 ? std::string("-") + static_cast<char>(value) + "/--" + o.name
                               : std::string("--") + o.name;
    return std::string("-") + static_cast<char>(value);
}

// What is wrong with the option getopt_long has just refused ('?'). A long option has
// been stepped past, so argv[optind - 1] is the word as typed; a short one is named by
// its letter alone, as it may stand inside a group (-0001 is -0, -0, -0, -1).
std::string UnknownOptionProblem(int argc, char** argv)
{
    const char* word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    const bool longWord = word[0] == '-' && word[1] == '-';
    if (longWord) {
        const std::string name(word, std::strcspn(word, "="));
        if (optopt != 0)  // a known option given a value it does not take
            return "option " + OptionName(optopt) + " takes no value";
        std::string matches;  // an abbreviation of more than one
        for (const option& o : kLongOptions)
            if (o.name && name.size() > 2 &&
                std::strncmp(o.name, name.c_str() + 2, name.size() - 2) == 0)
                matches += std::string(matches.empty() ? "" : ", ") + "--" + o.name;
        if (matches.find(',') != std::string::npos)
            return "option '" + name + "' is ambiguous (" + matches + ")";
        return "unknown option '" + name + "'";
    }
    if (optopt > 0 && optopt < 128)
        return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
    return std::string("unknown option '") + word + "'";
}

// What is wrong with the SHA-256 given to --expect-sha256; "" when it is one.
std::string Sha256Problem(const char* hex)
{
    if (std::strlen(hex) == 64 && std::strspn(hex, "0123456789abcdefABCDEF") == 64)
        return std::string();
    return std::string("--expect-sha256 needs 64 hexadecimal digits, not '") + hex + "'";
}

// The letter that stands for option o in a command's fileOptions: its own for the
// short ones, the one given beside each long-only option.
int OptionLetter(int o)
{
    switch (o) {
    case kInvertOption: return 'v';
    case kFieldsOption: return 'f';
    case kJsonOption: return 'j';
    case kWaitOption: return 'w';
    case kDevicesOption: return 'd';
    case kFormatOption: return 'm';
    case kSinceOption: return 'n';
    case kExpectVersionOption: return 'e';
    case kExpectSha256Option: return 'x';
    default: return o;
    }
}

// Takes report's and trace's option c (with its value, if any) into options; what is
// wrong with it, or "".
std::string ReportOption(int c, const char* value, Options& options)
{
    if (c == kDevicesOption) {
        options.devices = true;
        return "";
    }
    if (c == kSinceOption)
        return SinceText(value, options.since)
                   ? ""
                   : std::string("--since takes a local date and time such as 2027-01-04 or "
                                 "2027-01-04T08:00, not '") +
                         value + "'";
    const std::vector<std::pair<const char*, ReportFormat>> formats = {
        {"text", ReportFormat::kText},
        {"json", ReportFormat::kJson},
        {"csv", ReportFormat::kCsv},
        {"html", ReportFormat::kHtml}};
    for (const auto& [name, format] : formats)
        if (std::strcmp(value, name) == 0) {
            options.format = format;
            return "";
        }
    return std::string("unknown format '") + value + "' (text, json, csv or html)";
}

// The command line after the options, argv[optind] on: picks the command, checks what
// was given with it, enters the folders of -C in order and runs it.
int RunCommand(const Options& options, const std::vector<int>& fileOptions,
               const std::vector<const char*>& folders, int argc, char** argv)
{
    if (optind >= argc)
        return UsageError("no command given (" + CommandNames() + ")");
    const std::string name = argv[optind++];
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (name == c.name)
            command = &c;
    if (!command)
        return UsageError("unknown command '" + name + "' (" + CommandNames() + ")");
    for (int o : fileOptions)
        if (!std::strchr(command->fileOptions, OptionLetter(o)))
            return UsageError("option " + OptionName(o) + " does not go with " + name);
    const int operands = argc - optind;
    if (operands < command->leastOperands)
        return UsageError(name + " needs " + command->operandsNeeded);
    if (operands > command->mostOperands)
        return UsageError("too many arguments for " + name + ": '" + argv[argc - 1] + "'");

    if (std::strcmp(command->name, "check") == 0)
        return RunCheckCommand(folders, options.json,
                               CheckExpectations{options.expectVersion, options.expectSha256},
                               stdout);
    for (const char* folder : folders) {
        if (chdir(folder) != 0) {
            Report(std::string("cannot work in ") + folder + ": " + std::strerror(errno));
            return kExitFailed;
        }
    }
    return command->run(options, argc - optind, argv + optind);
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    // First, as in Tarvik.exe: station scripts run the tool elevated in the station's
    // folder, and no DLL loaded later (WIC's codecs through COM) may come from there or
    // from beside the tool.
    RestrictDllSearchToSystem();
#endif
    RememberArguments(argc, argv);
#ifdef _WIN32
    // A file error's cause in the user's interface language, from the string tables that
    // Tarvik.exe holds too, chosen the same way; on Linux the built-in English texts.
    SetFrameworkTextSource(&LoadFrameworkTextFromResources);
#endif
    Options options;
    std::vector<const char*> folders;  // -C, entered in order once the line is read
    std::vector<int> fileOptions;      // -i, -o, -s, as given
    opterr = 0;                        // our own one-line messages instead of getopt's
    // The first usage error. getopt_long still reads the line to its end after one, so
    // that the message can tell what command it was for; nothing else is done then.
    std::string problem;
    for (;;) {
        const int c = getopt_long(argc, argv, ":C:i:o:s:hV", kLongOptions, nullptr);
        if (c == -1)
            break;
        if (!problem.empty())
            continue;
        switch (c) {
        case 'C': folders.push_back(optarg); break;
        case kCodePageOption: {
            char* end = nullptr;
            errno = 0;
            const unsigned long number = std::strtoul(optarg, &end, 10);
            if (!*optarg || *end || errno != 0 ||
                !CCodePage::IsSupported(static_cast<unsigned>(number)) || number > 65535) {
                problem = std::string("unknown code page '") + optarg +
                          "' (known: 874, 932, 936, 949, 950, 1250 to 1258, 65001)";
                break;
            }
            CCodePage::SetAnsi(static_cast<unsigned>(number));
            break;
        }
        case 'i':
            options.info = optarg;
            fileOptions.push_back(c);
            break;
        case 'o':
            options.output = optarg;
            options.outputNamed = true;
            fileOptions.push_back(c);
            break;
        case 's':
            options.script = optarg;
            fileOptions.push_back(c);
            break;
        case kInvertOption:
            options.invert = true;
            fileOptions.push_back(c);
            break;
        case kFieldsOption:
            options.fields = true;
            fileOptions.push_back(c);
            break;
        case kJsonOption:
            options.json = true;
            fileOptions.push_back(c);
            break;
        case kWaitOption:
            options.wait = true;
            fileOptions.push_back(c);
            break;
        case kDevicesOption:
        case kFormatOption:
        case kSinceOption:
            problem = ReportOption(c, optarg, options);
            fileOptions.push_back(c);
            break;
        case kExpectVersionOption:
            options.expectVersion = optarg;
            fileOptions.push_back(c);
            break;
        case kExpectSha256Option:
            problem = Sha256Problem(optarg);
            options.expectSha256 = optarg;
            fileOptions.push_back(c);
            break;
        case 'h':
            // preview, decode, check, the hand-over, report and trace bring their own lines.
            return WriteOutput(std::string(kHelp) + kPreviewHelp + kDecodeHelp + kCheckHelp +
                               kHandOverHelp + kReportHelp + kHelpOptions);
        case 'V': return WriteOutput(std::string(kProgram) + " " TARVIK_VERSION "\n");
        case ':': {
            // BSD's getopt_long (MinGW's) says ':' also for a value given to an option
            // that takes none (--invert=1), which glibc's says with '?'.
            const char* word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
            const bool valueGiven = word[0] == '-' && word[1] == '-' && std::strchr(word, '=');
            problem = "option " + OptionName(optopt) +
                      (valueGiven ? " takes no value" : " needs a value");
            break;
        }
        default: problem = UnknownOptionProblem(argc, argv); break;
        }
    }
    if (!problem.empty()) {
        // getopt_long has gone on to the end, so the command stands at optind: a serial
        // number that starts with '-' was taken for options.
        const bool patching = optind < argc && std::strcmp(argv[optind], "patch") == 0;
        if (patching && problem.rfind("unknown option", 0) == 0)
            problem += " (a serial number that starts with '-' goes after '--': "
                       "patch -- -SERIAL)";
        return UsageError(problem);
    }
    return RunCommand(options, fileOptions, folders, argc, argv);
}
