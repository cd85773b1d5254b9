// CAtomicFile on Win32: the new bytes go to a temporary file beside the target, which
// MoveFileExA then puts in the target's place. A target that someone holds open without
// sharing cannot be replaced (ERROR_SHARING_VIOLATION or ERROR_ACCESS_DENIED): Commit
// fails, the target keeps its bytes and the temporary file is deleted.

#include "AtomicFile.h"

#include "Exceptions.h"
#include "WriteWhole.h"

#include <windows.h>

#include <atomic>

namespace {

HANDLE AsHandle(void* handle)
{
    return static_cast<HANDLE>(handle);
}

} // namespace

CAtomicFile::CAtomicFile(const char* targetName)
    : m_target(targetName), m_handle(INVALID_HANDLE_VALUE)
{
    static std::atomic<unsigned> counter{0};
    // "QR.bmp" -> "QR.bmp.~tarvik-<pid>-<n>": same folder, so the move never crosses
    // volumes; CREATE_NEW, so no other file is ever taken over; share mode 0, so nobody
    // reads the file while it is half written.
    for (int attempt = 0; attempt < 100; ++attempt) {
        CString name;
        name.Format("%s.~tarvik-%lu-%u", targetName, static_cast<unsigned long>(::GetCurrentProcessId()),
                    counter.fetch_add(1));
        const HANDLE handle = ::CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            m_handle = handle;
            m_temporary = name;
            return;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            throw CFileException(CFileException::CauseFromOsError(static_cast<long>(error)),
                                 static_cast<long>(error), m_target);
    }
    throw CFileException(CFileException::CauseFromOsError(ERROR_FILE_EXISTS), ERROR_FILE_EXISTS, m_target);
}

CAtomicFile::~CAtomicFile()
{
    Discard();
}

void CAtomicFile::Discard() noexcept
{
    if (m_handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(AsHandle(m_handle));  // being thrown away: its errors do not matter
    m_handle = INVALID_HANDLE_VALUE;
    if (!m_temporary.IsEmpty())
        ::DeleteFileA(m_temporary);
    m_temporary.Empty();
}

// A member on every platform; only the POSIX one has work to do.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
void CAtomicFile::Reserve(std::size_t bytes)
{
    // Nothing reserved: the flush this spares is ext4's, and a station's disk is NTFS.
    // A full disk still shows at the write.
    static_cast<void>(bytes);
}

void CAtomicFile::Write(const void* buffer, std::size_t count)
{
    if (m_handle == INVALID_HANDLE_VALUE)
        throw CFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_target);
    // A failure leaves the temporary file to the destructor, which removes it.
    WriteWhole(m_handle, buffer, count, m_target);
}

void CAtomicFile::Commit(bool durable)
{
    if (m_handle == INVALID_HANDLE_VALUE)
        throw CFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_target);
    // Every failure below reports GetLastError of the failing call, then removes the
    // temporary file (Discard keeps no error of its own).
    const auto fail = [this]() {
        const DWORD error = ::GetLastError();
        Discard();
        throw CFileException(CFileException::CauseFromOsError(static_cast<long>(error)),
                             static_cast<long>(error), m_target);
    };
    if (durable && !::FlushFileBuffers(AsHandle(m_handle)))
        fail();
    const HANDLE handle = AsHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle))
        fail();
    // WRITE_THROUGH: MoveFileExA returns once the move itself is on the disk.
    if (!::MoveFileExA(m_temporary, m_target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail();
    m_temporary.Empty();
}
