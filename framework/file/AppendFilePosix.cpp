#include "file/AppendFile.h"

#include "Exceptions.h"
#include "file/WriteWhole.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(int error, const CString& fileName)
{
    throw CFileException(CFileException::CauseFromOsError(error), error, fileName);
}

}  // namespace

// O_NOFOLLOW: a link in the file's place is refused (ELOOP); O_NONBLOCK: a FIFO there
// does not hold the open until a reader comes (it is refused just below).
CAppendFile::CAppendFile(const char* fileName)
    : m_fileName(fileName),
      m_fd(
          ::open(fileName, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644))
{
    if (m_fd.Get() < 0)
        Fail(errno == ELOOP ? EACCES : errno, m_fileName);
    struct stat st {};
    if (::fstat(m_fd.Get(), &st) != 0)
        Fail(errno, m_fileName);
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1) {
        throw CFileException(S_ISREG(st.st_mode) ? CFileException::accessDenied
                                                 : CFileException::invalidFile,
                             0, m_fileName);
    }
}

CAppendFile::~CAppendFile() = default;

std::uint64_t CAppendFile::GetLength() const
{
    struct stat st {};
    if (::fstat(m_fd.Get(), &st) != 0)
        Fail(errno, m_fileName);
    return static_cast<std::uint64_t>(st.st_size);
}

bool CAppendFile::EndsWithLineFeed() const
{
    const std::uint64_t length = GetLength();
    if (length == 0)
        return true;
    char last = 0;
    const ssize_t got = ::pread(m_fd.Get(), &last, 1, static_cast<off_t>(length - 1));
    if (got < 0)
        Fail(errno, m_fileName);
    return got == 1 && last == '\n';
}

void CAppendFile::Append(const void* bytes, std::size_t count)
{
    WriteWhole(m_fd.Get(), bytes, count, m_fileName);
}

void CAppendFile::Flush()
{
    if (::fdatasync(m_fd.Get()) != 0)
        Fail(errno, m_fileName);
}

void CAppendFile::RenameReplacing(const char* from, const char* to)
{
    if (std::rename(from, to) != 0)
        Fail(errno, from);
}
