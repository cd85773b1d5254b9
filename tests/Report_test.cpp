// tarvik-label report and trace over collected journals, as a supervisor runs them: each
// format read back by a real reader (Python's csv module, Debian's chromium).
#ifndef _WIN32
#include "TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The texts are pasted into the JSON unescaped, so station and rest must already be valid JSON
// text. The rest begins with its own comma because it continues the object. Run, folder and
// version are the same in each line, and the line feed is included, so calls can simply be joined.
std::string CycleLine(const std::string& time, int cycle, const std::string& station,
                      const std::string& rest)
{
    return R"({"time":")" + time + R"(","event":"cycle","run":"0011223344556677","cycle":)" +
           std::to_string(cycle) + R"(,"station":")" + station +
           R"(","folder":"C:\\Tarvik","version":"1.0.0.1")" + rest + "}\n";
}

// Three PCs' station folders as the guide's recipe collects them:
//   PC01/Tarvik: "工位01", rotated (.1 and the journal), five cycles, a flash failed;
//   PC02/Tarvik2: a journal from before cycle lines, a cut line and garbage in it;
//   PC03/Tarvik: "ST-03", a serial number in hex, a text with an ESC sequence.
class ReportTest : public InTempFolder {
protected:
    void SetUp() override
    {
        // The base class comes first: the relative paths below must land in the temporary folder.
        InTempFolder::SetUp();
        // Parents stand before their children, since mkdir makes one level at a time.
        for (const char* folder :
             {"journals", "journals/PC01", "journals/PC01/Tarvik", "journals/PC02",
              "journals/PC02/Tarvik2", "journals/PC03", "journals/PC03/Tarvik"})
            ASSERT_EQ(::mkdir(folder, 0755), 0) << folder;
        const std::string st1 = "工位01";
        // The older half of the station's history. The start line is only here, so lastStart can
        // be right only if the rotated file is read along with the journal. Cycle 1 has no serial
        // number and no exit code: it counts as a cycle, but not as a flash, and gives no device
        // row.
        WriteFileBytes(
            "journals/PC01/Tarvik/Tarvik.journal.1",
            R"({"time":"2027-01-04T07:00:00.000+08:00","event":"start","version":"1.0.0.1","folder":"C:\\Tarvik","process":8,"run":"0011223344556677","station":"工位01"})"
            "\n" +
                CycleLine(
                    "2027-01-04T07:00:01.000+08:00", 1, st1,
                    R"(,"trigger":"start-up","uuid":"UU-1","payload":"U/UU-1\n\r","result":"shown","ms":1000)") +
                CycleLine(
                    "2027-01-04T07:10:00.000+08:00", 2, st1,
                    R"(,"trigger":"confirm","serialNumber":"序列号-2","uuid":"UU-2","payload":"U/UU-2\n\r","flashExitCode":0,"verified":true,"result":"verified","ms":9000)"));
        // One cycle for each way to go wrong: exit code 7 is a failed flash, and exit code 0 with
        // verified false is an unverified one. The message of cycle 4 appears twice, as its own
        // line and as the cycle's result, and must be counted once. The stop line is the newest
        // and sets both lastStop and lastTime.
        WriteFileBytes(
            "journals/PC01/Tarvik/Tarvik.journal",
            CycleLine(
                "2027-01-04T07:20:00.000+08:00", 3, st1,
                R"(,"trigger":"confirm","serialNumber":"SN-3","uuid":"UU-3","payload":"U/UU-3\n\r","flashExitCode":7,"verified":false,"result":"flash-failed","ms":9000)") +
                R"({"time":"2027-01-04T07:30:00.000+08:00","event":"message","text":"Info.txt 无法读取","cycle":4})"
                "\n" +
                CycleLine(
                    "2027-01-04T07:30:00.100+08:00", 4, st1,
                    R"(,"trigger":"enter","serialNumber":"SN-4","result":"message","text":"Info.txt 无法读取","ms":1200)") +
                CycleLine(
                    "2027-01-04T08:00:00.000+08:00", 5, st1,
                    R"(,"trigger":"flash","serialNumber":"SN-5","uuid":"UU-5","flashExitCode":0,"verified":false,"result":"not-verified","ms":9000)") +
                R"({"time":"2027-01-04T08:30:00.000+08:00","event":"stop","run":"0011223344556677","reason":"closed"})"
                "\n");
        // No line names a station, so the report has to take the name from the folder, Tarvik2.
        // The serial number and the exit code stand in separate lines, patched and flash-ended,
        // and must be joined into one device row. The last two lines are the ones to be skipped:
        // one breaks off inside its time, the other isn't JSON or valid UTF-8.
        WriteFileBytes(
            "journals/PC02/Tarvik2/Tarvik.journal",
            R"({"time":"2027-01-03T09:00:00.000+08:00","event":"start","version":"1.0.0.1","folder":"C:\\Tarvik2","process":1})"
            "\n"
            R"({"time":"2027-01-03T09:00:02.000+08:00","event":"symbol","payload":"U/OLD-1\n\r","version":2})"
            "\n"
            R"({"time":"2027-01-03T09:01:00.000+08:00","event":"patched","serialNumber":"OLD-SN-1"})"
            "\n"
            R"({"time":"2027-01-03T09:01:09.000+08:00","event":"flash-ended","process":5,"exitCode":1,"ms":9000})"
            "\n"
            R"({"time":"2027-01-03T09:02:00.000+08:00","event":"message","text":"x"})"
            "\n"
            "{\"time\":\"2027-01-03T09:03:0\n"
            "\x01\x02 garbage \xff\n");
        // The serial number is given as hex under another member name, and the report shows those
        // hex digits. The UUID's escapes decode to real ESC and BEL bytes, which each output
        // format then has to handle in its own way.
        WriteFileBytes(
            "journals/PC03/Tarvik/Tarvik.journal",
            R"({"time":"2027-01-04T08:40:00.000+08:00","event":"start","version":"1.0.0.1","folder":"C:\\Tarvik","process":8,"run":"0011223344556688","station":"ST-03"})"
            "\n" +
                CycleLine(
                    "2027-01-04T08:41:00.000+08:00", 1, "ST-03",
                    R"(,"trigger":"flash","serialNumberHex":"81ff7c","uuid":"\u001b]0;x\u0007","flashExitCode":0,"verified":true,"result":"verified","ms":9000)"));
    }

    // RunCommand adds to what out holds: each run starts it afresh here.
    static int Run(const std::string& arguments, std::string* out = nullptr)
    {
        if (out)
            out->clear();
        // The arguments go to the shell as they are, so one call can pass several; a caller with
        // special characters quotes them itself. Each run overwrites err.txt, so a test must read
        // it before the next run.
        return RunCommand(ShellQuote(ProgramPath("tarvik-label")) + " " + arguments + " 2>err.txt",
                          out);
    }
};

// What the fixture adds up to, in the order of the PC folders. For 工位01 the three flashes are
// cycles 2, 3 and 5, of which 3 failed and 5 was not verified. Tarvik2 has no stop line, hence the
// null, and its flash has no verification result, which is not counted as notVerified.
const char kStationsJson[] =
    R"({"station":"工位01","version":"1.0.0.1","lastStart":"2027-01-04T07:00:00.000+08:00","lastStop":"2027-01-04T08:30:00.000+08:00","lastTime":"2027-01-04T08:30:00.000+08:00","cycles":5,"flashes":3,"flashesFailed":1,"notVerified":1,"messages":1,"linesSkipped":0})"
    "\n"
    R"({"station":"Tarvik2","version":"1.0.0.1","lastStart":"2027-01-03T09:00:00.000+08:00","lastStop":null,"lastTime":"2027-01-03T09:02:00.000+08:00","cycles":2,"flashes":1,"flashesFailed":1,"notVerified":0,"messages":1,"linesSkipped":2})"
    "\n"
    R"({"station":"ST-03","version":"1.0.0.1","lastStart":"2027-01-04T08:40:00.000+08:00","lastStop":null,"lastTime":"2027-01-04T08:41:00.000+08:00","cycles":1,"flashes":1,"flashesFailed":0,"notVerified":0,"messages":0,"linesSkipped":0})"
    "\n";

}  // namespace

namespace {

// The line of kStationsJson for station i (0, 1, 2).
std::string StationLine(int i)
{
    // Each round moves just past the next line feed, so i = 1 starts at the Tarvik2 line. The
    // result keeps its line feed, which lets a test join lines in the order it expects. i must be
    // below the number of lines.
    std::string text = kStationsJson;
    std::size_t at = 0;
    for (int n = 0; n < i; ++n)
        at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) + 1 - at);
}

}  // namespace

TEST_F(ReportTest, OneJsonRowAStationFromEveryKindOfPath)
{
    std::string out;
    ASSERT_EQ(Run("report --format=json journals", &out), 0);
    EXPECT_EQ(out, kStationsJson);
    // The two unreadable lines show up only in linesSkipped, not as an error message.
    EXPECT_EQ(ReadFileBytes("err.txt"), "");
    // A station folder, a journal by itself, in the order given; -C first.
    ASSERT_EQ(
        Run("--format json report journals/PC03/Tarvik journals/PC02/Tarvik2/Tarvik.journal", &out),
        0);
    // The rows follow the order of the arguments and not the order of names. Tarvik2 keeps its
    // name although only the journal file was given, so the name comes from the file's folder. The
    // format option is also accepted before the command and with a space.
    EXPECT_EQ(out, StationLine(2) + StationLine(1));
    // The relative path only resolves from inside PC01, so -C must take effect before the paths
    // are opened. The slash at the end must not leave the station without a name.
    ASSERT_EQ(Run("-C journals/PC01 report --format=json Tarvik/", &out), 0);
    EXPECT_EQ(out, StationLine(0));
}

TEST_F(ReportTest, DeviceRowsAsJsonAndAsATable)
{
    std::string out;
    // Cycle 1 is missing from the rows because it has no serial number. SN-4 ended in a message
    // before any flash, so its exit code and verification are null rather than 0 and false. The
    // old journal's row takes its time from the patched line, 09:01:00, not from the end of the
    // flash.
    ASSERT_EQ(Run("report --devices --format=json journals", &out), 0);
    EXPECT_EQ(
        out,
        R"({"station":"工位01","time":"2027-01-04T07:10:00.000+08:00","serialNumber":"序列号-2","uuid":"UU-2","flashExitCode":0,"verified":true,"result":"verified"})"
        "\n"
        R"({"station":"工位01","time":"2027-01-04T07:20:00.000+08:00","serialNumber":"SN-3","uuid":"UU-3","flashExitCode":7,"verified":false,"result":"flash-failed"})"
        "\n"
        R"({"station":"工位01","time":"2027-01-04T07:30:00.100+08:00","serialNumber":"SN-4","uuid":null,"flashExitCode":null,"verified":null,"result":"message"})"
        "\n"
        R"({"station":"工位01","time":"2027-01-04T08:00:00.000+08:00","serialNumber":"SN-5","uuid":"UU-5","flashExitCode":0,"verified":false,"result":"not-verified"})"
        "\n"
        R"({"station":"Tarvik2","time":"2027-01-03T09:01:00.000+08:00","serialNumber":"OLD-SN-1","uuid":null,"flashExitCode":1,"verified":null,"result":"flash-failed"})"
        "\n"
        R"({"station":"ST-03","time":"2027-01-04T08:41:00.000+08:00","serialNumber":"81ff7c","uuid":"\u001B]0;x\u0007","flashExitCode":0,"verified":true,"result":"verified"})"
        "\n");
    // To a pipe the table keeps the bytes; on a terminal (script's pseudo-terminal) the
    // ESC sequence in the UUID is spelled out and never reaches the terminal.
    ASSERT_EQ(Run("report --devices journals/PC03", &out), 0);
    // The UUID column is six wide: ESC, BEL and the four characters between them count one each.
    // The exit code is set to the right under its 13-column header, which puts fourteen spaces
    // between the UUID and the 0.
    EXPECT_EQ(out, "station  time                           serialNumber  uuid    flashExitCode  "
                   "verified  result\n"
                   "ST-03    2027-01-04T08:41:00.000+08:00  81ff7c        \x1b]0;x\x07             "
                   " 0  true      verified\n");
    // The call below goes to RunCommand directly, which appends, so the piped output with its raw
    // ESC would otherwise still be there and fail the last check.
    out.clear();
    // The command passes through two shells, so it is quoted twice: the inner quotes are for the
    // shell that script starts, the outer ones for this one. With -e the program's exit status is
    // passed on, and /dev/null takes the typescript.
    ASSERT_EQ(RunCommand("script -qec " +
                             ShellQuote(ShellQuote(ProgramPath("tarvik-label")) +
                                        " report --devices journals/PC03") +
                             " /dev/null",
                         &out),
              0);
    EXPECT_NE(out.find("^[]0;x^G"), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

// Excel's way in: a byte-order mark, CR LF, the header; Python's csv module reads it back.
TEST_F(ReportTest, CsvReadBackByACsvReader)
{
    // Both files are written before either is read, and -o is used so the bytes on disk are
    // checked, mark and line ends included.
    ASSERT_EQ(Run("report --format=csv -o stations.csv journals"), 0);
    ASSERT_EQ(Run("report --devices --format=csv -o devices.csv journals"), 0);
    const std::string csv = ReadFileBytes("stations.csv");
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    // The slice begins after the three bytes of the mark and runs through the first line feed, so
    // the CR is compared too.
    EXPECT_EQ(csv.substr(3, csv.find('\n') + 1 - 3),
              "station,version,lastStart,lastStop,lastTime,cycles,flashes,flashesFailed,"
              "notVerified,messages,linesSkipped\r\n");
    std::string out;
    // The utf-8-sig codec removes the mark, which would otherwise become part of the first
    // column's name. The empty newline argument hands CR LF to the csv module untouched, and
    // ensure_ascii=False keeps the Chinese texts comparable as they are.
    const char read[] = "import csv, json, sys\n"
                        "for name in sys.argv[1:]:\n"
                        "    with open(name, encoding='utf-8-sig', newline='') as f:\n"
                        "        for row in csv.DictReader(f):\n"
                        "            print(json.dumps(row, ensure_ascii=False))\n";
    WriteFileBytes("read.py", read);
    ASSERT_EQ(RunCommand("python3 read.py stations.csv devices.csv", &out), 0);
    EXPECT_EQ(
        out,
        R"({"station": "工位01", "version": "1.0.0.1", "lastStart": "2027-01-04T07:00:00.000+08:00", "lastStop": "2027-01-04T08:30:00.000+08:00", "lastTime": "2027-01-04T08:30:00.000+08:00", "cycles": "5", "flashes": "3", "flashesFailed": "1", "notVerified": "1", "messages": "1", "linesSkipped": "0"})"
        "\n"
        R"({"station": "Tarvik2", "version": "1.0.0.1", "lastStart": "2027-01-03T09:00:00.000+08:00", "lastStop": "", "lastTime": "2027-01-03T09:02:00.000+08:00", "cycles": "2", "flashes": "1", "flashesFailed": "1", "notVerified": "0", "messages": "1", "linesSkipped": "2"})"
        "\n"
        R"({"station": "ST-03", "version": "1.0.0.1", "lastStart": "2027-01-04T08:40:00.000+08:00", "lastStop": "", "lastTime": "2027-01-04T08:41:00.000+08:00", "cycles": "1", "flashes": "1", "flashesFailed": "0", "notVerified": "0", "messages": "0", "linesSkipped": "0"})"
        "\n"
        R"({"station": "工位01", "time": "2027-01-04T07:10:00.000+08:00", "serialNumber": "序列号-2", "uuid": "UU-2", "flashExitCode": "0", "verified": "true", "result": "verified"})"
        "\n"
        R"({"station": "工位01", "time": "2027-01-04T07:20:00.000+08:00", "serialNumber": "SN-3", "uuid": "UU-3", "flashExitCode": "7", "verified": "false", "result": "flash-failed"})"
        "\n"
        R"({"station": "工位01", "time": "2027-01-04T07:30:00.100+08:00", "serialNumber": "SN-4", "uuid": "", "flashExitCode": "", "verified": "", "result": "message"})"
        "\n"
        R"({"station": "工位01", "time": "2027-01-04T08:00:00.000+08:00", "serialNumber": "SN-5", "uuid": "UU-5", "flashExitCode": "0", "verified": "false", "result": "not-verified"})"
        "\n"
        R"({"station": "Tarvik2", "time": "2027-01-03T09:01:00.000+08:00", "serialNumber": "OLD-SN-1", "uuid": "", "flashExitCode": "1", "verified": "", "result": "flash-failed"})"
        "\n"
        R"({"station": "ST-03", "time": "2027-01-04T08:41:00.000+08:00", "serialNumber": "81ff7c", "uuid": "\u001b]0;x\u0007", "flashExitCode": "0", "verified": "true", "result": "verified"})"
        "\n");
}

TEST_F(ReportTest, TraceBySerialNumberAndByUuid)
{
    struct Case {
        std::string text;
        int status;
        std::vector<std::string> times;  // of the rows found
    };
    // The match is on the whole text and is case-sensitive: SN and sn-3 find nothing and end with
    // status 1, though SN-3 exists. The hex serial number is searched by the digits that the
    // report shows.
    for (const Case& c : {Case{"SN-3", 0, {"2027-01-04T07:20:00.000+08:00"}},
                          Case{"UU-5", 0, {"2027-01-04T08:00:00.000+08:00"}},
                          Case{"序列号-2", 0, {"2027-01-04T07:10:00.000+08:00"}},
                          Case{"OLD-SN-1", 0, {"2027-01-03T09:01:00.000+08:00"}},
                          Case{"81ff7c", 0, {"2027-01-04T08:41:00.000+08:00"}}, Case{"SN", 1, {}},
                          Case{"sn-3", 1, {}}}) {
        std::string out;
        EXPECT_EQ(Run("trace --format=json " + ShellQuote(c.text) + " journals", &out), c.status)
            << c.text;
        std::vector<std::string> times;
        const std::string member = R"("time":")";
        // The times are cut out by position: the member name with its quotes and colon is 8
        // characters long, and a time such as 2027-01-04T07:20:00.000+08:00 is 29. Comparing the
        // whole list also catches a row too many.
        for (std::size_t at = out.find(member); at != std::string::npos;
             at = out.find(member, at + 1))
            times.push_back(out.substr(at + 8, 29));
        EXPECT_EQ(times, c.times) << c.text;
        if (c.status != 0) {
            EXPECT_EQ(ReadFileBytes("err.txt"),
                      "tarvik-label: no cycle has the serial number or UUID '" + c.text + "'\n");
        }
    }
}

// A PATH that cannot be read is named with its cause; the others are still reported.
TEST_F(ReportTest, AMissingPathIsNamedAndTheOthersReported)
{
    std::string out;
    // One bad path is enough for status 1, even though two stations are reported. The bad paths
    // stand between and after the good ones, to show that the work goes on past them.
    EXPECT_EQ(Run("report --format=json journals/PC03 missing journals/PC01 no-journal", &out), 1);
    // The folder is made only now, so the same name first fails as missing and then, in the next
    // run, as a folder without a journal. The messages of the first run are still in err.txt.
    ASSERT_EQ(::mkdir("no-journal", 0755), 0);
    EXPECT_EQ(out, StationLine(2) + StationLine(0));
    EXPECT_EQ(ReadFileBytes("err.txt"), "tarvik-label: missing: No such file or directory\n"
                                        "tarvik-label: no-journal: No such file or directory\n");
    EXPECT_EQ(Run("report --format=json no-journal", &out), 1);
    EXPECT_EQ(ReadFileBytes("err.txt"),
              "tarvik-label: no-journal: no Tarvik.journal in it or in any folder below it\n");
    // Status 2 is for a command line that can't be used: no path, an unknown format, a time that
    // doesn't parse, a trace without a path. It is kept apart from status 1, where the command was
    // understood but something was not found.
    EXPECT_EQ(Run("report", &out), 2);
    EXPECT_EQ(Run("report --format=xml journals", &out), 2);
    EXPECT_EQ(Run("report --since=yesterday journals", &out), 2);
    EXPECT_EQ(Run("trace SN-3", &out), 2);
}

// A journal of garbage and a line of 40 MiB: counted, never fatal, never held whole.
TEST_F(ReportTest, GarbageAndAHugeLineAreCountedInBoundedMemory)
{
    ASSERT_EQ(::mkdir("huge", 0755), 0);
    std::string bytes = R"({"time":"2027-01-04T08:00:00.000+08:00","event":"message","text":"a"})"
                        "\n";
    // This line is well-formed JSON, so it is skipped for its length alone: 40 shifted left by 20
    // is 41,943,040 bytes of text.
    bytes += R"({"time":"2027-01-04T08:00:01.000+08:00","event":"message","text":")" +
             std::string(40u << 20, 'x') + "\"}\n";
    // The length is given so that the NUL bytes really enter the string. The array is valid JSON
    // but no object. With the huge line that makes three skipped lines.
    bytes += std::string(1000, '\0') + "\n" + "[1,2]\n";
    // No line feed follows, yet this last message has to be counted, which gives the two messages
    // expected below.
    bytes += R"({"time":"2027-01-04T08:00:02.000+08:00","event":"message","text":"b"})";
    WriteFileBytes("huge/Tarvik.journal", bytes);
    std::string out;
    ASSERT_EQ(Run("report --format=json huge", &out), 0);
    EXPECT_NE(
        out.find(
            R"("cycles":2,"flashes":0,"flashesFailed":0,"notVerified":0,"messages":2,"linesSkipped":3})"),
        std::string::npos)
        << out;
    int status = -1;
    // A second run, as a table, measures memory. The limit of 32 MiB lies below the 40 MiB line,
    // so a reader that keeps the whole line can't pass.
    const long peak =
        PeakKilobytesOf(ShellQuote(ProgramPath("tarvik-label")) + " report huge", status);
    EXPECT_EQ(status, 0);
    EXPECT_LT(peak, 32 * 1024);  // holding the 40 MiB line would take more (ASan's own included)
}

// The page in a real browser: every station's card with its counts, the device table;
// and a screenshot to look at (report-page.png in the build tree).
TEST_F(ReportTest, ThePageInChromium)
{
    ASSERT_EQ(Run("report --format=html -o page.html journals"), 0);
    // The browser profile lies in the temporary folder, so the test neither uses nor changes the
    // user's own. Chromium won't start as root with its sandbox on, hence the extra flag for that
    // case only.
    const std::string browser =
        std::string("chromium --headless --disable-gpu --disable-background-networking "
                    "--disable-component-update --disable-sync --no-first-run "
                    "--user-data-dir=") +
        ShellQuote(Folder() + "/profile") + (::geteuid() == 0 ? " --no-sandbox" : "");
    const std::string page = "file://" + Folder() + "/page.html";
    std::string dom;
    // The dumped DOM is what the browser made of the page after parsing, so broken markup would
    // show here even if the file contained the right texts.
    ASSERT_EQ(RunCommand(browser + " --dump-dom " + ShellQuote(page) + " 2>/dev/null", &dom), 0);
    struct Card {
        std::string station;
        std::string colour;
        std::vector<std::string>
            counts;  // cycles, flashes, flashesFailed, notVerified, messages, linesSkipped
    };
    // 工位01 is red with 1 + 1 bad flashes of 3, Tarvik2 with 1 of 1; ST-03 has none and stays
    // green.
    for (const Card& c : {Card{"工位01", "red", {"5", "3", "1", "1", "1", "0"}},
                          Card{"Tarvik2", "red", {"2", "1", "1", "0", "1", "2"}},
                          Card{"ST-03", "green", {"1", "1", "0", "0", "0", "0"}}}) {
        const std::size_t at = dom.find("data-station=\"" + c.station + "\"");
        ASSERT_NE(at, std::string::npos) << c.station;
        // The search goes back from the attribute to the start of its div and then forward to the
        // first closing tag. This works only while a card has no div inside it; a nested one would
        // cut the card short and the counts after it would be missed.
        const std::size_t open = dom.rfind("<div", at);
        const std::string card = dom.substr(open, dom.find("</div>", at) - open);
        EXPECT_NE(card.find("class=\"card " + c.colour + "\""), std::string::npos) << card;
        const char* names[] = {"cycles",      "flashes",  "flashesFailed",
                               "notVerified", "messages", "linesSkipped"};
        // The names stand in the same order as the counts of a case, as the index pairs them.
        for (std::size_t i = 0; i < c.counts.size(); ++i)
            EXPECT_NE(
                card.find("<dd class=\"" + std::string(names[i]) + "\">" + c.counts[i] + "</dd>"),
                std::string::npos)
                << c.station << " " << names[i];
    }
    // Each device appears as the entire content of a table cell, including the one that came from
    // hex.
    for (const char* serial : {"序列号-2", "SN-3", "SN-4", "SN-5", "OLD-SN-1", "81ff7c"})
        EXPECT_NE(dom.find(std::string("<td>") + serial + "</td>"), std::string::npos) << serial;
    // The picture is written beside the binary folder and not in the temporary one, so it is still
    // there after the test. Only its existence is checked.
    const std::string shot = std::string(TARVIK_BIN_DIR) + "/../report-page.png";
    ASSERT_EQ(RunCommand(browser + " --window-size=1280,1400 --screenshot=" + ShellQuote(shot) +
                         " " + ShellQuote(page) + " >/dev/null 2>&1"),
              0);
    EXPECT_TRUE(FileExists(shot));
}
#endif
