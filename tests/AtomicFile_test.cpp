#include "Exceptions.h"
#include "SymbolBitmap.h"
#include "TestSupport.h"
#include "file/AtomicFile.h"
#include "file/TemporaryName.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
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
    const std::string temporary = MakeTemporaryName("FlashSerialNumber.cmd", pid, 0).GetString();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!FileExists(temporary) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(FileExists(temporary)) << "the writer did not start as pid " << pid;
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

}  // namespace
