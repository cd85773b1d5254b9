// CFile on Win32: one handle from CreateFileA with share mode 0, so that while it is open
// every other open of the file fails with a sharing violation, and ours fails while
// anyone else has it open. The station scripts see the same rule from their side.
// Reparse points: name surrogates are refused, other kinds read as plain files
// (ReparseTag.h).

#include "file/CFile.h"

#include "Exceptions.h"
#include "KernelHandle.h"
#include "file/FileIdentity.h"
#include "file/ReparseTag.h"
#include "file/WriteWhole.h"

#include <windows.h>

#include <algorithm>

namespace {

// ReadFile and WriteFile move at most a DWORD of bytes a call; larger requests loop.
constexpr std::size_t kMaxChunk = 0x40000000;  // bytes, 1 GiB

HANDLE AsHandle(void* handle)
{
    return static_cast<HANDLE>(handle);
}

[[noreturn]] void Fail(DWORD error, const CString& fileName)
{
    throw CFileException(CFileException::CauseFromOsError(static_cast<long>(error)),
                         static_cast<long>(error), fileName);
}

DWORD AccessFor(unsigned openFlags)
{
    switch (openFlags & 0x3) {
    case CFile::modeReadWrite: return GENERIC_READ | GENERIC_WRITE;
    case CFile::modeWrite: return GENERIC_WRITE;
    default: return GENERIC_READ;
    }
}

}  // namespace

CFile::CFile(const char* fileName, unsigned openFlags)
    : m_fileName(fileName), m_handle(INVALID_HANDLE_VALUE)
{
    // OPEN_EXISTING: the station's files are made by its scripts, never by us.
    // OPEN_REPARSE_POINT: a link in the name's place is opened itself, not followed, and
    // then refused below.
    CKernelHandle handle(
        ::CreateFileA(fileName, AccessFor(openFlags), 0 /* no sharing */, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle)
        Fail(::GetLastError(), m_fileName);
    const auto refuse = [&](CFileException::Cause cause) {
        throw CFileException(cause, 0, m_fileName);
    };
    // Only a file on a disk has a length and an end: a device name (NUL, CON, COM1) or a
    // pipe reached through the name is refused. A folder never opens here (CreateFileA
    // needs FILE_FLAG_BACKUP_SEMANTICS for one).
    if (::GetFileType(handle.Get()) != FILE_TYPE_DISK)
        refuse(CFileException::invalidFile);
    // Tarvik runs elevated in a folder its operators write. A name surrogate there (a
    // symbolic link, a junction, a mount point: ReparseTag.h) could lead it to any file,
    // and any user may hard-link a file they cannot even read: either would put another
    // file's lines in the symbol, or this file's bytes elsewhere. Asked of the open
    // handle, so the answer is about the very file read.
    FileFacts facts;
    if (!FactsOf(handle.Get(), facts))
        Fail(::GetLastError(), m_fileName);
    const bool reparse = (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((reparse && IsRefusedReparseTag(facts.reparseTag)) || facts.links > 1)
        refuse(CFileException::accessDenied);
    if (reparse) {
        // A cloud placeholder, a deduplicated or compressed file: its bytes come through
        // the file system's filter, which a handle opened on the reparse point itself
        // passes by (a placeholder would read as not there, a deduplicated file as
        // zeros). Opened again the ordinary way, and that must be the same file: a name
        // surrogate put in its place between the two opens would be followed, to
        // another file.
        handle = CKernelHandle();  // closed first: neither open shares the file
        handle = CKernelHandle(::CreateFileA(fileName, AccessFor(openFlags), 0, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle)
            Fail(::GetLastError(), m_fileName);
        FileFacts reopened;
        if (!FactsOf(handle.Get(), reopened))
            Fail(::GetLastError(), m_fileName);
        if (reopened.identity != facts.identity || reopened.links > 1)
            refuse(CFileException::accessDenied);
    }
    m_handle = handle.Release();
}

CFile::~CFile()
{
    if (IsOpen())
        ::CloseHandle(AsHandle(m_handle));  // no destructor may throw; Close reports errors
}

bool CFile::IsOpen() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

std::uint64_t CFile::GetLength() const
{
    if (!IsOpen())
        Fail(ERROR_INVALID_HANDLE, m_fileName);
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(AsHandle(m_handle), &size))
        Fail(::GetLastError(), m_fileName);
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t CFile::Read(void* buffer, std::size_t count)
{
    if (!IsOpen())
        Fail(ERROR_INVALID_HANDLE, m_fileName);
    char* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const DWORD chunk = static_cast<DWORD>(std::min(count - done, kMaxChunk));
        DWORD got = 0;
        if (!::ReadFile(AsHandle(m_handle), out + done, chunk, &got, nullptr))
            Fail(::GetLastError(), m_fileName);
        if (got == 0)
            break;  // the end of the file
        done += got;
    }
    return done;
}

void WriteWhole(void* handle, const void* buffer, std::size_t count, const CString& fileName)
{
    const char* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const DWORD chunk = static_cast<DWORD>(std::min(count - done, kMaxChunk));
        DWORD put = 0;
        if (!::WriteFile(AsHandle(handle), in + done, chunk, &put, nullptr))
            Fail(::GetLastError(), fileName);
        if (put == 0)
            throw CFileException(CFileException::diskFull, 0, fileName);  // a short write
        done += put;
    }
}

void CFile::Write(const void* buffer, std::size_t count)
{
    if (!IsOpen())
        Fail(ERROR_INVALID_HANDLE, m_fileName);
    WriteWhole(m_handle, buffer, count, m_fileName);
}

std::uint64_t CFile::Seek(std::int64_t offset, unsigned from)
{
    if (!IsOpen())
        Fail(ERROR_INVALID_HANDLE, m_fileName);
    const DWORD method = from == end ? FILE_END : from == current ? FILE_CURRENT : FILE_BEGIN;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER at;
    if (!::SetFilePointerEx(AsHandle(m_handle), distance, &at, method))
        Fail(::GetLastError(), m_fileName);  // before the start: ERROR_NEGATIVE_SEEK, badSeek
    return static_cast<std::uint64_t>(at.QuadPart);
}

void CFile::SetLength(std::uint64_t length)
{
    if (!IsOpen())
        Fail(ERROR_INVALID_HANDLE, m_fileName);
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFilePointerEx(AsHandle(m_handle), to, nullptr, FILE_BEGIN))
        Fail(::GetLastError(), m_fileName);
    if (!::SetEndOfFile(AsHandle(m_handle)))
        Fail(::GetLastError(), m_fileName);
}

void CFile::Flush()
{
    if (!IsOpen())
        Fail(ERROR_INVALID_HANDLE, m_fileName);
    if (!::FlushFileBuffers(AsHandle(m_handle)))
        Fail(::GetLastError(), m_fileName);
}

void CFile::Close()
{
    if (!IsOpen())
        return;
    const HANDLE handle = AsHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;  // closed whatever CloseHandle says: never twice
    if (!::CloseHandle(handle))
        Fail(::GetLastError(), m_fileName);
}
