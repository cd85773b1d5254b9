#include "Exceptions.h"
#include "SerialScript.h"
#include "SymbolBitmap.h"
#include "TestSupport.h"
#include "file/AtomicFile.h"
#include "file/TemporaryName.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

class AtomicFileTest : public InTempFolder {};

// Room set aside beyond what is written must not become part of the file: the new file
// holds exactly the bytes written.
TEST_F(AtomicFileTest, ReservedRoomAddsNothingToTheFile)
{
    WriteFileBytes("target", "the old bytes");
    {
        CAtomicFile file("target");
        file.Reserve(std::size_t{1} << 20);
        file.Write("new", 3);
        file.Commit(false);
    }
    EXPECT_EQ(ReadFileBytes("target"), "new");
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"target"});
}

// A gathered write puts its pieces in order, whole: more pieces than one system call
// takes, empty ones among them, and pieces that repeat the same bytes.
TEST_F(AtomicFileTest, GatheredPiecesLandInOrder)
{
    WriteFileBytes("target", "the old bytes");
    const std::string row = "0123456789";
    std::vector<WritePiece> pieces;
    std::string expected;
    for (std::size_t i = 0; i < 3 * CAtomicFile::kMostPiecesAtOnce + 7; ++i) {
        const std::size_t length = i % 5 == 0 ? 0 : i % 11;
        pieces.push_back({row.data(), length});
        expected.append(row, 0, length);
    }
    {
        CAtomicFile file("target");
        file.WriteGathered(pieces.data(), pieces.size());
        file.WriteGathered(pieces.data(), 0);
        file.Commit(false);
    }
    EXPECT_EQ(ReadFileBytes("target"), expected);
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"target"});
}

// The new file goes in place only over the file found at the start: one put in its place
// meanwhile (by another writer, or a name flipped by someone else) is not replaced, and
// the temporary file goes.
TEST_F(AtomicFileTest, AFilePutInThePlaceMeanwhileIsNotReplaced)
{
    WriteFileBytes("target", "the old bytes");
    WriteFileBytes("other", "someone else's");
    try {
        CAtomicFile file("target");
        file.Write("new", 3);
        std::filesystem::rename("other", "target");
        file.Commit(false);
        FAIL() << "committed over a file it never found";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
        EXPECT_STREQ(e.m_strFileName.GetString(), "target");
    }
    EXPECT_EQ(ReadFileBytes("target"), "someone else's");
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"target"});
}

#ifdef __linux__
// A process id that no process of this pid namespace has, counted down from the
// largest, below any other (0 when there is none).
unsigned long UnusedPid(unsigned long below)
{
    unsigned long largest = 32768;
    std::ifstream("/proc/sys/kernel/pid_max") >> largest;
    for (unsigned long pid = std::min(largest - 1, below - 1); pid > 300; --pid)
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            return pid;
    return 0;
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The pid in a temporary file's name is only a first filter: a file whose writer's pid
// is gone is still kept while someone holds its lock, and removed once nobody does.
TEST_F(AtomicFileTest, TheSweepRemovesOnlyAFileWhoseLockIsFree)
{
    const unsigned long gone = UnusedPid(1ul << 30);
    ASSERT_NE(gone, 0ul);
    const std::string locked = MakeTemporaryName("QR.bmp", gone, 1).GetString();
    const std::string free = MakeTemporaryName("QR.bmp", gone, 2).GetString();
    WriteFileBytes(locked, "a live writer's");
    WriteFileBytes(free, "a dead writer's");
    const int holder = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    {
        CAtomicFile file("QR.bmp");
        file.Write("BM", 2);
        file.Commit(false);
    }
    EXPECT_EQ(ListFolder(Folder()), Sorted({"QR.bmp", locked}));
    ::close(holder);
    ASSERT_EQ(WriteSymbolBitmap("abc"), 1);
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"QR.bmp"});
}

// A writer in another pid namespace (a container sharing the folder), its pid one this
// namespace does not have: a show in the folder meanwhile keeps its temporary file, and
// the writer then puts its file in place. A leftover of a writer that is gone, beside
// it, is still swept. The writer is a child of the namespace's first process, its pid
// chosen through that namespace's ns_last_pid.
TEST_F(AtomicFileTest, ALiveWriterInAnotherPidNamespaceKeepsItsFile)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, for unshare --pid";
    }
    // A container may forbid new namespaces even to root.
    if (RunCommand("unshare --pid --fork --mount-proc sh -c "
                   "'echo 1000 > /proc/sys/kernel/ns_last_pid' 2>/dev/null") != 0) {
        GTEST_SKIP() << "this system makes no pid namespace whose next pid can be chosen "
                        "(unshare --pid --fork --mount-proc, ns_last_pid)";
    }
    const unsigned long pid = UnusedPid(1ul << 30);
    const unsigned long leftoverPid = UnusedPid(pid);
    ASSERT_NE(leftoverPid, 0ul);
    WriteFileBytes("FlashSerialNumber.cmd", "the old bytes");
    const std::string inside = "exec 3<&0; echo " + std::to_string(pid - 1) +
                               " > /proc/sys/kernel/ns_last_pid && { " +
                               ShellQuote(ProgramPath("tarvik_held_writer")) +
                               " FlashSerialNumber.cmd 'the new bytes' <&3 >/dev/null & wait $!; }";
    struct ClosePipe {
        void operator()(std::FILE* f) const { ::pclose(f); }
    };
    std::unique_ptr<std::FILE, ClosePipe> writer(
        // NOLINTNEXTLINE(cert-env33-c): runs the writer under test
        ::popen(("unshare --pid --fork --mount-proc sh -c " + ShellQuote(inside)).c_str(), "w"));
    ASSERT_TRUE(writer);
    // Its name has a random part: found by what comes before it.
    const std::string prefix = "FlashSerialNumber.cmd.~tarvik-" + std::to_string(pid) + "-";
    std::string temporary;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (temporary.empty() && std::chrono::steady_clock::now() < end) {
        for (const std::string& name : ListFolder(Folder()))
            if (name.compare(0, prefix.size(), prefix) == 0)
                temporary = name;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(temporary.empty()) << "the writer did not start as pid " << pid;
    ASSERT_TRUE(::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        << "pid " << pid << " is in use here";
    const std::string leftover =
        MakeTemporaryName("FlashSerialNumber.cmd", leftoverPid, 0).GetString();
    WriteFileBytes(leftover, "a dead writer's");

    ASSERT_EQ(WriteSymbolBitmap("abc"), 1);
    EXPECT_EQ(ListFolder(Folder()), Sorted({"FlashSerialNumber.cmd", "QR.bmp", temporary}));

    const int status = ::pclose(writer.release());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
    EXPECT_EQ(ReadFileBytes("FlashSerialNumber.cmd"), "the new bytes");
    EXPECT_EQ(ListFolder(Folder()), Sorted({"FlashSerialNumber.cmd", "QR.bmp"}));
}

// Names planted ahead stop nobody: every name the old scheme (pid and counter) would
// have given the next 200 processes, as links to nowhere (what made three `show` runs
// in a row fail with "os error 17"), and a few thousand names of today's shape, as
// links and folders. `tarvik-label show` and `patch` still succeed, and what was planted
// stays as it was (none of it is a file of ours to sweep).
TEST_F(AtomicFileTest, PlantedNamesStopNeitherShowNorPatch)
{
    WriteFileBytes("Info.txt", "UUID=1234\nSerialNumber=SN01\n");
    WriteFileBytes("FlashSerialNumber.cmd", "flash \"=\"Serial Number: 1\"\r\n");
    unsigned long next = 0;
    std::ifstream("/proc/sys/kernel/ns_last_pid") >> next;
    if (next == 0)
        next = static_cast<unsigned long>(::getpid());
    std::size_t planted = 0;
    for (const char* target : {"QR.bmp", "FlashSerialNumber.cmd"})
        for (unsigned long pid = next + 1; pid <= next + 200; ++pid)
            for (unsigned n = 0; n < 100; ++n, ++planted)
                ASSERT_EQ(::symlink("/nonexistent", (std::string(target) + ".~tarvik-" +
                                                     std::to_string(pid) + "-" + std::to_string(n))
                                                        .c_str()),
                          0);
    for (unsigned i = 0; i < 3000; ++i, ++planted) {
        const std::string name =
            MakeTemporaryName(i % 2 == 0 ? "QR.bmp" : "FlashSerialNumber.cmd", next + 1 + i % 200,
                              0x9e3779b97f4a7c15ull * (i + 1))
                .GetString();
        ASSERT_EQ(
            i % 3 == 0 ? ::mkdir(name.c_str(), 0700) : ::symlink("/nonexistent", name.c_str()), 0);
    }
    const std::string tool = ShellQuote(ProgramPath("tarvik-label"));
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(RunCommand(tool + " show 2>/dev/null"), 0) << "show, run " << run;
        EXPECT_EQ(RunCommand(tool + " patch 4567"), 0) << "patch, run " << run;
    }
    EXPECT_EQ(ReadFileBytes("FlashSerialNumber.cmd"), "flash \"=\"Serial Number: 4567\"\r\n");
    EXPECT_EQ(ReadFileBytes("QR.bmp").compare(0, 2, "BM"), 0);
    // The planted names, Info.txt, QR.bmp, FlashSerialNumber.cmd, the journal and its lock.
    EXPECT_EQ(ListFolder(Folder()).size(), planted + 5);
}

// The temporary file is nobody else's to open, at any moment, whatever the umask: a
// second user who may enter the folder watches for each temporary name (inotify) and
// tries to open it for writing, as one who would keep the handle and write into the
// script once it is in place. Under umask 000 a file made 0666 would be theirs; a
// control made so is opened, every one of 200 patches' files is refused.
TEST_F(AtomicFileTest, NoOtherUserOpensTheTemporaryFile)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run the other user (setpriv)";
    }
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    WriteFileBytes("FlashSerialNumber.cmd", "flash \"=\"Serial Number: 1\"\r\n");
    ASSERT_EQ(::chmod("FlashSerialNumber.cmd", 0644), 0);
    // The picture too, as the station has it. A target others may write (0666) gives its
    // mode to the new file just before the rename, and then they may open that as they
    // may open the target: no more than they had.
    WriteFileBytes("QR.bmp", "BM");
    ASSERT_EQ(::chmod("QR.bmp", 0644), 0);
    struct ClosePipe {
        void operator()(std::FILE* f) const { ::pclose(f); }
    };
    std::unique_ptr<std::FILE, ClosePipe> attacker(
        // NOLINTNEXTLINE(cert-env33-c): runs the other user's program under test
        ::popen(("setpriv --reuid=nobody --regid=nogroup --clear-groups " +
                 ShellQuote(ProgramPath("tarvik_open_attacker")) + " " + ShellQuote(Folder()))
                    .c_str(),
                "r"));
    ASSERT_TRUE(attacker);
    char line[4096];
    ASSERT_TRUE(std::fgets(line, sizeof line, attacker.get()));
    ASSERT_STREQ(line, "ready\n");

    const mode_t before = ::umask(0);
    const std::string control = "control.~tarvik-1-0000000000000000";
    {
        const int fd = ::open(control.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    std::string last;
    for (int i = 0; i < 200; ++i) {
        last = std::to_string(1000 + i);
        ASSERT_EQ(PatchSerialScript(last.c_str()), 1);
        ASSERT_EQ(WriteSymbolBitmap(last.c_str()), 1);
    }
    ::umask(before);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the control's tries
    WriteFileBytes("stop", "");

    std::vector<std::string> opened;
    unsigned long tries = 0;
    while (std::fgets(line, sizeof line, attacker.get())) {
        const std::string text(line);
        if (text.compare(0, 7, "opened ") == 0)
            opened.push_back(text.substr(7, text.size() - 8));
        else if (text.compare(0, 6, "tries ") == 0)
            tries = std::stoul(text.substr(6));
    }
    const int status = ::pclose(attacker.release());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(opened, std::vector<std::string>{control});
    EXPECT_GT(tries, 0ul) << "the other user never reached a temporary file";
    std::printf("the other user's refused tries: %lu\n", tries);
    EXPECT_EQ(ReadFileBytes("FlashSerialNumber.cmd"),
              "flash \"=\"Serial Number: " + last + "\"\r\n");
    struct stat st;
    ASSERT_EQ(::stat("FlashSerialNumber.cmd", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(::stat("QR.bmp", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A file made anew takes 0666 less the umask, as before: only while it is written is it
// the writer's alone.
TEST_F(AtomicFileTest, ANewFileTakesTheUsualMode)
{
    const mode_t before = ::umask(027);
    {
        CAtomicFile file("new");
        file.Write("n", 1);
        struct stat st;
        for (const std::string& name : ListFolder(Folder()))
            if (name != "new") {
                ASSERT_EQ(::stat(name.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
            }
        file.Commit(false);
    }
    ::umask(before);
    struct stat st;
    ASSERT_EQ(::stat("new", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Room no disk has (4 EiB) is a full disk, raised before a byte is written; the old file
// stays and the temporary one goes.
TEST_F(AtomicFileTest, RoomTheDiskCannotGiveIsAFullDisk)
{
    WriteFileBytes("target", "the old bytes");
    try {
        CAtomicFile file("target");
        file.Reserve(std::size_t{1} << 62);
        FAIL() << "4 EiB reserved";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
        EXPECT_STREQ(e.m_strFileName.GetString(), "target");
    }
    EXPECT_EQ(ReadFileBytes("target"), "the old bytes");
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"target"});
}
#endif

#ifndef _WIN32
// Stand-ins for the system calls of Commit: each does the real call and writes its name
// down, except the one named failing, which fails with error and does nothing.
struct CommitCallLog {
    std::vector<std::string> calls;
    std::string failing;
    int error = 0;
};
CommitCallLog g_commitLog;

// The folder's fsync is told from the file's by what the descriptor is.
std::string FsyncName(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? "fsync folder" : "fsync file";
}

bool Fails(const std::string& call)
{
    g_commitLog.calls.push_back(call);
    if (call != g_commitLog.failing)
        return false;
    errno = g_commitLog.error;
    return true;
}

int LoggedFchown(int fd, uid_t owner, gid_t group)
{
    return Fails("fchown") ? -1 : ::fchown(fd, owner, group);
}

int LoggedFchmod(int fd, mode_t mode)
{
    return Fails("fchmod") ? -1 : ::fchmod(fd, mode);
}

int LoggedFsync(int fd)
{
    return Fails(FsyncName(fd)) ? -1 : ::fsync(fd);
}

int LoggedRenameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    return Fails("renameat") ? -1 : ::renameat(fromFolder, from, toFolder, to);
}

constexpr CommitCalls kLoggedCalls = {LoggedFchown, LoggedFchmod, LoggedFsync, LoggedRenameat};

// The stand-ins for one scope, with a fresh log.
class LoggedCommitCalls {
public:
    explicit LoggedCommitCalls(const std::string& failing = "", int error = 0)
    {
        g_commitLog = {{}, failing, error};
        SetCommitCallsForTesting(&kLoggedCalls);
    }
    ~LoggedCommitCalls() { SetCommitCallsForTesting(nullptr); }
    LoggedCommitCalls(const LoggedCommitCalls&) = delete;
    LoggedCommitCalls& operator=(const LoggedCommitCalls&) = delete;
};

unsigned ModeOf(const char* name)
{
    struct stat st = {};
    EXPECT_EQ(::stat(name, &st), 0) << name;
    return st.st_mode & 07777;
}

// Each call of a durable commit failing in turn: the failure is reported as the file's,
// with the system's error, and before the move the old file stays, bytes and mode. The
// folder's fsync comes after the move: the new file is in place, and the failure is
// still reported, as a power cut could undo the move. A fchown the process may not make
// (EPERM) and a folder the file system cannot sync (EINVAL) are no failure.
TEST_F(AtomicFileTest, EachFailingCallOfTheCommitIsReported)
{
    const struct {
        const char* failing;
        int error;
        bool reported;
        bool replaced;
    } cases[] = {
        {"fchown", EIO, true, false},         {"fchown", EPERM, false, true},
        {"fchmod", EIO, true, false},         {"fsync file", EIO, true, false},
        {"renameat", EIO, true, false},       {"renameat", EXDEV, true, false},
        {"fsync folder", EIO, true, true},    {"fsync folder", EINVAL, false, true},
        {"fsync folder", ENOSPC, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.failing) + " failing with " + std::strerror(c.error));
        WriteFileBytes("target", "the old bytes");
        ASSERT_EQ(::chmod("target", 0640), 0);
        bool reported = false;
        try {
            const LoggedCommitCalls calls(c.failing, c.error);
            CAtomicFile file("target");
            file.Write("new", 3);
            file.Commit(true);
        } catch (const CFileException& e) {
            reported = true;
            EXPECT_EQ(e.m_lOsError, c.error);
            EXPECT_EQ(e.m_cause, CFileException::CauseFromOsError(c.error));
            EXPECT_STREQ(e.m_strFileName.GetString(), "target");
        }
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(ReadFileBytes("target"), c.replaced ? "new" : "the old bytes");
        EXPECT_EQ(ModeOf("target"), 0640u);
        EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"target"});
        EXPECT_NE(std::find(g_commitLog.calls.begin(), g_commitLog.calls.end(), c.failing),
                  g_commitLog.calls.end())
            << "never called";
    }
}

// The same for a file made anew: a failure before the move leaves no file at all.
TEST_F(AtomicFileTest, AFailingCallLeavesNoNewFileBehind)
{
    for (const char* failing : {"fchmod", "fsync file", "renameat"}) {
        SCOPED_TRACE(failing);
        try {
            const LoggedCommitCalls calls(failing, EIO);
            CAtomicFile file("made");
            file.Write("new", 3);
            file.Commit(true);
            ADD_FAILURE() << "a failure not reported";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_lOsError, EIO);
            EXPECT_STREQ(e.m_strFileName.GetString(), "made");
        }
        EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{});
    }
}

// What each writer asks of the system to put its file in place: the script is synced
// before the move and its folder after it, so that a power cut leaves the old script or
// the new one whole; a picture, made again on the next run, is not synced at all.
TEST_F(AtomicFileTest, TheScriptIsSyncedAndItsFolderAfterTheMove)
{
    using Calls = std::vector<std::string>;
    const struct {
        const char* what;
        std::function<void()> plant;
        std::function<void()> write;
        Calls expected;
    } cases[] = {
        {"the script patched",
         [] { WriteFileBytes("FlashSerialNumber.cmd", "flash.exe SN=\"Serial Number: 1\"\r\n"); },
         [] { PatchSerialScript("2"); },
         {"fchown", "fchmod", "fsync file", "renameat", "fsync folder"}},
        {"QR.bmp replaced",
         [] { WriteFileBytes("QR.bmp", "an old picture"); },
         [] { EXPECT_EQ(WriteSymbolBitmap("abc"), 1); },
         {"fchown", "fchmod", "renameat"}},
        {"QR.bmp made anew",
         [] {},
         [] { EXPECT_EQ(WriteSymbolBitmap("abc"), 1); },
         {"fchmod", "renameat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        {
            const LoggedCommitCalls calls;
            c.write();
        }
        EXPECT_EQ(g_commitLog.calls, c.expected);
        for (const std::string& name : ListFolder(Folder()))
            std::filesystem::remove(name);
    }
}
#endif

}  // namespace
