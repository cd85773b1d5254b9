#include "file/FileLock.h"

#include "Exceptions.h"
#include "file/UniqueFd.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

[[noreturn]] void Fail(int error, const char* fileName)
{
    throw CFileException(CFileException::CauseFromOsError(error), error, fileName);
}

}  // namespace

CFileLock::CFileLock(const char* fileName, unsigned waitMs)
{
    // O_NOFOLLOW: a link in the file's place is refused (ELOOP); O_NONBLOCK: a FIFO there
    // does not hold the open (it is refused just below).
    UniqueFd fd(::open(fileName, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (fd.Get() < 0)
        Fail(errno == ELOOP ? EACCES : errno, fileName);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        Fail(errno, fileName);
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1)
        throw CFileException(S_ISREG(st.st_mode) ? CFileException::accessDenied
                                                 : CFileException::invalidFile,
                             0, fileName);
    // Polled: flock has no timeout, and a holder is only ever one line's write.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            Fail(errno, fileName);
        if (std::chrono::steady_clock::now() >= deadline)
            throw CFileException(CFileException::lockViolation, EWOULDBLOCK, fileName);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_fd.Reset(fd.Release());
}
