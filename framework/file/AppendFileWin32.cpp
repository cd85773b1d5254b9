#include "file/AppendFile.h"

#include "Exceptions.h"
#include "file/FileIdentity.h"
#include "file/WriteWhole.h"

#include <windows.h>

namespace {

HANDLE AsHandle(void* handle)
{
    return static_cast<HANDLE>(handle);
}

[[noreturn]] void Fail(DWORD error, const CString& fileName)
{
    throw CFileException(CFileException::CauseFromOsError(static_cast<long>(error)),
                         static_cast<long>(error), fileName);
}

}  // namespace

void CAppendFile::HandleCloser::operator()(void* handle) const
{
    ::CloseHandle(AsHandle(handle));  // nothing to report from a destructor
}

CAppendFile::CAppendFile(const char* fileName) : m_fileName(fileName)
{
    // FILE_APPEND_DATA without FILE_WRITE_DATA: the system puts every write at the end
    // of the file. FILE_READ_DATA for the last byte. Every sharing mode: another reader
    // or appender (tarvik-label, a collecting script) never makes either of us fail.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, which is then refused.
    // FILE_FLAG_WRITE_THROUGH: each write reaches the disk before WriteFile returns, with
    // the file's new size, which a handle without FILE_WRITE_DATA may not be able to ask
    // of FlushFileBuffers (documented for GENERIC_WRITE handles).
    const HANDLE handle = ::CreateFileA(
        fileName, FILE_READ_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        Fail(::GetLastError(), m_fileName);
    m_handle.reset(handle);
    FileFacts kind;
    if (::GetFileType(handle) != FILE_TYPE_DISK || !KindOf(handle, kind))
        throw CFileException(CFileException::invalidFile, 0, m_fileName);
    if ((kind.attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
        kind.links > 1)
        throw CFileException(CFileException::accessDenied, 0, m_fileName);
}

CAppendFile::~CAppendFile() = default;

std::uint64_t CAppendFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(AsHandle(m_handle.get()), &size))
        Fail(::GetLastError(), m_fileName);
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool CAppendFile::EndsWithLineFeed() const
{
    const std::uint64_t length = GetLength();
    if (length == 0)
        return true;
    // A read at an offset of its own: an appending handle's writes go to the end anyway.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>((length - 1) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>((length - 1) >> 32);
    char last = 0;
    DWORD got = 0;
    if (!::ReadFile(AsHandle(m_handle.get()), &last, 1, &got, &at) &&
        ::GetLastError() != ERROR_HANDLE_EOF)
        Fail(::GetLastError(), m_fileName);
    return got == 1 && last == '\n';
}

void CAppendFile::Append(const void* bytes, std::size_t count)
{
    WriteWhole(m_handle.get(), bytes, count, m_fileName);
}

void CAppendFile::Flush()
{
    if (!::FlushFileBuffers(AsHandle(m_handle.get())))
        Fail(::GetLastError(), m_fileName);
}

void CAppendFile::RenameReplacing(const char* from, const char* to)
{
    if (!::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING))
        Fail(::GetLastError(), from);
}
