#include "file/AtomicFile.h"

#include "Exceptions.h"
#include "file/SystemRandom.h"
#include "file/TemporaryName.h"
#include "file/UniqueFd.h"
#include "file/WriteWhole.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(int error, const CString& target)
{
    throw CFileException(CFileException::CauseFromOsError(error), error, target);
}

// What st says of a file found in the target's place: refused, before anything is
// written, when it is no regular file, as putting a plain file in the place of a FIFO, a
// device or a folder is not replacing it (nothing was opened to find out: no device is
// woken and no FIFO waited on).
void RefuseIfNotRegular(const struct stat& st, const CString& target)
{
    if (!S_ISREG(st.st_mode))
        throw CFileException(S_ISDIR(st.st_mode) ? CFileException::accessDenied
                                                 : CFileException::invalidFile,
                             S_ISDIR(st.st_mode) ? EISDIR : 0, target);
}

// The mode a file made anew gets, as open(..., 0666) would give it: 0666 less the
// process's umask, read from /proc (Linux 4.7 and later) rather than set and set back
// with umask(), which would change it for a moment for every thread. Where it cannot be
// read the file stays the writer's alone (0600), the safe side.
mode_t NewFileMode()
{
    const UniqueFd status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    char text[4096];
    const ssize_t got = status.Get() < 0 ? -1 : ::read(status.Get(), text, sizeof text - 1);
    if (got <= 0)
        return 0600;
    text[got] = '\0';
    const char* line = std::strstr(text, "\nUmask:\t");
    if (!line)
        return 0600;
    unsigned mask = 0;
    for (const char* p = line + 8; *p >= '0' && *p <= '7'; ++p)
        mask = mask * 8 + static_cast<unsigned>(*p - '0');
    return static_cast<mode_t>(0666 & ~mask & 0777);
}

const CommitCalls kSystemCalls = {::fchown, ::fchmod, ::fsync, ::renameat};
CommitCalls g_calls = kSystemCalls;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Just before the rename: the entry must still be the file found at the start (existed,
// device, inode), else raises naming target. One put there since (by a flip of the name,
// or another writer) is not replaced. A file that was not there at the start may have
// come meanwhile, and is replaced if it is a regular file; the rename stays in this
// folder either way.
void RequireStillInPlace(const CResolvedPath& path, bool existed, std::uint64_t device,
                         std::uint64_t inode, const CString& target)
{
    struct stat now;
    if (::fstatat(path.Folder(), path.Leaf(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!existed)
            RefuseIfNotRegular(now, target);
        else if (now.st_dev != device || now.st_ino != inode)
            throw CFileException(CFileException::sharingViolation, 0, target);
    } else if (errno != ENOENT || existed) {
        throw CFileException(CFileException::sharingViolation, 0, target);
    }
}

// Removes from the folder the temporary files of runs that have ended. Only a regular
// file whose name is exactly ours is looked at. Two tests, both of which must say the
// writer is gone:
// - the pid in the name names no process (kill: ESRCH). A process that runs, or that we
//   may not signal (EPERM), keeps its file, as does one whose pid came back in use by
//   another process. This alone cannot see a writer in another pid namespace (a
//   container sharing the folder), on another machine (a network share) or under Wine's
//   process ids;
// - so the file's flock must also be free: a writer holds it from the file's creation
//   to its rename. The lock is taken without waiting, and the file removed while it is
//   held, only if the name still is that file.
// A file system without locks (flock fails otherwise) keeps every file. Nothing here may
// stop the write: a leftover that stays costs only its room on the disk.
void SweepLeftovers(int folder)
{
    struct CloseDir {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    // folder is an O_PATH descriptor, which cannot be read: the listing needs its own.
    UniqueFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing.Get() < 0)
        return;
    const std::unique_ptr<DIR, CloseDir> dir(::fdopendir(listing.Get()));
    if (!dir)
        return;
    listing.Release();  // closedir closes it now
    while (const dirent* entry = ::readdir(dir.get())) {
        // Backup names are Windows' alone (AtomicFileWin32.cpp): never swept here.
        TemporaryNameParts name;
        if (!ParseTemporaryName(entry->d_name, INT_MAX, name) || name.backup)
            continue;
        const unsigned long pid = name.pid;
        struct stat st;
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        // pid is 1 to INT_MAX (ParseTemporaryName): never 0 or negative, which would
        // ask about whole process groups.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        const UniqueFd file(::openat(folder, entry->d_name,
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened;
        if (file.Get() < 0 || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0 ||
            ::fstat(file.Get(), &opened) != 0 ||
            ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(opened, st))
            continue;
        ::unlinkat(folder, entry->d_name, 0);
    }
}

}  // namespace

CAtomicFile::CAtomicFile(const char* targetName) : m_target(targetName), m_path(m_target)
{
    struct stat st;
    if (::fstatat(m_path.Folder(), m_path.Leaf(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        RefuseIfNotRegular(st, m_target);
        m_found = {true, st.st_dev, st.st_ino, st.st_uid, st.st_gid, st.st_mode};
    } else if (errno != ENOENT) {
        Fail(errno, m_target);
    }
    Create();
}

CAtomicFile::CAtomicFile(const CFile& replaced)
    : m_target(replaced.GetFilePath()), m_path(replaced.m_path.Duplicate(m_target))
{
    struct stat st;
    if (::fstat(replaced.m_fd.Get(), &st) != 0)
        Fail(errno, m_target);
    m_found = {true, st.st_dev, st.st_ino, st.st_uid, st.st_gid, st.st_mode};
    Create();
}

void CAtomicFile::Create()
{
    SweepLeftovers(m_path.Folder());

    // Beside the file replaced, so the final rename never crosses file systems; O_EXCL,
    // so no other file is ever taken over (nor a link followed); a name with 64 random
    // bits, so that none can be planted ahead (a clash is then another writer's file, and
    // the next name is taken). Mode 0600 whatever the umask: no other user may open the
    // file while it is written, as one who held it open for writing would write into
    // the file after the rename; the target's mode comes only after the last write.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const CString name = MakeTemporaryName(
            m_path.Leaf(), static_cast<unsigned long>(::getpid()), SystemRandom64(m_target));
        UniqueFd file(
            ::openat(m_path.Folder(), name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (file.Get() < 0) {
            if (errno != EEXIST)
                Fail(errno, m_target);
            continue;
        }
        // The lock that keeps sweeps away. Between the open and the lock a sweep that
        // judged the pid gone (another pid namespace) may have taken it: then the sweep
        // removes the file, and this one tries another name. A file system without
        // locks has the pid test alone, and its sweeps remove nothing.
        if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                continue;
        } else {
            struct stat opened;
            struct stat named;
            if (::fstat(file.Get(), &opened) != 0)
                Fail(errno, m_target);
            // Swept before the lock was ours: the name is no longer this file.
            if (::fstatat(m_path.Folder(), name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                !SameFile(opened, named))
                continue;
        }
        // A second descriptor of the same open file holds the lock until the rename,
        // so that closing the written one first can report a late write error.
        m_lock.Reset(::fcntl(file.Get(), F_DUPFD_CLOEXEC, 0));
        if (m_lock.Get() < 0) {
            const int error = errno;
            ::unlinkat(m_path.Folder(), name, 0);
            Fail(error, m_target);
        }
        m_fd.Reset(file.Release());
        m_temporary = name;
        return;
    }
    Fail(EEXIST, m_target);
}

CAtomicFile::~CAtomicFile()
{
    Discard();
}

void CAtomicFile::Discard() noexcept
{
    m_fd.Reset(-1);
    // Removed while still locked, so that no sweep ever sees it unlocked.
    if (!m_temporary.IsEmpty())
        ::unlinkat(m_path.Folder(), m_temporary, 0);
    m_temporary.Empty();
    m_lock.Reset(-1);
}

void CAtomicFile::Reserve(std::size_t bytes)
{
#ifdef __linux__
    if (bytes == 0)
        return;
    // KEEP_SIZE: blocks only, so that the file never holds bytes nobody wrote.
    if (::fallocate(m_fd.Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        Fail(errno, m_target);
#else
    static_cast<void>(bytes);  // no portable way to reserve without writing
#endif
}

void CAtomicFile::Write(const void* buffer, std::size_t count)
{
    WriteWhole(m_fd.Get(), buffer, count, m_target);
}

void CAtomicFile::WriteGathered(const WritePiece* pieces, std::size_t count)
{
    std::size_t first = 0;  // the first piece not yet written whole
    std::size_t done = 0;   // bytes of it written
    while (first < count) {
        iovec batch[kMostPiecesAtOnce];
        std::size_t used = 0;
        std::size_t asked = 0;  // bytes
        for (std::size_t i = first; i < count && used < kMostPiecesAtOnce; ++i, ++used) {
            const std::size_t skip = i == first ? done : 0;
            // iovec has no const; writev only reads the pieces.
            batch[used] = {static_cast<char*>(const_cast<void*>(pieces[i].bytes)) + skip,
                           pieces[i].count - skip};
            asked += pieces[i].count - skip;
        }
        if (asked == 0) {  // empty pieces only: nothing to ask the system for
            first += used;
            continue;
        }
        const ssize_t n = ::writev(m_fd.Get(), batch, static_cast<int>(used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno, m_target);
        }
        if (n == 0)
            throw CFileException(CFileException::diskFull, 0, m_target);
        // The system may take fewer bytes than asked: on from where it stopped.
        for (auto left = static_cast<std::size_t>(n); left > 0;) {
            const std::size_t rest = pieces[first].count - done;
            if (left < rest) {
                done += left;
                break;
            }
            left -= rest;
            ++first;
            done = 0;
        }
    }
}

void CAtomicFile::Commit(bool durable)
{
    // The bytes are all written: only now does the file take the mode others may open it
    // with, just before the rename (until here it is 0600, the writer's alone). Before
    // the fsync, so that the disk holds the mode with the bytes.
    if (m_found.exists) {
        // The old file's owner and group, as found at the start. Only root may give a
        // file away: for anyone else fchown fails with EPERM, and then the group alone is
        // tried, which a member of it may set. Past that EPERM is no error: the new file
        // is the writer's own, as a file the writer had made anew would be.
        const auto owner = static_cast<uid_t>(m_found.owner);
        const auto group = static_cast<gid_t>(m_found.group);
        if (g_calls.fchown(m_fd.Get(), owner, group) != 0) {
            if (errno != EPERM)
                Fail(errno, m_target);
            if (g_calls.fchown(m_fd.Get(), static_cast<uid_t>(-1), group) != 0 && errno != EPERM)
                Fail(errno, m_target);
        }
        // The permission bits without set-user-id, set-group-id and sticky: a file
        // planted with them must not come back as a set-user-id file of ours. After
        // fchown, which may clear them itself.
        if (g_calls.fchmod(m_fd.Get(), static_cast<mode_t>(m_found.mode & 0777)) != 0)
            Fail(errno, m_target);
    } else if (g_calls.fchmod(m_fd.Get(), NewFileMode()) != 0) {
        Fail(errno, m_target);
    }
    if (durable && g_calls.fsync(m_fd.Get()) != 0)
        Fail(errno, m_target);
    // Closed here, not by the owner, so that a late write error is reported.
    if (::close(m_fd.Release()) != 0)
        Fail(errno, m_target);
    RequireStillInPlace(m_path, m_found.exists, m_found.device, m_found.inode, m_target);
    if (g_calls.renameat(m_path.Folder(), m_temporary, m_path.Folder(), m_path.Leaf()) != 0)
        Fail(errno, m_target);
    m_temporary.Empty();
    m_lock.Reset(-1);  // the file is in place: a sweep no longer looks at its name
    if (durable) {
        // The rename reaches the disk only with the folder that records it. A folder that
        // cannot be opened for reading, or a file system that cannot sync one (EINVAL),
        // goes without; any other failure is reported.
        const UniqueFd folder(::openat(m_path.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Get() >= 0 && g_calls.fsync(folder.Get()) != 0 && errno != EINVAL)
            Fail(errno, m_target);
    }
}

void SetCommitCallsForTesting(const CommitCalls* calls)
{
    g_calls = calls ? *calls : kSystemCalls;
}
