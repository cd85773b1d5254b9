#include "AtomicFile.h"

#include "Exceptions.h"
#include "TemporaryName.h"
#include "WriteWhole.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(int error, const CString& target)
{
    throw CFileException(CFileException::CauseFromOsError(error), error, target);
}

// The folder that holds path: "." for a bare name, "/" for a file at the root.
CString FolderOf(const CString& path)
{
    for (int i = path.GetLength() - 1; i >= 0; --i)
        if (path[i] == '/')
            return i == 0 ? CString("/") : path.Left(i);
    return CString(".");
}

// The file that target's name stands for: the name itself, or for a symbolic link the
// file at the end of its links. A link that leads nowhere or round in a loop raises
// (ENOENT, ELOOP) naming the target.
CString FileToReplace(const CString& target)
{
    struct stat st;
    if (::lstat(target, &st) != 0) {
        if (errno == ENOENT)
            return target;  // a new file: nothing to follow
        Fail(errno, target);
    }
    if (!S_ISLNK(st.st_mode))
        return target;
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(target, nullptr),
                                                               &std::free);
    if (!resolved)
        Fail(errno, target);
    return CString(resolved.get());
}

// Refuses, before anything is written, a file that is there but is no regular file:
// putting a plain file in the place of a FIFO, a device or a folder is not replacing
// it. stat opens nothing, so no device is woken and no FIFO waited on.
void RefuseIfNotRegular(const CString& file, const CString& target)
{
    struct stat st;
    if (::stat(file, &st) != 0) {
        if (errno == ENOENT)
            return;
        Fail(errno, target);
    }
    if (!S_ISREG(st.st_mode))
        throw CFileException(S_ISDIR(st.st_mode) ? CFileException::accessDenied
                                                 : CFileException::invalidFile,
                             S_ISDIR(st.st_mode) ? EISDIR : 0, target);
}

// Removes from folder the temporary files of ours whose process no longer runs. Only a
// regular file whose name is exactly ours is looked at; a process that runs (or that
// we may not signal, EPERM) keeps its file, as does one whose pid came back in use by
// another process, until that one ends too. Nothing here may stop the write: a
// leftover that stays costs only its room on the disk.
void SweepLeftovers(const CString& folder)
{
    struct CloseDir {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder));
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        unsigned long pid = 0;
        if (!ParseTemporaryName(entry->d_name, INT_MAX, pid))
            continue;
        struct stat st;
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        // pid is 1 to INT_MAX (ParseTemporaryName): never 0 or negative, which would
        // ask about whole process groups.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlinkat(dirFd, entry->d_name, 0);
    }
}

}  // namespace

CAtomicFile::CAtomicFile(const char* targetName) : m_target(targetName), m_fd(-1)
{
    m_replaced = FileToReplace(m_target);
    RefuseIfNotRegular(m_replaced, m_target);
    SweepLeftovers(FolderOf(m_replaced));

    static std::atomic<unsigned> counter{0};
    // Beside the file replaced, so the final rename never crosses file systems; O_EXCL,
    // so no other file is ever taken over (nor a link followed).
    for (int attempt = 0; attempt < 100; ++attempt) {
        const CString name = MakeTemporaryName(m_replaced, static_cast<unsigned long>(::getpid()),
                                               counter.fetch_add(1));
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_temporary = name;
            return;
        }
        if (errno != EEXIST)
            Fail(errno, m_target);
    }
    Fail(EEXIST, m_target);
}

CAtomicFile::~CAtomicFile()
{
    Discard();
}

void CAtomicFile::Discard() noexcept
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.IsEmpty())
        ::unlink(m_temporary);
    m_temporary.Empty();
}

void CAtomicFile::Reserve(std::size_t bytes)
{
#ifdef __linux__
    if (bytes == 0)
        return;
    // KEEP_SIZE: blocks only, so that the file never holds bytes nobody wrote.
    if (::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        Fail(errno, m_target);
#else
    static_cast<void>(bytes);  // no portable way to reserve without writing
#endif
}

void CAtomicFile::Write(const void* buffer, std::size_t count)
{
    WriteWhole(m_fd, buffer, count, m_target);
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
        const ssize_t n = ::writev(m_fd, batch, static_cast<int>(used));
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
    struct stat old;
    if (::stat(m_replaced, &old) == 0) {
        if (!S_ISREG(old.st_mode))  // became something else while we wrote
            throw CFileException(CFileException::invalidFile, 0, m_target);
        // The old file's owner and group. Only root may give a file away: for anyone
        // else fchown fails with EPERM, and then the group alone is tried, which a
        // member of it may set. Past that EPERM is no error: the new file is the
        // writer's own, as a file the writer had made anew would be.
        if (::fchown(m_fd, old.st_uid, old.st_gid) != 0) {
            if (errno != EPERM)
                Fail(errno, m_target);
            if (::fchown(m_fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM)
                Fail(errno, m_target);
        }
        // The permission bits without set-user-id, set-group-id and sticky: a file
        // planted with them must not come back as a set-user-id file of ours. After
        // fchown, which may clear them itself.
        if (::fchmod(m_fd, old.st_mode & 0777) != 0)
            Fail(errno, m_target);
    } else if (errno != ENOENT) {
        Fail(errno, m_target);
    }
    if (durable && ::fsync(m_fd) != 0)
        Fail(errno, m_target);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        Fail(errno, m_target);
    if (::rename(m_temporary, m_replaced) != 0)
        Fail(errno, m_target);
    m_temporary.Empty();
    if (durable) {
        // The rename itself must reach the disk too: sync the folder that holds it.
        const int dir = ::open(FolderOf(m_replaced), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            // The new file is in place whatever this says; a folder that cannot be
            // synced (some file systems refuse) only weakens the power-cut guarantee.
            ::fsync(dir);
            ::close(dir);
        }
    }
}
