#include "file/CFile.h"

#include "Exceptions.h"
#include "file/WriteWhole.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CFile::CFile(const char* fileName, unsigned openFlags) : m_fileName(fileName), m_path(m_fileName)
{
    const unsigned access = openFlags & 0x3;
    const int mode = access == modeReadWrite ? O_RDWR : access == modeWrite ? O_WRONLY : O_RDONLY;
    // O_NONBLOCK: a FIFO put where a station file belongs would otherwise hold the open
    // until some writer came; O_NOCTTY: a terminal never becomes ours by being opened;
    // O_NOFOLLOW: a link put in the name's place since it was resolved is refused, not
    // followed.
    UniqueFd opened(::openat(m_path.Folder(), m_path.Leaf(),
                             mode | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    const int fd = opened.Get();
    if (fd < 0)
        ThrowLastFileError(m_fileName);
    const auto fail = [&](int error) {
        throw CFileException(error != 0 ? CFileException::CauseFromOsError(error)
                                        : CFileException::invalidFile,
                             error, m_fileName);
    };
    // Only a regular file has a length and an end: a FIFO would block the first read,
    // /dev/zero would never end, a folder cannot be read as bytes.
    struct stat st;
    if (::fstat(fd, &st) != 0)
        fail(errno);
    if (!S_ISREG(st.st_mode))
        fail(S_ISDIR(st.st_mode) ? EISDIR : 0);
    // Back to blocking reads and writes now that it is known to be a file; for a regular
    // file the flag changes nothing today, but no later call should depend on that.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        fail(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        fail(errno);
    m_fd.Reset(opened.Release());
}

CFile::~CFile() = default;  // the lock goes with the descriptor

bool CFile::IsOpen() const
{
    return m_fd.Get() >= 0;
}

std::uint64_t CFile::GetLength() const
{
    struct stat st;
    if (::fstat(m_fd.Get(), &st) != 0)
        ThrowLastFileError(m_fileName);
    return static_cast<std::uint64_t>(st.st_size);
}

std::size_t CFile::Read(void* buffer, std::size_t count)
{
    char* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd.Get(), out + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastFileError(m_fileName);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void WriteWhole(int fd, const void* buffer, std::size_t count, const CString& fileName)
{
    const char* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastFileError(fileName);
        }
        if (n == 0)
            throw CFileException(CFileException::diskFull, 0, fileName);
        done += static_cast<std::size_t>(n);
    }
}

void CFile::Write(const void* buffer, std::size_t count)
{
    WriteWhole(m_fd.Get(), buffer, count, m_fileName);
}

std::uint64_t CFile::Seek(std::int64_t offset, unsigned from)
{
    const int whence = from == end ? SEEK_END : from == current ? SEEK_CUR : SEEK_SET;
    const off_t at = ::lseek(m_fd.Get(), static_cast<off_t>(offset), whence);
    if (at < 0)
        ThrowLastFileError(m_fileName);
    return static_cast<std::uint64_t>(at);
}

void CFile::SetLength(std::uint64_t length)
{
    if (::ftruncate(m_fd.Get(), static_cast<off_t>(length)) != 0)
        ThrowLastFileError(m_fileName);
    Seek(static_cast<std::int64_t>(length), begin);
}

void CFile::Flush()
{
    if (::fsync(m_fd.Get()) != 0)
        ThrowLastFileError(m_fileName);
}

void CFile::Close()
{
    if (m_fd.Get() < 0)
        return;
    if (::close(m_fd.Release()) != 0)
        ThrowLastFileError(m_fileName);
}
