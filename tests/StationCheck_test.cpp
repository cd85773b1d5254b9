// The station check: its decisions case by case, its SHA-256 against FIPS 180-4's
// vectors, and (Linux) the whole command on station folders that each have one fault.
#include "Sha256.h"
#include "StationCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include "TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// count bytes c, for the scripts no station has.
std::string Filler(std::size_t count, char c)
{
    return std::string(count, c);
}

// The expected digests are fixed values, not results of the code under test, so a mistake in
// padding, byte order or the round function shows up as a mismatch.
TEST(Sha256, GivesTheStandardsVectors)
{
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes fit a 64-byte block, but with the 0x80 byte and the 8-byte length they come
    // to 65, so the padding has to run into a second block.
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // At 112 bytes the message fills one block and leaves 48 bytes. Those 48, the 0x80 byte and
    // the length still fit the second block, so this checks chaining from one block to the next.
    EXPECT_EQ(
        Sha256Hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopq"
                  "klmnopqrlmnopqrsmnopqrstnopqrstu"),
        "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    // A million a's, added in pieces that straddle the blocks.
    CSha256 digest;
    // 999 is 15 blocks of 64 plus 39 bytes, so successive Add calls leave a different remainder
    // buffered and nearly every block is put together from two calls.
    const std::string piece(999, 'a');
    // 1001 full pieces make 999,999 bytes, and the last round, i == 1001, adds the single byte
    // that completes the million. Changing the piece size means recomputing both the loop bound
    // and that last length.
    for (int i = 0; i < 1002; ++i)
        digest.Add(piece.data(), i == 1001 ? 1 : piece.size());
    EXPECT_EQ(digest.Hex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // 55, 56 and 64 bytes: the padding's edges.
    EXPECT_EQ(Sha256Hex(std::string(55, 'a')),
              "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
    // 55 bytes plus 0x80 plus the 8-byte length fill one block exactly; one byte more pushes the
    // length into a block of its own.
    EXPECT_EQ(Sha256Hex(std::string(56, 'a')),
              "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
    // A message that fills its block leaves no room for padding at all, so the second block holds
    // nothing but padding and the length.
    EXPECT_EQ(Sha256Hex(std::string(64, 'a')),
              "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

// The place depends on how cmd would read the line around the token, not just on the token's text:
// quotes opened earlier on the line, the command it belongs to, the enclosing block and comments
// all change the answer.
TEST(StationCheck, TokenPlace)
{
    const struct {
        const char* name;
        std::string script;
        TokenPlace place;
        int line;
    } cases[] = {
        {"plain set, its own quotes",
         "@echo off\r\nset FLASH_ARGS=/write SerialNumber=\"Serial Number: TRV1\"\r\n",
         TokenPlace::quoted, 2},
        {"the argument of a tool", "flashtool.exe /write SN=\"Serial Number: 1\" /verify\n",
         TokenPlace::quoted, 1},
        {"after a pair of quotes that closed", "set \"A=1\" & set B=\"x\" C=\"Serial Number: 1\"\n",
         TokenPlace::quoted, 1},
        {"empty serial number", "set T=\"Serial Number: \"\n", TokenPlace::quoted, 1},
        {"in a plain block", "(\n  set T=\"Serial Number: 1\"\n)\n", TokenPlace::quoted, 2},
        {"after an if that ended", "if exist x (echo y)\nset T=\"Serial Number: 1\"\n",
         TokenPlace::quoted, 2},
        {"inside set \"...\" (the old demo)",
         "set \"FLASH_ARGS=/write SerialNumber=\"Serial Number: TRV1\"\"\n",
         TokenPlace::insideQuotes, 1},
        {"inside another tool's quotes", "tool \"/sn=\"Serial Number: 1\"\"\n",
         TokenPlace::insideQuotes, 1},
        {"missing", "set SN=1\n", TokenPlace::missing, 0},
        {"twice", "set A=\"Serial Number: 1\"\nset B=\"Serial Number: 1\"\n", TokenPlace::several,
         1},
        {"no closing quote on its line", "set A=\"Serial Number: 1\nrem \"\n", TokenPlace::unclosed,
         1},
        {"in an if", "if exist x set T=\"Serial Number: 1\"\n", TokenPlace::inForOrIf, 1},
        {"in an IF's block", "IF exist x (\n  set T=\"Serial Number: 1\"\n)\n",
         TokenPlace::inForOrIf, 2},
        {"in an else", "if exist x (echo a) else (\n set T=\"Serial Number: 1\"\n)\n",
         TokenPlace::inForOrIf, 2},
        {"in a for", "for %%a in (1) do set T=\"Serial Number: 1\"\n", TokenPlace::inForOrIf, 1},
        {"in a for's block", "for /l %%i in (1,1,2) do (\n  tool SN=\"Serial Number: 1\"\n)\n",
         TokenPlace::inForOrIf, 2},
        {"after & on an if's line", "if exist x echo a & set T=\"Serial Number: 1\"\n",
         TokenPlace::inForOrIf, 1},
        {"continued from an if's line", "if exist x ^\n set T=\"Serial Number: 1\"\n",
         TokenPlace::inForOrIf, 2},
        {"in rem", "rem set T=\"Serial Number: 1\"\n", TokenPlace::inComment, 1},
        {"in ::", "  :: T=\"Serial Number: 1\"\n", TokenPlace::inComment, 1},
        {"@rem", "@REM T=\"Serial Number: 1\"\n", TokenPlace::inComment, 1},
    };
    // Each row is checked with EXPECT and its name, so one wrong verdict does not hide those in
    // later rows.
    for (const auto& c : cases) {
        const TokenVerdict verdict = CheckTokenPlace(c.script);
        EXPECT_EQ(verdict.place, c.place) << c.name;
        EXPECT_EQ(verdict.line, c.line) << c.name;
    }
    // lines holds every token's line where line holds just the first. CR LF counts as one line
    // end: the third line is 3, not 5.
    EXPECT_EQ(CheckTokenPlace("a=\"Serial Number: 1\"\r\nb\r\nc=\"Serial Number: 2\"\r\n").lines,
              (std::vector<int>{1, 3}));
}

// Scripts no station has, which the check reads in time linear in their size (the
// time itself: bench/check-scan.sh): long words, long lines, many words, a token past
// the first 16 MiB.
TEST(StationCheck, HostileScriptsGiveTheirFindings)
{
    const std::string token = "set T=\"Serial Number: 1\"\n";
    // Each round adds two bytes and one word, so this is 200,000 bytes on one line; it loads the
    // splitting into words rather than the length of any single word.
    std::string words;
    for (int i = 0; i < 100000; ++i)
        words += " w";
    // Each of these is a redirection into a file named a, which must not count as writing Info.txt
    // however many there are.
    std::string redirections;
    for (int i = 0; i < 100000; ++i)
        redirections += " >a";
    // Here the whole list of lines is compared, not just the first, because the last row has to
    // prove that reading goes on past the first token and past 16 MiB.
    const struct {
        const char* name;
        std::string script;
        TokenPlace place;
        std::vector<int> lines;
    } tokens[] = {
        {"a 200 KB word before the token",
         std::string(200000, 'a') + " & " + token,
         TokenPlace::quoted,
         {1}},
        {"a 400 KB word on the line above",
         "echo " + std::string(400000, 'a') + "\n" + token,
         TokenPlace::quoted,
         {2}},
        {"100,000 words on the line above", "echo" + words + "\n" + token, TokenPlace::quoted, {2}},
        {"100,000 words of an if before it",
         "if a==a" + words + " & " + token,
         TokenPlace::inForOrIf,
         {1}},
        {"a 50 MB line ending in the token",
         Filler(50000000, 'x') + " & " + token,
         TokenPlace::quoted,
         {1}},
        {"200 KB of ( before it", std::string(200000, '(') + token, TokenPlace::quoted, {1}},
        {"200 KB of : before it", std::string(200000, ':') + "\n" + token, TokenPlace::quoted, {2}},
        {"200 KB of ^x before it",
         [] {
             // Every x is escaped by a caret, so 200,000 bytes of escapes stand on the line above
             // the token. They must change neither the verdict nor the line count.
             std::string escaped;
             for (int i = 0; i < 100000; ++i)
                 escaped += "^x";
             return escaped;
         }() +
             "\n" + token,
         TokenPlace::quoted,
         {2}},
        {"a second token past 16 MiB",
         token + Filler(std::size_t(17) << 20, ' ') + "\n" + token,
         TokenPlace::several,
         {1, 3}},
    };
    for (const auto& c : tokens) {
        const TokenVerdict verdict = CheckTokenPlace(c.script);
        EXPECT_EQ(verdict.place, c.place) << c.name;
        EXPECT_EQ(verdict.lines, c.lines) << c.name;
    }
    const struct {
        const char* name;
        std::string script;
        InfoWriting how;
        int line;
    } writings[] = {
        {"100,000 redirections, then into Info.txt", "tool" + redirections + " >Info.txt\n",
         InfoWriting::redirected, 1},
        {"a 50 MB word, then into Info.txt", "echo " + Filler(50000000, 'x') + " >Info.txt\n",
         InfoWriting::redirected, 1},
        {"an escaped quote, then 100,000 redirections", "tool >^\"" + redirections + "\n",
         InfoWriting::unseen, 0},
        {"100,000 words, then the rename", "echo" + words + "\nmove Info.new Info.txt\n",
         InfoWriting::renamed, 2},
    };
    for (const auto& c : writings) {
        const InfoWritingVerdict verdict = CheckInfoWriting(c.script);
        EXPECT_EQ(verdict.how, c.how) << c.name;
        EXPECT_EQ(verdict.line, c.line) << c.name;
    }
}

// Three outcomes are told apart: Info.txt replaced by a move or ren, Info.txt as the target of a
// redirection, and neither being visible in the script. A rename lets a reader meet only a
// finished file, while a redirection can show it half written.
TEST(StationCheck, HowReadSnWritesInfoTxt)
{
    const struct {
        const char* name;
        const char* script;
        InfoWriting how;
        int line;
    } cases[] = {
        {"the guide's skeleton",
         "setlocal EnableDelayedExpansion\r\n>Info.new  echo UUID=!UUID!\r\n>>Info.new echo "
         "S=1\r\nmove /y Info.new Info.txt >nul\r\nexit /b 0\r\n",
         InfoWriting::renamed, 4},
        {"ren", "tool >Info.tmp\nren Info.tmp Info.txt\n", InfoWriting::renamed, 2},
        {"quoted names, other case", "move /Y \"info.tmp\" \".\\INFO.TXT\"\n", InfoWriting::renamed,
         1},
        {"in an if", "if not errorlevel 1 move /y Info.new Info.txt > nul\n", InfoWriting::renamed,
         1},
        {"> Info.txt", "echo UUID=1 > Info.txt\n", InfoWriting::redirected, 1},
        {"> Info.txt, CR LF", "@echo off\r\necho x > Info.txt\r\n", InfoWriting::redirected, 2},
        {">Info.txt at the script's end", "echo x >Info.txt", InfoWriting::redirected, 1},
        {">> Info.txt", "move /y a Info.txt\necho S=1 >> Info.txt\n", InfoWriting::redirected, 2},
        {">Info.txt in front (the old demo)", "@echo off\n>Info.txt  echo UUID=1\n",
         InfoWriting::redirected, 2},
        {"1>\"Info.txt\"", "tool.exe 1>\"Info.txt\"\n", InfoWriting::redirected, 1},
        {"(...)>Info.txt", "(echo a& echo b)>Info.txt\n", InfoWriting::redirected, 1},
        {"no rename, no redirection", "ReadDevice.exe --out Info.txt\n", InfoWriting::unseen, 0},
        {"> inside quotes is text", "echo \"a>Info.txt\"\n", InfoWriting::unseen, 0},
        {"^> is text", "echo a^>Info.txt\n", InfoWriting::unseen, 0},
        {"in a comment", "rem echo a >Info.txt\n", InfoWriting::unseen, 0},
        {"another file", "echo a >Info.txt.bak\n", InfoWriting::unseen, 0},
        {"moved onto itself", "move Info.txt Info.txt\r\n", InfoWriting::unseen, 0},
        {"renamed onto itself", "ren .\\info.txt \"INFO.TXT\"\n", InfoWriting::unseen, 0},
        {"2>&1 is a handle", "tool >Info.new 2>&1\nmove Info.new Info.txt\n", InfoWriting::renamed,
         2},
    };
    for (const auto& c : cases) {
        const InfoWritingVerdict verdict = CheckInfoWriting(c.script);
        EXPECT_EQ(verdict.how, c.how) << c.name;
        EXPECT_EQ(verdict.line, c.line) << c.name;
    }
}

// cmd replaces %NAME% before it parses the line, so characters in the value can become part of the
// command, while !NAME! is replaced after parsing. Only variables that got their value from the
// token are followed, and only where an if compares them.
TEST(StationCheck, SerialComparedThroughPercentIsFound)
{
    const std::string token = "set SERIAL_TOKEN=\"Serial Number: TRV1\"\n";
    const std::string fromToken = token + "set \"SERIAL=%SERIAL_TOKEN:*Serial Number: =%\"\n";
    // lines and expansions run in parallel, one entry for each comparison found. The expansion
    // keeps the script's own spelling, with its case and any :~0,3 part, because the finding
    // quotes it back to the user.
    const struct {
        const char* name;
        std::string script;
        std::vector<int> lines;
        std::vector<std::string> expansions;
    } cases[] = {
        {"the guide's unsafe form", fromToken + "if %SERIAL%==X echo y\n", {3}, {"%SERIAL%"}},
        {"the token's variable itself",
         token + "if %serial_token% equ X echo y\n",
         {2},
         {"%serial_token%"}},
        {"quoted, still expanded first",
         fromToken + "if /I not \"%SERIAL%\"==\"X\" echo y\n",
         {3},
         {"%SERIAL%"}},
        {"a substring, spaced ==",
         fromToken + "if %SERIAL:~0,3% == TRV echo y\n",
         {3},
         {"%SERIAL:~0,3%"}},
        {"on the right, in an else",
         fromToken + "if a==b (echo) else if X==%SERIAL% echo y\n",
         {3},
         {"%SERIAL%"}},
        {"through a second variable",
         fromToken + "setlocal EnableDelayedExpansion\nset \"SN=!SERIAL!\"\nif %SN%==X echo\n",
         {5},
         {"%SN%"}},
        {"the safe form",
         fromToken + "setlocal EnableDelayedExpansion\nif \"!SERIAL!\"==\"X\" echo\n",
         {},
         {}},
        {"another variable", fromToken + "if %MODEL%==X echo y\n", {}, {}},
        {"used, not compared", fromToken + "if exist %SERIAL%.txt echo y\n", {}, {}},
        {"in a comment", fromToken + "rem if %SERIAL%==X echo y\n", {}, {}},
        {"no token, no serial variable", "set SERIAL=1\nif %SERIAL%==X echo y\n", {}, {}},
    };
    // Both lists are collected before comparing, so a comparison too many or too few shows up as a
    // difference in length and not only a wrong entry.
    for (const auto& c : cases) {
        std::vector<int> lines;
        std::vector<std::string> expansions;
        for (const SerialComparison& found : SerialComparisons(c.script)) {
            lines.push_back(found.line);
            expansions.push_back(found.expansion);
        }
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(expansions, c.expansions) << c.name;
    }
    // name is the variable without its modifier, unlike expansion. The call to at(0) throws when
    // nothing was found, which fails the test instead of reading past an empty vector.
    EXPECT_EQ(SerialComparisons(fromToken + "if %SERIAL:~1%==X echo\n").at(0).name, "SERIAL");
}

// Two questions decide the answer: whether the mode lets group or others write, and whether the
// owner is either root or the user running the check.
TEST(StationCheck, PosixWritersAreTheOwnerAlone)
{
    // mode is a whole st_mode in octal, file type included, so 0100644 is a regular file and
    // 0040755 a directory; the type bits must not affect the answer. A foreign owner is reported
    // even when the check runs as root and the file is read only.
    const struct {
        unsigned mode;
        unsigned owner;
        unsigned running;
        PosixWriters writers;
    } cases[] = {
        {0100644, 1000, 1000, PosixWriters::ownerAlone},
        {0040755, 0, 1000, PosixWriters::ownerAlone},  // root's folder
        {0100600, 0, 0, PosixWriters::ownerAlone},
        {0100664, 1000, 1000, PosixWriters::groupOrOthers},
        {0100646, 1000, 1000, PosixWriters::groupOrOthers},
        {0041777, 0, 0, PosixWriters::groupOrOthers},  // /tmp-like, sticky or not
        {0100644, 1001, 1000, PosixWriters::foreignOwner},
        {0100444, 1001, 0, PosixWriters::foreignOwner},  // read only: its owner may chmod
    };
    // The manipulators print the mode in octal, as it is written in the table, then switch back to
    // decimal for the two user ids.
    for (const auto& c : cases)
        EXPECT_EQ(CheckPosixWriters(c.mode, c.owner, c.running), c.writers)
            << std::oct << c.mode << " " << std::dec << c.owner << " " << c.running;
}

// Reading a file takes the read bit on the file and the search bit on its folder for the same
// class of user, so neither mode decides alone.
TEST(StationCheck, PosixReadersReachTheFileThroughTheFolder)
{
    // Worked example: file 0640 in folder 0705. The group has read on the file but no search on
    // the folder; others may search the folder but not read the file. No class has both, so the
    // answer is false. With 0604 in 0701 others have both, and it is true.
    const struct {
        unsigned file;
        unsigned folder;
        bool othersMayRead;
    } cases[] = {
        {0100600, 0040755, false}, {0100644, 0040755, true}, {0100640, 0040750, true},
        {0100640, 0040705, false},  // its group may not search the folder
        {0100604, 0040750, false},  // nor may others
        {0100604, 0040701, true},   // searching is enough: the name is known
        {0100644, 0040700, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OthersMayRead(c.file, c.folder), c.othersMayRead)
            << std::oct << c.file << " " << c.folder;
}

// Writers outside the three named accounts are returned as SIDs, which are the same whatever the
// language of Windows, unlike account names.
TEST(StationCheck, WindowsWritersAreAdministratorsSystemAndTrustedInstaller)
{
    // These are well-known SIDs, the same on every machine; only someone, further down, is made up
    // in the form of an ordinary account's SID.
    const std::string admins = "S-1-5-32-544";
    const std::string system = "S-1-5-18";
    const std::string installer = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
    const std::string users = "S-1-5-32-545";
    const std::string authenticated = "S-1-5-11";
    const std::string someone = "S-1-5-21-1-2-3-1001";
    // kFull contains both the WRITE_DAC and the DELETE bit that rows below test alone;
    // kReadExecute contains neither, and must not make its holder a writer.
    constexpr std::uint32_t kFull = 0x1F01FF;
    constexpr std::uint32_t kReadExecute = 0x1200A9;
    // An entry is the SID, its access mask, whether it allows or denies, and whether it applies to
    // children only. The owner is judged apart from the entries, since a Windows owner can
    // normally rewrite the access list without being granted anything in it. A missing DACL grants
    // everyone full access, so the answer is Everyone's SID, not an empty list.
    const struct {
        const char* name;
        std::vector<AccessEntry> entries;
        std::string owner;
        bool nullDacl;
        std::vector<std::string> writers;
    } cases[] = {
        {"the guide's icacls",
         {{admins, kFull, true, false},
          {system, kFull, true, false},
          {users, kReadExecute, true, false}},
         admins,
         false,
         {}},
        {"TrustedInstaller's own",
         {{installer, kFull, true, false}, {users, kReadExecute, true, false}},
         installer,
         false,
         {}},
        {"C:\\'s authenticated users may append",
         {{admins, kFull, true, false}, {authenticated, 0x4, true, false}},
         admins,
         false,
         {authenticated}},
        {"users may modify", {{users, 0x1301BF, true, false}}, admins, false, {users}},
        {"GENERIC_WRITE", {{users, 0x40000000, true, false}}, admins, false, {users}},
        {"WRITE_DAC alone", {{someone, 0x40000, true, false}}, admins, false, {someone}},
        {"DELETE alone", {{someone, 0x10000, true, false}}, admins, false, {someone}},
        {"a user who owns it", {{admins, kFull, true, false}}, someone, false, {someone}},
        {"for the children only", {{users, kFull, true, true}}, admins, false, {}},
        {"a denial grants nothing", {{users, kFull, false, false}}, admins, false, {}},
        {"no DACL: everyone", {}, admins, true, {"S-1-1-0"}},
        {"each once, in order",
         {{users, kFull, true, false}, {someone, 0x2, true, false}, {users, 0x2, true, false}},
         "",
         false,
         {users, someone}},
    };
    // Vectors are compared in order: a SID appears where its first writing entry stood. In the
    // last row users is granted twice with someone between, and the result is users, someone.
    for (const auto& c : cases)
        EXPECT_EQ(UntrustedWriters(c.entries, c.owner, c.nullDacl), c.writers) << c.name;
}

// An account is listed as a reader only if it is not already a writer, so one account does not
// give two findings.
TEST(StationCheck, WindowsReadersAreNamedBesideTheWriters)
{
    const std::string admins = "S-1-5-32-544";
    const std::string users = "S-1-5-32-545";
    const std::string someone = "S-1-5-21-1-2-3-1001";
    // Worked example: 0x1301BF contains every bit of 0x1200A9, so such an account may read as
    // well, yet the list stays empty because it is reported as a writer. A missing DACL gives no
    // readers for the same reason: everyone already counts as a writer.
    const struct {
        const char* name;
        std::vector<AccessEntry> entries;
        bool nullDacl;
        std::vector<std::string> readers;
    } cases[] = {
        {"the guide's icacls", {{admins, 0x1F01FF, true, false}}, false, {}},
        {"users may read and execute", {{users, 0x1200A9, true, false}}, false, {users}},
        {"execute alone counts", {{someone, 0x20, true, false}}, false, {someone}},
        {"GENERIC_READ", {{users, 0x80000000u, true, false}}, false, {users}},
        {"attributes alone do not", {{users, 0x80 | 0x100000, true, false}}, false, {}},
        {"a writer is named as one", {{users, 0x1301BF, true, false}}, false, {}},
        {"for the children only", {{users, 0x1200A9, true, true}}, false, {}},
        {"a denial", {{users, 0x1200A9, false, false}}, false, {}},
        {"no DACL: everyone writes", {}, true, {}},
    };
    // The owner is administrators in every row, so only the entries and the missing DACL can add a
    // reader.
    for (const auto& c : cases)
        EXPECT_EQ(UntrustedReaders(c.entries, admins, c.nullDacl), c.readers) << c.name;
    // The name is compared without regard to case. The file system matters because the access
    // checks above mean something only where files carry access lists.
    for (const char* name : {"NTFS", "ReFS", "ntfs"})
        EXPECT_TRUE(IsStationFileSystem(name)) << name;
    // FAT and exFAT keep no access lists, so there would be nothing to judge there.
    for (const char* name : {"FAT32", "exFAT", "FAT", "UDF", ""})
        EXPECT_FALSE(IsStationFileSystem(name)) << name;
}

// The check sees only the end of the journal, so its first line may start in the middle, and its
// last may be half written if the station is writing at that moment. Lines that cannot be read are
// passed over, not treated as an error.
TEST(StationCheck, JournalsLastCycleIsReadTolerantly)
{
    // A whole line with the event that sets shownTime, one second after the start in the cycle
    // below, so that the three times in that case stay distinct.
    const std::string shown =
        "{\"time\":\"2027-01-02T10:00:01+08:00\",\"event\":\"symbol shown\",\"payload\":\"U/1\"}\n";
    // any is false when no line could be read. lastTime and lastEvent come from the last readable
    // line, shownTime from the last one that shows a symbol: in the full cycle those are 10:00:05
    // and 10:00:01. Key order, spaces round the colon, CR LF and the spelling symbol_shown are all
    // accepted, and escapes in values are decoded.
    const struct {
        const char* name;
        std::string tail;
        bool any;
        std::string lastTime;
        std::string lastEvent;
        std::string shownTime;
    } cases[] = {
        {"empty", "", false, "", "", ""},
        {"a cycle",
         "{\"time\":\"2027-01-02T10:00:00+08:00\",\"event\":\"read script started\"}\n" + shown +
             "{\"time\":\"2027-01-02T10:00:05+08:00\", \"event\" : \"serial number patched\"}\n",
         true, "2027-01-02T10:00:05+08:00", "serial number patched", "2027-01-02T10:00:01+08:00"},
        {"the last line cut short", shown + R"({"time":"2027-01-02T10:00:09+08:00","ev)", true,
         "2027-01-02T10:00:01+08:00", "symbol shown", "2027-01-02T10:00:01+08:00"},
        {"a first line cut by the tail's start",
         R"(42"})"
         "\n" +
             shown,
         true, "2027-01-02T10:00:01+08:00", "symbol shown", "2027-01-02T10:00:01+08:00"},
        {"CR LF, another spelling", "{\"event\":\"symbol_shown\",\"time\":\"t1\"}\r\n", true, "t1",
         "symbol_shown", "t1"},
        {"no symbol", "{\"time\":\"t2\",\"event\":\"start\"}\n", true, "t2", "start", ""},
        {"not JSON", "hello\nworld\n", false, "", "", ""},
        {"an escaped quote", "{\"time\":\"a\\\"b\",\"event\":\"x\"}\n", true, "a\"b", "x", ""},
    };
    for (const auto& c : cases) {
        const JournalCycle cycle = LastJournalCycle(c.tail);
        EXPECT_EQ(cycle.any, c.any) << c.name;
        EXPECT_EQ(cycle.lastTime, c.lastTime) << c.name;
        EXPECT_EQ(cycle.lastEvent, c.lastEvent) << c.name;
        EXPECT_EQ(cycle.shownTime, c.shownTime) << c.name;
    }
}

// The question is whether text without a byte-order mark would be misread in a code page. That
// takes at least one byte past ASCII, and every such byte must belong to a well-formed UTF-8
// sequence.
TEST(StationCheck, Utf8PastAscii)
{
    EXPECT_FALSE(LooksLikeUtf8PastAscii("UUID=1\r\n"));                    // ASCII alone
    EXPECT_TRUE(LooksLikeUtf8PastAscii("Name=\xE4\xB8\xAD\xE6\x96\x87"));  // 中文 in UTF-8
    // D6 announces a two-byte sequence, but D0 lies outside the continuation range 80 to BF, so
    // the bytes cannot be UTF-8.
    EXPECT_FALSE(LooksLikeUtf8PastAscii("Name=\xD6\xD0\xCE\xC4"));         // 中文 in GBK
    // E4 announces three bytes and only two are there.
    EXPECT_FALSE(LooksLikeUtf8PastAscii("\xE4\xB8"));                      // cut short
    // This would be U+0000 written in two bytes; UTF-8 allows only the shortest form.
    EXPECT_FALSE(LooksLikeUtf8PastAscii("\xC0\x80"));                      // overlong
    // These bytes would decode to U+D800, and UTF-8 does not encode surrogates.
    EXPECT_FALSE(LooksLikeUtf8PastAscii("\xED\xA0\x80"));                  // a surrogate
}

// The smallest Windows program image with a version resource of fileVersion (four
// numbers): a PE32+ header, one section .rsrc holding the resource tree for
// RT_VERSION / 1 / 0x409 and its VS_VERSIONINFO. withVersion false: an empty tree.
std::string MinimalPe(const unsigned (&fileVersion)[4], bool withVersion = true)
{
    // 0x200 bytes of headers and 0x100 of section data. Every field not set below stays zero, so
    // only what is needed to reach the version is written out.
    std::string image(0x300, '\0');
    // PE fields are little-endian; writing byte by byte gives the same image whatever the byte
    // order of the machine running the test.
    auto put16 = [&](std::size_t at, unsigned v) {
        image[at] = static_cast<char>(v & 0xFF);
        image[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    image[0] = 'M';
    image[1] = 'Z';
    // The field at 0x3C holds the offset of the PE signature, here 0x40. The file header follows
    // at 0x44 and the optional header 20 bytes later, at 0x58.
    put32(0x3C, 0x40);
    image.replace(0x40, 4, std::string("PE\0\0", 4));
    put16(0x44, 0x8664);       // x86-64
    put16(0x46, 1);            // one section
    // This size also places the section table: 0x58 + 240 = 0x148, where the section header is
    // written below. Change one and the other must move.
    put16(0x54, 240);          // the optional header's size
    put16(0x58, 0x20B);        // PE32+
    put32(0x58 + 108, 16);     // data directories
    // In PE32+ the data directories start 112 bytes into the optional header, at 0xC8. Each takes
    // 8 bytes and resources are number 2, hence the 16.
    put32(0xC8 + 16, 0x1000);  // the resource directory's address and size
    put32(0xC8 + 20, 0x100);
    // The section header, with its virtual size at 8, address at 12, raw size at 16 and file
    // offset at 20. It maps address 0x1000 to file offset 0x200, so a resource address such as
    // 0x1058 is found at 0x258.
    image.replace(0x148, 5, ".rsrc");
    put32(0x148 + 8, 0x100);
    put32(0x148 + 12, 0x1000);
    put32(0x148 + 16, 0x100);
    put32(0x148 + 20, 0x200);
    // Offsets inside the resource tree count from here, the start of the section, not from the
    // start of the file.
    const std::size_t r = 0x200;
    // A directory is 16 bytes with its count of numbered entries at 14, and the entries follow.
    // With the count at 0 the rest of the tree is still in the image but nothing leads to it,
    // which is the case without a version.
    put16(r + 14, withVersion ? 1 : 0);
    put32(r + 16, 16);  // RT_VERSION
    // The high bit marks the offset as leading to another directory, here at 0x18. The type, name
    // and language levels each take 16 bytes of header and 8 of entry, which gives 0x18 and 0x30
    // for the next two.
    put32(r + 20, 0x80000000u | 0x18);
    put16(r + 0x18 + 14, 1);
    put32(r + 0x28, 1);
    put32(r + 0x2C, 0x80000000u | 0x30);
    put16(r + 0x30 + 14, 1);
    put32(r + 0x40, 0x409);
    // Without the high bit the offset leads to a data entry, which ends the walk.
    put32(r + 0x44, 0x48);           // the data entry
    // The data entry holds an address, not an offset in the tree, so the section's 0x1000 is
    // added. A reader has to map it back through the section header.
    put32(r + 0x48, 0x1000 + 0x58);  // its data's address
    put32(r + 0x4C, 92);
    const std::size_t v = r + 0x58;
    // The block's length is 92: 6 bytes of header, 32 for the 16 UTF-16 units of the key with its
    // terminator, 2 of padding to a multiple of four, and the 52 bytes of fixed version data set
    // in the next field.
    put16(v, 92);
    put16(v + 2, 52);
    const char key[] = "VS_VERSION_INFO";
    // The key is UTF-16, so each ASCII letter takes the low byte of a pair; the high bytes and the
    // terminator are already zero.
    for (std::size_t i = 0; key[i]; ++i)
        image[v + 6 + 2 * i] = key[i];
    put32(v + 40, 0xFEEF04BDu);
    put32(v + 44, 0x10000);
    // Two 16-bit numbers share each word, the first in the high half: 65535 and 2 give 0xFFFF0002.
    // Each number must stay within 65535 or it would spill into its neighbour.
    put32(v + 48, (fileVersion[0] << 16) | fileVersion[1]);
    put32(v + 52, (fileVersion[2] << 16) | fileVersion[3]);
    return image;
}

// The two version words end at 0x200 + 0x58 + 56 = 0x290. The loop below cuts the image at every
// size short of that and expects no version, so a partly present number must not be reported
// either.
TEST(StationCheck, PeFileVersionReadsTheVersionResource)
{
    const std::string image = MinimalPe({1, 0, 0, 1});
    EXPECT_EQ(PeFileVersion(image), "1.0.0.1");
    // 65535 and 30000 need their top bits, so a reader that treated the halves as signed or
    // swapped them would give another text.
    EXPECT_EQ(PeFileVersion(MinimalPe({65535, 2, 30000, 4})), "65535.2.30000.4");
    // A well-formed program that merely has no version gives the same empty answer as a file that
    // is no program.
    EXPECT_EQ(PeFileVersion(MinimalPe({1, 0, 0, 1}, false)), "");
    EXPECT_EQ(PeFileVersion("MZ not really a program"), "");
    EXPECT_EQ(PeFileVersion(""), "");
    // Cut anywhere before the version's end: nothing read past the end, no version.
    for (std::size_t size = 0; size < 0x200 + 0x58 + 56; ++size)
        EXPECT_EQ(PeFileVersion(image.substr(0, size)), "") << size;
    // Offsets that lead outside the image.
    std::string wild = image;
    // With the 0x40 of the original overwritten, the header offset becomes 0x7F00007F, far beyond
    // the 0x300 bytes of the image; the reader has to compare it with the size before using it.
    wild[0x3C] = '\x7F';
    wild[0x3F] = '\x7F';
    EXPECT_EQ(PeFileVersion(wild), "");
}

#ifndef _WIN32
// The command on station folders, each with one fault, and a good one.
class StationCheckFolder : public InTempFolder {
protected:
    // A good station, in the shapes the guides give: the token on a set line of its own
    // quotes, ReadSN.cmd writing Info.new and moving it to Info.txt.
    static void LayOutGoodStation()
    {
        WriteFileBytes("ReadSN.cmd",
                       "@echo off\r\nset \"DEVICE=SN:TRV2024A00001\"\r\n"
                       "if exist Device.txt set /p \"DEVICE=\"<Device.txt\r\n"
                       "set \"SERIAL=%DEVICE:~3%\"\r\nsetlocal EnableDelayedExpansion\r\n"
                       ">Info.new  echo UUID=4C4C4544\r\n>>Info.new echo SerialNumber=!SERIAL!\r\n"
                       "move /y Info.new Info.txt >nul\r\n");
        WriteFileBytes(
            "FlashSerialNumber.cmd",
            "@echo off\r\nrem The token: the marker, a space, the serial number, a quote.\r\n"
            "set FLASH_ARGS=/write SerialNumber=\"Serial Number: TRV2024A00001\"\r\n"
            "set \"SERIAL=%FLASH_ARGS:*Serial Number: =%\"\r\n"
            "setlocal EnableDelayedExpansion\r\n>Device.txt echo SN:!SERIAL!\r\n");
        // The version must equal tarvik-label's own, since a difference between the two programs
        // is a warning and the good station would no longer be free of findings.
        WriteFileBytes("Tarvik.exe", MinimalPe({1, 0, 0, 1}));
        WriteFileBytes("Info.txt", "UUID=4C4C4544\r\nSerialNumber=TRV2024A00001\r\n");
        // Two events with different times, so the finding has to keep the last line apart from the
        // last symbol shown.
        WriteFileBytes("Tarvik.journal",
                       "{\"time\":\"2027-01-02T10:00:00+08:00\",\"event\":\"symbol shown\"}\n"
                       "{\"time\":\"2027-01-02T10:00:03+08:00\",\"event\":\"serial number "
                       "patched\"}\n");
        // Files for the station's user alone, as the guide says: a reader can hold them.
        for (const char* name :
             {"ReadSN.cmd", "FlashSerialNumber.cmd", "Tarvik.exe", "Info.txt", "Tarvik.journal"})
            ::chmod(name, 0600);
        ::chmod(".", 0755);
    }
    // Returns the exit status and puts everything printed in out. LC_ALL=C fixes the language the
    // tests compare with, and 2>&1 brings in the usage messages that go with status 2. extra is
    // passed unquoted, so it may hold several options, but a value with spaces must be quoted by
    // the caller.
    int Check(std::string& out, const std::string& extra = "")
    {
        return RunCommand("LC_ALL=C " + ShellQuote(ProgramPath("tarvik-label")) + " check -C " +
                              ShellQuote(Folder()) + " " + extra + " 2>&1",
                          &out);
    }
    // The old bytes stay in front, so line numbers in the original part do not move and the added
    // text starts right after its last line end.
    static void AppendFileBytes(const std::string& name, const std::string& bytes)
    {
        WriteFileBytes(name, ReadFileBytes(name) + bytes);
    }
    static bool Has(const std::string& out, const std::string& part)
    {
        return out.find(part) != std::string::npos;
    }
};

TEST_F(StationCheckFolder, AGoodStationPasses)
{
    LayOutGoodStation();
    std::string out;
    ASSERT_EQ(Check(out), 0) << out;
    // The digest comes from the system's sha256sum, which does not share code with the program
    // under test. Its output starts with the 64 hexadecimal digits, and the file name follows.
    std::string sum;
    ASSERT_EQ(RunCommand("sha256sum " + ShellQuote(Folder() + "/Tarvik.exe"), &sum), 0);
    // Each part is looked for on its own, so the order of the findings is left open. The failure
    // message carries the whole output.
    for (const std::string& part :
         {std::string("[ok] ReadSN.cmd is present"),
          std::string("[ok] FlashSerialNumber.cmd is present"),
          std::string("[ok] FlashSerialNumber.cmd line 3: the serial-number token, once"),
          std::string("[ok] ReadSN.cmd line 8: Info.txt is written under another name and renamed"),
          std::string(
              "[ok] Info.txt is readable (no byte-order mark, code page 1252): a payload of "),
          std::string("[ok] only root may write the station folder and its 5 files"),
          "[ok] Tarvik.exe (in the station folder): version 1.0.0.1, SHA-256 " + sum.substr(0, 64) +
              "; tarvik-label 1.0.0.1",
          std::string("[ok] Tarvik.journal: last line 2027-01-02T10:00:03+08:00 (serial number "
                      "patched), last symbol shown 2027-01-02T10:00:00+08:00")})
        EXPECT_TRUE(Has(out, part)) << part << "\n" << out;
    // Eight parts were looked for and eight lines are allowed, so an extra warning fails here even
    // with exit status 0.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 8) << out;

    // In Chinese where the locale is Chinese: "[通过] ReadSN.cmd 存在" in UTF-8.
    std::string chinese;
    ASSERT_EQ(RunCommand("LC_ALL=zh_CN.UTF-8 " + ShellQuote(ProgramPath("tarvik-label")) +
                             " check -C " + ShellQuote(Folder()),
                         &chinese),
              0);
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the text. The bytes are spelled out so that the source file's encoding does not matter.
    EXPECT_EQ(chinese.rfind("[\xE9\x80\x9A\xE8\xBF\x87] ReadSN.cmd \xE5\xAD\x98\xE5\x9C\xA8\n", 0),
              0u)
        << chinese;

    // Info.txt held as the station holds its files (an exclusive flock): the check reads
    // it all the same, and so takes no lock the station's own open would meet.
    std::string held;
    // flock holds the exclusive lock for as long as the command it starts is running, so the whole
    // check runs under it. No -C is given here: the check then works on the current folder, which
    // cd has set.
    ASSERT_EQ(RunCommand("cd " + ShellQuote(Folder()) + " && flock -x Info.txt env LC_ALL=C " +
                             ShellQuote(ProgramPath("tarvik-label")) + " check",
                         &held),
              0)
        << held;
    EXPECT_TRUE(Has(held, "[ok] Info.txt is readable")) << held;

    // The same eight findings, one JSON object to a line, with the digest and the times as fields
    // of their own so that a program need not take the message apart.
    std::string json;
    ASSERT_EQ(Check(json, "--json"), 0) << json;
    EXPECT_TRUE(Has(json,
                    "{\"status\":\"ok\",\"check\":\"tarvik-exe\",\"message\":\"Tarvik.exe (in the "
                    "station folder)"))
        << json;
    EXPECT_TRUE(Has(json, "\"sha256\":\"" + sum.substr(0, 64) + "\""));
    // The closing brace and line end in the expected text pin folder as the last key of the
    // object.
    EXPECT_TRUE(Has(json, "\"symbol_shown_time\":\"2027-01-02T10:00:00+08:00\",\"folder\":\"" +
                              Folder() + "\"}\n"))
        << json;
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 8) << json;
}

// Three exit statuses are kept apart: 0 for a release that matches, 1 for a finding that failed,
// and 2 for an option that cannot be used at all.
TEST_F(StationCheckFolder, TarvikIsTheReleaseExpected)
{
    LayOutGoodStation();
    std::string sum;
    ASSERT_EQ(RunCommand("sha256sum " + ShellQuote(Folder() + "/Tarvik.exe"), &sum), 0);
    // Cuts off the file name that sha256sum prints after the digest.
    sum.resize(64);
    // A digest may be given in capitals; it is compared without regard to case, and the message
    // prints it in lower case, which is why the expected text uses sum.
    std::string upper = sum;
    // toupper is undefined for negative values, and char may be signed, hence the cast to unsigned
    // char first.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The last two rows test length and alphabet separately: 63 digits, then 64 characters of
    // which the last is no hexadecimal digit.
    const struct {
        std::string options;
        int status;
        std::string says;
    } cases[] = {
        {"--expect-version=1.0.0.1", 0, "[ok] Tarvik.exe is version 1.0.0.1, as expected\n"},
        {"--expect-sha256=" + upper, 0, "[ok] Tarvik.exe's SHA-256 is " + sum + ", as expected\n"},
        {"--expect-version=1.0.0.2", 1,
         "[FAILED] Tarvik.exe is version 1.0.0.1, not 1.0.0.2 as expected (--expect-version)\n"},
        {"--expect-sha256=" + std::string(64, '0'), 1,
         "[FAILED] Tarvik.exe's SHA-256 is " + sum + ", not " + std::string(64, '0') +
             " as expected (--expect-sha256)\n"},
        {"--expect-sha256=" + sum.substr(1), 2, "--expect-sha256 needs 64 hexadecimal digits"},
        {"--expect-sha256=" + sum.substr(1) + "g", 2, "needs 64 hexadecimal digits"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(Check(out, c.options), c.status) << c.options << "\n" << out;
        EXPECT_TRUE(Has(out, c.says)) << c.options << "\n" << out;
    }
    // A Tarvik.exe without a version resource is no version expected.
    WriteFileBytes("Tarvik.exe", "MZ");
    // An unknown version has to fail an explicit expectation; passing it would let any file
    // through that has no version resource.
    std::string out;
    EXPECT_EQ(Check(out, "--expect-version=1.0.0.1"), 1) << out;
    EXPECT_TRUE(Has(out, "[FAILED] Tarvik.exe is version unknown, not 1.0.0.1 as expected")) << out;
    // The options are check's alone.
    EXPECT_EQ(RunCommand(ShellQuote(ProgramPath("tarvik-label")) +
                         " --expect-version=1 payload -C " + ShellQuote(Folder()) + " 2>/dev/null"),
              2);
}

// One run over several folders gives each its own findings and a closing verdict, and the exit
// status is 1 as soon as one folder fails.
TEST_F(StationCheckFolder, SeveralFoldersEachGetTheirVerdict)
{
    for (const char* name : {"a", "b"}) {
        ASSERT_EQ(::mkdir(name, 0755), 0);
        // LayOutGoodStation writes to the current folder, so the test enters each station folder
        // and leaves it again. Without the way back, b would be made inside a.
        ASSERT_EQ(::chdir(name), 0);
        LayOutGoodStation();
        ASSERT_EQ(::chdir(".."), 0);
    }
    // The only fault, and only in b: a must still come out with 0 failed although it is checked in
    // the same run.
    WriteFileBytes("b/FlashSerialNumber.cmd", "set SN=1\r\n");
    const std::string tool = "LC_ALL=C " + ShellQuote(ProgramPath("tarvik-label"));
    std::string out;
    // Each -C is named from the folder started in, not from the one before it.
    EXPECT_EQ(RunCommand(tool + " check -C a -C b -C nowhere 2>&1", &out), 1) << out;
    const std::string a = Folder() + "/a";
    const std::string b = Folder() + "/b";
    // The first part also pins the layout: a's verdict, a blank line, then b's first finding.
    // Folders that could be entered are printed with their full path, the one that could not is
    // printed as it was given, and it does not keep the others from being checked.
    for (const std::string& part :
         {"[ok] station folder " + a + ": 0 failed, 0 warnings\n\n[ok] ReadSN.cmd is present\n",
          std::string("[FAILED] FlashSerialNumber.cmd holds no serial-number token"),
          "[FAILED] station folder " + b + ": 1 failed, 0 warnings\n",
          std::string("[FAILED] cannot work in the station folder nowhere: No such file or "
                      "directory\n[FAILED] station folder nowhere: 1 failed, 0 warnings\n")})
        EXPECT_TRUE(Has(out, part)) << part << "\n" << out;
    // The second a would be looked for as a/a if the first one had changed the starting point, and
    // the status would then be 1.
    EXPECT_EQ(RunCommand(tool + " check -C a -C a", &out), 0) << out;

    std::string json;
    EXPECT_EQ(RunCommand(tool + " check --json -C a -C b", &json), 1) << json;
    std::size_t lines = 0;
    std::size_t ofA = 0;
    std::size_t ofB = 0;
    // Walks the output line by line; find followed by + 1 steps to the character after each line
    // end, and the loop ends when that is the end of the text.
    for (std::size_t at = 0; at < json.size(); at = json.find('\n', at) + 1, ++lines) {
        const std::string line = json.substr(at, json.find('\n', at) - at);
        // Has gives a bool that adds 0 or 1. The match includes the closing quote and brace, so it
        // counts the folder field itself and not a path mentioned in a message.
        ofA += Has(line, R"(,"folder":")" + a + R"("})");
        ofB += Has(line, R"(,"folder":")" + b + R"("})");
    }
    EXPECT_EQ(ofA, 8u) << json;
    EXPECT_EQ(ofB, 8u) << json;
    // 8 + 8 = 16 leaves no line without a folder: the verdict line for each folder in the text
    // output has no counterpart in JSON.
    EXPECT_EQ(lines, 16u) << json;
}

// The journal's text is printed in a finding, and control sequences in it could retitle the window
// or clear the screen of whoever runs the check.
TEST_F(StationCheckFolder, WhatFilesHoldReachesATerminalEscaped)
{
    LayOutGoodStation();
    // Holds a title sequence ended by BEL, a clear-screen sequence, and C2 9B, which is U+009B in
    // UTF-8, a control character that some terminals take for ESC [.
    WriteFileBytes("Tarvik.journal",
                   "{\"time\":\"t\x1B]0;owned\x07\",\"event\":\"symbol \x1B[2J\xC2\x9B\"}\n");
    const std::string line = "LC_ALL=C.UTF-8 " + ShellQuote(ProgramPath("tarvik-label")) +
                             " check -C " + ShellQuote(Folder());
    std::string shown;
    // script runs the command on a pseudo-terminal, so the program finds a terminal on its output
    // although the test reads a pipe. The e option passes on the command's exit status, and the
    // session file goes to /dev/null.
    ASSERT_EQ(RunCommand("script -qec " + ShellQuote(line) + " /dev/null", &shown), 0) << shown;
    EXPECT_EQ(shown.find('\x1B'), std::string::npos) << shown;
    // Control bytes appear in caret notation, ESC as ^[ and BEL as ^G. A byte past 7F gets M- and
    // then its low seven bits in the same way: C2 becomes M-B and 9B becomes M-^[.
    EXPECT_TRUE(Has(shown, "last line t^[]0;owned^G (symbol ^[[2JM-BM-^[)")) << shown;
    // A pipe gets the bytes as they are.
    std::string piped;
    ASSERT_EQ(RunCommand(line, &piped), 0) << piped;
    EXPECT_TRUE(Has(piped, "last line t\x1B]0;owned\x07 (symbol \x1B[2J\xC2\x9B)")) << piped;
}

// Every case starts from the good station and changes one thing, so the finding and the exit
// status can be put down to that change alone.
TEST_F(StationCheckFolder, EachFaultIsFound)
{
    // fault runs in the station folder after the good station is laid out. says needs to be only
    // part of the output, and status tells a failure, 1, from a warning, 0.
    struct Case {
        const char* name;
        std::function<void()> fault;
        int status;
        const char* says;
    };
    // Some strings are built with an explicit length because they hold NUL bytes, which would
    // otherwise end them: "rem ", NUL, CR and LF are 7 bytes. The Info.txt of 8 bytes is a UTF-16
    // mark, then k, = and U+D55C, so the character that cannot be held is the third, not counting
    // the mark.
    const std::vector<Case> cases = {
        {"no ReadSN.cmd", [] { ::unlink("ReadSN.cmd"); }, 1,
         "[FAILED] ReadSN.cmd is missing: the station folder must hold it"},
        {"no FlashSerialNumber.cmd", [] { ::unlink("FlashSerialNumber.cmd"); }, 1,
         "[FAILED] FlashSerialNumber.cmd is missing"},
        {"no token", [] { WriteFileBytes("FlashSerialNumber.cmd", "set SN=1\r\n"); }, 1,
         "[FAILED] FlashSerialNumber.cmd holds no serial-number token"},
        {"two tokens",
         [] {
             WriteFileBytes("FlashSerialNumber.cmd",
                            "set A=\"Serial Number: 1\"\r\nset B=\"Serial Number: 2\"\r\n");
         },
         1, "[FAILED] FlashSerialNumber.cmd holds the serial-number token 2 times (lines 1, 2)"},
        {"token inside quotes",
         [] {
             WriteFileBytes("FlashSerialNumber.cmd",
                            "set \"FLASH_ARGS=/write SerialNumber=\"Serial Number: TRV1\"\"\r\n");
         },
         1,
         "[FAILED] FlashSerialNumber.cmd line 1: the serial-number token stands inside another "
         "pair"},
        {"token in an if",
         [] {
             WriteFileBytes("FlashSerialNumber.cmd", "if exist x set A=\"Serial Number: 1\"\r\n");
         },
         1,
         "[FAILED] FlashSerialNumber.cmd line 1: the serial-number token is in a for or if "
         "command"},
        {"a NUL byte in FlashSerialNumber.cmd",
         [] { AppendFileBytes("FlashSerialNumber.cmd", std::string("rem \0\r\n", 7)); }, 1,
         "[FAILED] FlashSerialNumber.cmd holds a NUL byte on line 7: Tarvik and tarvik-label "
         "patch refuse to rewrite it"},
        {"a UTF-8 mark in FlashSerialNumber.cmd",
         [] {
             WriteFileBytes("FlashSerialNumber.cmd",
                            "\xEF\xBB\xBF@echo off\r\nset T=\"Serial Number: 1\"\r\n");
         },
         1, "[FAILED] FlashSerialNumber.cmd starts with a UTF-8 byte-order mark"},
        {"a second token past 16 MiB",
         [] {
             AppendFileBytes("FlashSerialNumber.cmd", Filler(std::size_t(17) << 20, ' ') +
                                                          "\r\nset B=\"Serial Number: 1\"\r\n");
         },
         1, "[FAILED] FlashSerialNumber.cmd holds the serial-number token 2 times (lines 3, 8)"},
        {"the serial number compared through %SERIAL%",
         [] { AppendFileBytes("FlashSerialNumber.cmd", "if /i %SERIAL%==TRV1 echo x\r\n"); }, 0,
         "[warning] FlashSerialNumber.cmd line 7: the if compares %SERIAL%, which cmd expands "
         "before it reads the line, so the serial number can change the command; compare it "
         "quoted, with delayed expansion (setlocal EnableDelayedExpansion): if \"!SERIAL!\"==..."},
        {"Info.txt written directly",
         [] { WriteFileBytes("ReadSN.cmd", "@echo off\r\n>Info.txt echo UUID=1\r\n"); }, 0,
         "[warning] ReadSN.cmd line 2 redirects into Info.txt directly"},
        {"Info.txt with a character the page cannot hold",
         [] { WriteFileBytes("Info.txt", std::string("\xFF\xFEk\0=\0\x5C\xD5", 8)); }, 1,
         "[FAILED] Info.txt line 1, character 3: U+D55C is not in code page 1252"},
        {"Info.txt in UTF-8 without a mark",
         [] { WriteFileBytes("Info.txt", "UUID=1\r\nName=\xE4\xB8\xAD\r\n"); }, 0,
         "[warning] Info.txt has no byte-order mark but its bytes past ASCII are valid UTF-8"},
        {"Info.txt without device information",
         [] { WriteFileBytes("Info.txt", "MACAddress=00-11\r\n"); }, 0,
         "[warning] Info.txt holds no device information"},
        {"Info.txt empty", [] { WriteFileBytes("Info.txt", ""); }, 0,
         "[warning] Info.txt is empty"},
        {"a script its group may write", [] { ::chmod("ReadSN.cmd", 0664); }, 1,
         "[FAILED] ReadSN.cmd may be written by its group or others (mode 0664)"},
        {"a folder others may write", [] { ::chmod(".", 0757); }, 1,
         "may be written by its group or others (mode 0757)"},
        {"a script others may read", [] { ::chmod("FlashSerialNumber.cmd", 0644); }, 0,
         "[warning] FlashSerialNumber.cmd may be read by its group or others (mode 0644): a reader "
         "can hold it and stop every patch and show"},
        {"a file of another user", [] { static_cast<void>(::chown("Tarvik.exe", 4321, 4321)); }, 1,
         "[FAILED] Tarvik.exe belongs to user 4321, who is neither the user running this check "
         "nor root"},
        {"Tarvik.exe of another release",
         [] {
             WriteFileBytes("Tarvik.exe", MinimalPe({1, 1, 0, 7}));
         },
         0,
         "[warning] Tarvik.exe is version 1.1.0.7, tarvik-label 1.0.0.1: use the two programs of "
         "one release"},
        {"no Tarvik.exe", [] { ::unlink("Tarvik.exe"); }, 1,
         "[FAILED] Tarvik.exe is missing: neither in the station folder nor beside tarvik-label"},
        {"no journal", [] { ::unlink("Tarvik.journal"); }, 0,
         "[warning] no Tarvik.journal: Tarvik has not run here yet"},
    };
    for (const Case& c : cases) {
        if (std::string(c.name) == "a file of another user" && ::geteuid() != 0)
            continue;  // only root gives a file away
        // Files are removed, not just overwritten, so that a file's owner or mode left by the case
        // before cannot carry over. The folder's own mode is put back by LayOutGoodStation.
        for (const std::string& name : ListFolder(Folder()))
            ::unlink(name.c_str());
        LayOutGoodStation();
        c.fault();
        std::string out;
        EXPECT_EQ(Check(out), c.status) << c.name << "\n" << out;
        EXPECT_TRUE(Has(out, c.says)) << c.name << "\n" << out;
        // One fault, one finding that is not ok.
        std::size_t notOk = 0;
        // Findings start with [ at the start of a line. Searching for a line end followed by [
        // finds all but the first line of the output, which has no line end before it and is
        // counted after the loop.
        for (std::size_t at = out.find("\n["); at != std::string::npos;
             at = out.find("\n[", at + 1))
            notOk += out.compare(at + 1, 4, "[ok]") != 0;
        notOk += out.compare(0, 4, "[ok]") != 0;
        // Also holds the checks to not reporting one fault twice: a script with mode 0664 may be
        // read by others as well as written by its group, yet only the writing is reported.
        EXPECT_EQ(notOk, 1u) << c.name << "\n" << out;
    }
    ::chmod(".", 0755);
}
#endif

}  // namespace
