#include "file/FileLock.h"

#include "Exceptions.h"
#include "KernelHandle.h"
#include "file/FileIdentity.h"

namespace {

[[noreturn]] void Fail(DWORD error, const char* fileName)
{
    throw CFileException(CFileException::CauseFromOsError(static_cast<long>(error)),
                         static_cast<long>(error), fileName);
}

// The byte locked: past any data the file could hold, so that nobody's read of it meets
// the lock.
constexpr DWORD kLockedOffsetHigh = 0x7FFFFFFF;

OVERLAPPED LockedByte()
{
    OVERLAPPED at{};
    at.OffsetHigh = kLockedOffsetHigh;
    return at;
}

}  // namespace

CFileLock::CFileLock(const char* fileName, unsigned waitMs)
{
    // GENERIC_READ: LockFileEx asks for read or write access. FILE_FLAG_OPEN_REPARSE_POINT
    // opens a link itself, which is then refused.
    CKernelHandle file(::CreateFileA(
        fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        Fail(::GetLastError(), fileName);
    FileFacts kind;
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK || !KindOf(file.Get(), kind))
        throw CFileException(CFileException::invalidFile, 0, fileName);
    if ((kind.attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
        kind.links > 1)
        throw CFileException(CFileException::accessDenied, 0, fileName);
    // Polled: LockFileEx waits without a timeout or not at all.
    const ULONGLONG deadline = ::GetTickCount64() + waitMs;
    for (;;) {
        OVERLAPPED at = LockedByte();
        if (::LockFileEx(file.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                         &at))
            break;
        const DWORD error = ::GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
            Fail(error, fileName);
        if (::GetTickCount64() >= deadline)
            throw CFileException(CFileException::lockViolation, static_cast<long>(error), fileName);
        ::Sleep(1);
    }
    m_handle.reset(file.Release());
}

void CFileLock::Unlocker::operator()(void* handle) const
{
    OVERLAPPED at = LockedByte();
    ::UnlockFileEx(static_cast<HANDLE>(handle), 0, 1, 0, &at);
    ::CloseHandle(static_cast<HANDLE>(handle));
}
