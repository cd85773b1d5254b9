// Faults injected into every file the program writes: QR.bmp (WriteSymbolBitmap) and
// FlashSerialNumber.cmd (PatchSerialScript). Whatever fails, and at whichever write it
// fails, three things hold: no success is reported that did not happen, the file that
// was there stays byte for byte, and nothing is left beside it.
//
// The faults are real: a file-size limit (setrlimit) in a child process cuts the
// writing short at chosen bytes, the folder loses its write permission, vanishes, or
// holds a folder where the file should be, and another process holds the file.
// The Windows counterparts (sharing violations) are in tests/windows.
//
// And what is put in a file's place keeps what the file was: a link stays a link, an
// owner stays the owner, and what is no regular file is refused, not replaced.
#ifndef _WIN32

#include "Exceptions.h"
#include "SerialScript.h"
#include "SymbolBitmap.h"
#include "TestSupport.h"
#include "file/AtomicFile.h"
#include "file/CFile.h"
#include "file/TemporaryName.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What a write reported, as the exit status of the child that made it.
enum Outcome : int {
    kWritten = 0,         // 1 returned, or no exception
    kRefused = 1,         // 0 returned, or CFileException: the failure is reported
    kWrongException = 2,  // an exception other than CFileException
    kSetupFailed = 3,     // the child could not set the fault up
    kNoUnprivilegedUser = 4,
    kDidNotExit = -1,  // killed by a signal, or not started
};

// One file of the program and the call that writes it.
struct Writer {
    const char* name;
    const char* target;
    bool mustExist;      // the script is patched, never created; QR.bmp may be new
    std::string before;  // the file before the write
    std::string after;   // the file after a successful write
    std::function<Outcome()> write;
};

const char kPayload[] = "abcdefg";  // version 1: 21 modules, a file of 84,726 bytes
const char kOldPayload[] = "hijklmn";
const char kScript[] = "FlashSerialNumber.cmd";

Outcome WriteBitmap()
{
    return WriteSymbolBitmap(kPayload) == 1 ? kWritten : kRefused;
}

Outcome PatchScript()
{
    try {
        PatchSerialScript("4567");
        return kWritten;
    } catch (const CFileException&) {
        return kRefused;
    } catch (...) {
        return kWrongException;
    }
}

// A script of some 70 KB with a token on every line, so that limits fall inside it.
std::string ScriptWithSerial(const std::string& serialNumber)
{
    std::string script = "@echo off\r\n";
    for (int i = 0; i < 1500; ++i)
        script += "flash.exe /part " + std::to_string(i) + " SN=\"Serial Number: " + serialNumber +
                  "\"\r\n";
    return script;
}

class FaultInjectionTest : public InTempFolder {
protected:
    void SetUp() override
    {
        InTempFolder::SetUp();
        // The two pictures are made once, in a folder of their own, and read back.
        fs::create_directory("reference");
        fs::current_path("reference");
        std::string oldPicture, newPicture;
        if (WriteSymbolBitmap(kOldPayload) == 1)
            oldPicture = ReadFileBytes("QR.bmp");
        if (WriteSymbolBitmap(kPayload) == 1)
            newPicture = ReadFileBytes("QR.bmp");
        fs::current_path(Folder());
        fs::remove_all("reference");
        ASSERT_EQ(oldPicture.size(), 84726u);
        ASSERT_EQ(newPicture.size(), 84726u);
        ASSERT_NE(oldPicture, newPicture);

        m_writers = {
            {"QR.bmp", "QR.bmp", false, oldPicture, newPicture, WriteBitmap},
            {"FlashSerialNumber.cmd", kScript, true, ScriptWithSerial("123"),
             ScriptWithSerial("4567"), PatchScript},
        };
    }

    // The file's state before the write: there with its old bytes, or not there.
    void Prepare(const Writer& writer, bool withOldFile)
    {
        ASSERT_TRUE(ListFolder(Folder()).empty());
        if (withOldFile)
            WriteFileBytes(writer.target, writer.before);
    }

    // After a refused write: the folder as it was.
    void ExpectUntouched(const Writer& writer, bool withOldFile)
    {
        if (withOldFile) {
            EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{writer.target});
            EXPECT_TRUE(ReadFileBytes(writer.target) == writer.before)
                << "the old file was changed";
        } else {
            EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{});
        }
    }

    void Clear()
    {
        for (const std::string& name : ListFolder(Folder()))
            fs::remove_all(name);
    }

    // Each writer, with an old file and (where the file may be new) without one.
    template <class Body>
    void ForEachCase(Body body)
    {
        for (const Writer& writer : m_writers) {
            for (bool withOldFile : {true, false}) {
                if (writer.mustExist && !withOldFile)
                    continue;
                SCOPED_TRACE(std::string(writer.name) +
                             (withOldFile ? ", old file there" : ", no old file"));
                Prepare(writer, withOldFile);
                body(writer, withOldFile);
                Clear();
            }
        }
    }

    std::vector<Writer> m_writers;
};

// The writing stops at every stage in turn: before the first byte, inside and right
// after the 14-byte file header, inside and right after the 40-byte info header, at
// the pixels' first byte, inside them, and one byte before the end (for the script,
// the same limits fall inside its text). With the limit at the file's full size the
// same write goes through.
TEST_F(FaultInjectionTest, WritingCutShortAtEachStage)
{
    ForEachCase([&](const Writer& writer, bool withOldFile) {
        const std::size_t size = writer.after.size();
        const std::size_t limits[] = {0, 1, 7, 13, 14, 30, 53, 54, 55, 4096, size / 2, size - 1};
        for (std::size_t limit : limits) {
            SCOPED_TRACE("file-size limit " + std::to_string(limit) + " of " +
                         std::to_string(size));
            const int status = InChild([&] {
                // The write then fails with EFBIG instead; SIG_IGN for a valid signal
                // cannot be refused.
                static_cast<void>(::signal(SIGXFSZ, SIG_IGN));
                const struct rlimit fileSize = {static_cast<rlim_t>(limit),
                                                static_cast<rlim_t>(limit)};
                if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
                    return static_cast<int>(kSetupFailed);
                return static_cast<int>(writer.write());
            });
            EXPECT_EQ(status, kRefused);
            ExpectUntouched(writer, withOldFile);
        }

        const int status = InChild([&] {
            static_cast<void>(::signal(SIGXFSZ, SIG_IGN));  // as above
            const struct rlimit fileSize = {static_cast<rlim_t>(size), static_cast<rlim_t>(size)};
            if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
                return static_cast<int>(kSetupFailed);
            return static_cast<int>(writer.write());
        });
        EXPECT_EQ(status, kWritten) << "the limit at the file's size stopped it";
        EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{writer.target});
        EXPECT_TRUE(ReadFileBytes(writer.target) == writer.after) << "the new file is not whole";
    });
}

// A folder that takes no new file; the file itself is writable, so that it is the
// folder that stops the write.
TEST_F(FaultInjectionTest, ReadOnlyFolder)
{
    if (InChild([] { return GiveUpRoot() ? 0 : 1; }) != 0) {
        GTEST_SKIP() << "running as root and cannot become nobody";
    }
    ForEachCase([&](const Writer& writer, bool withOldFile) {
        if (withOldFile) {
            ASSERT_EQ(::chmod(writer.target, 0666), 0);
        }
        ASSERT_EQ(::chmod(Folder().c_str(), 0555), 0);
        const int status = InChild([&] {
            return GiveUpRoot() ? static_cast<int>(writer.write())
                                : static_cast<int>(kNoUnprivilegedUser);
        });
        ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
        EXPECT_EQ(status, kRefused);
        ExpectUntouched(writer, withOldFile);
    });
}

// The current folder is removed (with what it held) and a new, empty one made under
// the same name: the write must fail and put nothing into the new folder.
TEST_F(FaultInjectionTest, CurrentFolderVanishes)
{
    for (const Writer& writer : m_writers) {
        for (bool withOldFile : {true, false}) {
            SCOPED_TRACE(std::string(writer.name) +
                         (withOldFile ? ", old file there" : ", no old file"));
            const fs::path station = fs::path(Folder()) / "station";
            fs::create_directory(station);
            if (withOldFile)
                WriteFileBytes((station / writer.target).string(), writer.before);
            const int status = InChild([&] {
                std::error_code error;
                if (::chdir(station.c_str()) != 0 || fs::remove_all(station, error) == 0 || error ||
                    !fs::create_directory(station, error))
                    return static_cast<int>(kSetupFailed);
                return static_cast<int>(writer.write());
            });
            EXPECT_EQ(status, kRefused);
            EXPECT_EQ(ListFolder(station.string()), std::vector<std::string>{});
            fs::remove_all(station);
        }
    }
}

// A folder stands where the file goes: the last step (putting the new file in place,
// or for the script the open) fails, and the folder and what it holds stay.
TEST_F(FaultInjectionTest, AFolderWhereTheFileGoes)
{
    for (const Writer& writer : m_writers) {
        SCOPED_TRACE(writer.name);
        fs::create_directory(writer.target);
        WriteFileBytes(std::string(writer.target) + "/inside", "kept");
        EXPECT_EQ(InChild([&] { return static_cast<int>(writer.write()); }), kRefused);
        EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{writer.target});
        EXPECT_EQ(ListFolder(Folder() + "/" + writer.target), std::vector<std::string>{"inside"});
        EXPECT_EQ(ReadFileBytes(std::string(writer.target) + "/inside"), "kept");
        Clear();
    }
}

// Another process that holds a file open until told to let go. body runs in the
// child with the file's descriptor, after the parent has let go; its result is the
// child's exit status.
class OtherProcess {
public:
    // open: makes the child's hold (returns a descriptor, or -1).
    OtherProcess(const std::function<int()>& open, const std::function<int(int)>& afterRelease)
    {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0)
            return;
        // So that the child does not write the parent's buffered output again; nothing
        // is lost if this fails.
        static_cast<void>(std::fflush(nullptr));
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            const int fd = open();
            const char held = fd >= 0 ? 'h' : 'x';
            if (::write(ready[1], &held, 1) != 1 || fd < 0)
                ::_exit(kSetupFailed);
            char c;
            if (::read(go[0], &c, 1) != 1)
                ::_exit(kSetupFailed);
            ::_exit(afterRelease(fd));
        }
        ::close(ready[1]);
        ::close(go[0]);
        m_go = go[1];
        char held = 'x';
        m_holding = m_pid > 0 && ::read(ready[0], &held, 1) == 1 && held == 'h';
        ::close(ready[0]);
    }
    ~OtherProcess() { Release(); }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    bool Holding() const { return m_holding; }

    // Lets the child go on and returns its exit status.
    int Release()
    {
        if (m_go >= 0) {
            const char go = 'g';
            if (::write(m_go, &go, 1) != 1) {
                // The child is gone already; waitpid tells how it ended.
            }
            ::close(m_go);
            m_go = -1;
        }
        int status = 0;
        if (m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid) {
            m_pid = -1;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : kDidNotExit;
        }
        return m_status;
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;  // write end of the pipe that lets the child go on
    bool m_holding = false;
    int m_status = kDidNotExit;
};

// The station runs the script and so holds it: the patch is refused while it does,
// and goes through once it is released.
TEST_F(FaultInjectionTest, ScriptHeldByAnotherProcess)
{
    const Writer& writer = m_writers[1];
    Prepare(writer, true);
    {
        OtherProcess station(
            [] {
                try {
                    static CFile held(kScript, CFile::modeRead);  // lives until the child exits
                    return 0;
                } catch (const CFileException&) {
                    return -1;
                }
            },
            [](int) { return 0; });
        ASSERT_TRUE(station.Holding());
        EXPECT_EQ(writer.write(), kRefused);
        ExpectUntouched(writer, true);
        EXPECT_EQ(station.Release(), 0);
    }
    EXPECT_EQ(writer.write(), kWritten);
    EXPECT_TRUE(ReadFileBytes(kScript) == writer.after);
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{kScript});
}

// A viewer holds QR.bmp open. POSIX lets the new picture take the name meanwhile; the
// viewer must go on reading the old picture whole, not a mixture of both.
TEST_F(FaultInjectionTest, PictureHeldByAReader)
{
    const Writer& writer = m_writers[0];
    Prepare(writer, true);
    const std::string before = writer.before;
    OtherProcess viewer([] { return ::open("QR.bmp", O_RDONLY | O_CLOEXEC); },
                        [&before](int fd) {
                            std::string seen;
                            char chunk[65536];
                            for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
                                seen.append(chunk, static_cast<std::size_t>(n));
                            return seen == before ? 0 : 10;
                        });
    ASSERT_TRUE(viewer.Holding());
    EXPECT_EQ(writer.write(), kWritten);
    EXPECT_EQ(viewer.Release(), 0) << "the viewer's picture changed under it";
    EXPECT_TRUE(ReadFileBytes("QR.bmp") == writer.after);
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"QR.bmp"});
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

bool IsLinkTo(const std::string& name, const std::string& to)
{
    char buffer[4096];
    const ssize_t n = ::readlink(name.c_str(), buffer, sizeof buffer);
    return n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == to;
}

struct stat StatOf(const std::string& name)
{
    struct stat st = {};
    EXPECT_EQ(::lstat(name.c_str(), &st), 0) << name;
    return st;
}

// Runs a write in a child that makes a temporary file for target as the writer does,
// writes into it and is killed (SIGKILL) half way. Returns the child's pid, gone now.
pid_t LeaveAKilledRun(const char* target)
{
    // So that the child does not write the parent's buffered output again; nothing is
    // lost if this fails.
    static_cast<void>(std::fflush(nullptr));
    const pid_t pid = ::fork();
    if (pid == 0) {
        CAtomicFile file(target);
        file.Write("half a file", 11);
        static_cast<void>(::raise(SIGKILL));  // if it fails, the exit below says so
        ::_exit(kSetupFailed);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFSIGNALED(status) ||
        WTERMSIG(status) != SIGKILL)
        return -1;
    return pid;
}

// One target that is not a plain file of our own, for each writer: planted, written (in
// a child that an alarm ends, so that a hang fails the case instead of the suite), and
// looked at. Runs as root, as the station's program does: the owner cases need it.
TEST_F(FaultInjectionTest, WhatIsReplacedKeepsWhatItIs)
{
    const bool root = ::geteuid() == 0;
    const uid_t otherUser = 4321;
    const gid_t otherGroup = 8765;
    for (const Writer& writer : m_writers) {
        const std::string t = writer.target;
        const std::string before = writer.before;
        const std::string after = writer.after;
        pid_t killedRun = -1;
        std::string leftover;
        const struct {
            const char* what;
            bool needsRoot;
            std::function<void()> plant;
            bool written;  // else refused, and everything stays as planted
            std::function<void()> check;
        } cases[] = {
            {"a symbolic link: the file it names is replaced, in its folder", false,
             [&] {
                 ASSERT_EQ(::mkdir("scripts", 0777), 0);
                 WriteFileBytes("scripts/real", before);
                 ASSERT_EQ(::symlink("scripts/real", t.c_str()), 0);
             },
             true,
             [&] {
                 EXPECT_TRUE(IsLinkTo(t, "scripts/real")) << "the link was replaced by a file";
                 EXPECT_TRUE(ReadFileBytes("scripts/real") == after)
                     << "the file it names kept its bytes";
                 EXPECT_EQ(ListFolder("scripts"), std::vector<std::string>{"real"});
                 EXPECT_EQ(ListFolder(Folder()), Sorted({t, "scripts"}));
             }},
            {"a link that names nothing", false,
             [&] { ASSERT_EQ(::symlink("absent", t.c_str()), 0); }, false,
             [&] {
                 EXPECT_TRUE(IsLinkTo(t, "absent"));
                 EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{t});
             }},
            {"a loop of links", false,
             [&] {
                 ASSERT_EQ(::symlink("loop", t.c_str()), 0);
                 ASSERT_EQ(::symlink(t.c_str(), "loop"), 0);
             },
             false,
             [&] {
                 EXPECT_TRUE(IsLinkTo(t, "loop"));
                 EXPECT_TRUE(IsLinkTo("loop", t));
                 EXPECT_EQ(ListFolder(Folder()), Sorted({t, "loop"}));
             }},
            {"a file of another owner", true,
             [&] {
                 WriteFileBytes(t, before);
                 ASSERT_EQ(::chown(t.c_str(), otherUser, otherGroup), 0);
                 ASSERT_EQ(::chmod(t.c_str(), 0640), 0);
             },
             true,
             [&] {
                 const struct stat st = StatOf(t);
                 EXPECT_EQ(st.st_uid, otherUser);
                 EXPECT_EQ(st.st_gid, otherGroup);
                 EXPECT_EQ(st.st_mode & 07777, 0640u);
                 EXPECT_TRUE(ReadFileBytes(t) == after);
             }},
            {"mode 6777: set-user-id, set-group-id and sticky are dropped", true,
             [&] {
                 WriteFileBytes(t, before);
                 ASSERT_EQ(::chown(t.c_str(), otherUser, otherGroup), 0);
                 ASSERT_EQ(::chmod(t.c_str(), 06777), 0);
             },
             true,
             [&] {
                 const struct stat st = StatOf(t);
                 EXPECT_EQ(st.st_mode & 07777, 0777u);
                 EXPECT_EQ(st.st_uid, otherUser);
                 EXPECT_TRUE(ReadFileBytes(t) == after);
             }},
            {"a FIFO", false, [&] { ASSERT_EQ(::mkfifo(t.c_str(), 0666), 0); }, false,
             [&] {
                 EXPECT_TRUE(S_ISFIFO(StatOf(t).st_mode));
                 EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{t});
             }},
            {"a link to /dev/zero", false, [&] { ASSERT_EQ(::symlink("/dev/zero", t.c_str()), 0); },
             false,
             [&] {
                 EXPECT_TRUE(IsLinkTo(t, "/dev/zero"));
                 EXPECT_TRUE(S_ISCHR(StatOf("/dev/zero").st_mode));
             }},
            {"a link to /dev/null", false, [&] { ASSERT_EQ(::symlink("/dev/null", t.c_str()), 0); },
             false,
             [&] {
                 EXPECT_TRUE(IsLinkTo(t, "/dev/null"));
                 EXPECT_TRUE(S_ISCHR(StatOf("/dev/null").st_mode)) << "/dev/null was replaced";
             }},
            {"a folder", false,
             [&] {
                 ASSERT_EQ(::mkdir(t.c_str(), 0777), 0);
                 WriteFileBytes(t + "/inside", "kept");
             },
             false,
             [&] {
                 EXPECT_EQ(ListFolder(t), std::vector<std::string>{"inside"});
                 EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{t});
             }},
            {"a hard link: its other name keeps the old bytes, as with sed -i", false,
             [&] {
                 WriteFileBytes(t, before);
                 ASSERT_EQ(::link(t.c_str(), "other-name"), 0);
             },
             true,
             [&] {
                 EXPECT_TRUE(ReadFileBytes(t) == after);
                 EXPECT_TRUE(ReadFileBytes("other-name") == before);
             }},
            {"the leftover of a killed run: swept; a running one's and near misses stay", false,
             [&] {
                 WriteFileBytes(t, before);
                 killedRun = LeaveAKilledRun(t.c_str());
                 ASSERT_GT(killedRun, 0);
                 const std::string prefix = t + ".~tarvik-" + std::to_string(killedRun) + "-";
                 for (const std::string& name : ListFolder(Folder()))
                     if (name.compare(0, prefix.size(), prefix) == 0)
                         leftover = name;
                 ASSERT_FALSE(leftover.empty()) << "the killed run left nothing";
                 const auto dead = static_cast<unsigned long>(killedRun);
                 WriteFileBytes(
                     MakeTemporaryName(t.c_str(), static_cast<unsigned long>(::getpid()), 999999)
                         .GetString(),
                     "a running writer's");
                 WriteFileBytes(std::string(MakeTemporaryName(t.c_str(), dead, 1).GetString()) +
                                    ".bak",
                                "not ours");
                 WriteFileBytes(t + ".~tarvik-0" + std::to_string(dead) + "-1", "not ours");
                 ASSERT_EQ(::mkdir(MakeTemporaryName("folder", dead, 2).GetString(), 0777), 0);
                 ASSERT_EQ(::symlink("absent", MakeTemporaryName("link", dead, 3).GetString()), 0);
             },
             true,
             [&] {
                 const auto dead = static_cast<unsigned long>(killedRun);
                 EXPECT_TRUE(ReadFileBytes(t) == after);
                 EXPECT_EQ(ListFolder(Folder()),
                           Sorted({t,
                                   MakeTemporaryName(t.c_str(),
                                                     static_cast<unsigned long>(::getpid()), 999999)
                                       .GetString(),
                                   std::string(MakeTemporaryName(t.c_str(), dead, 1).GetString()) +
                                       ".bak",
                                   t + ".~tarvik-0" + std::to_string(dead) + "-1",
                                   MakeTemporaryName("folder", dead, 2).GetString(),
                                   MakeTemporaryName("link", dead, 3).GetString()}));
             }},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ": " + c.what);
            if (c.needsRoot && !root) {
                std::printf("not run (needs root to plant a file of another owner): %s\n", c.what);
                continue;
            }
            c.plant();
            const int status = InChild([&] {
                ::alarm(20);
                return static_cast<int>(writer.write());
            });
            EXPECT_EQ(status, c.written ? kWritten : kRefused)
                << "-1: the write hung (killed by the alarm)";
            c.check();
            for (const std::string& name : ListFolder(Folder()))
                EXPECT_TRUE(name != leftover) << "the killed run's leftover stayed";
            Clear();
        }
    }
}

}  // namespace

#endif  // _WIN32
