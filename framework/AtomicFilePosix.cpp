#include "AtomicFile.h"

#include "Exceptions.h"
#include "WriteWhole.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(int error, const CString& target)
{
    throw CFileException(CFileException::CauseFromOsError(error), error, target);
}

} // namespace

CAtomicFile::CAtomicFile(const char* targetName)
    : m_target(targetName), m_fd(-1)
{
    static std::atomic<unsigned> counter{0};
    // "QR.bmp" -> "QR.bmp.~tarvik-<pid>-<n>": same folder, so the final rename never
    // crosses file systems; O_EXCL, so no other file is ever taken over.
    for (int attempt = 0; attempt < 100; ++attempt) {
        CString name;
        name.Format("%s.~tarvik-%ld-%u", targetName, static_cast<long>(::getpid()),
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
    if (::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS)
        Fail(errno, m_target);
#else
    static_cast<void>(bytes);  // no portable way to reserve without writing
#endif
}

void CAtomicFile::Write(const void* buffer, std::size_t count)
{
    WriteWhole(m_fd, buffer, count, m_target);
}

void CAtomicFile::Commit(bool durable)
{
    struct stat old;
    if (::stat(m_target, &old) == 0 && ::fchmod(m_fd, old.st_mode & 07777) != 0)
        Fail(errno, m_target);
    if (durable && ::fsync(m_fd) != 0)
        Fail(errno, m_target);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        Fail(errno, m_target);
    if (::rename(m_temporary, m_target) != 0)
        Fail(errno, m_target);
    m_temporary.Empty();
    if (durable) {
        // The rename itself must reach the disk too: sync the folder that holds it.
        CString folder(".");
        const int slash = m_target.GetLength() - 1;
        for (int i = slash; i >= 0; --i)
            if (m_target[i] == '/') {
                folder = i == 0 ? CString("/") : m_target.Left(i);
                break;
            }
        const int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            // The new file is in place whatever this says; a folder that cannot be
            // synced (some file systems refuse) only weakens the power-cut guarantee.
            ::fsync(dir);
            ::close(dir);
        }
    }
}
