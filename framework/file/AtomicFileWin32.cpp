// CAtomicFile on Win32: the new bytes go to a temporary file beside the target, which then
// takes the target's place: ReplaceFileA when the target exists, so that the file keeps
// its attributes (hidden, archive, ...), ACLs, owner and short name, MoveFileExA when it
// does not exist yet. A target that someone holds open without sharing cannot be
// replaced: after a few tries Commit fails, the target keeps its bytes and the temporary
// file is deleted.
// Waiting out a holder blocks the caller (the GUI thread, for QR.bmp) for at most about
// half a second. On Windows ReplaceFileA puts the new file in place with one rename;
// Wine's (8.0) moves the old file aside first, so there a reader may for a moment find
// no file at all.
// A target that is a reparse point (a symbolic link, a junction, a mount point) or that
// has other hard links is refused, before anything is written and again just before the
// replacement: Tarvik runs elevated in a folder its operators write, and any of them may
// make a junction or hard-link a file they cannot write. The replacement also needs the
// file found at the start (its volume serial number and file index) still in place.

#include "file/AtomicFile.h"

#include "Exceptions.h"
#include "file/LargeBuffer.h"
#include "file/TemporaryName.h"
#include "file/WriteWhole.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

HANDLE AsHandle(void* handle)
{
    return static_cast<HANDLE>(handle);
}

[[noreturn]] void Fail(DWORD error, const CString& target)
{
    throw CFileException(CFileException::CauseFromOsError(static_cast<long>(error)),
                         static_cast<long>(error), target);
}

// The folder that holds path, with its separator ("dir\" or "" for a bare name), so that
// a file name can follow it as it is.
CString FolderPrefixOf(const CString& path)
{
    for (int i = path.GetLength() - 1; i >= 0; --i)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':')
            return path.Left(i + 1);
    return CString();
}

// Whether the process pid has ended. OpenProcess fails with ERROR_INVALID_PARAMETER for
// an id that no process has; a process that ended while someone still holds a handle to
// it keeps its id, and is seen as ended by its signalled handle. Any other answer (access
// denied: another user's process) counts as running.
bool ProcessHasEnded(unsigned long pid)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                         static_cast<DWORD>(pid));
    if (!process)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

// Removes from the folder the temporary files of ours whose process no longer runs. The
// wildcard may also match short names, so every long name is checked in full; folders
// and reparse points (links) are left alone. The pid is only a first filter: a writer
// the pid cannot show (on another machine sharing the folder, or under Wine, whose
// process ids are its own) is kept safe by its handle, as a writer holds its temporary
// file open without sharing from creation to the move, and DeleteFileA fails with a
// sharing violation on a file held so. Nothing here may stop the write: a leftover that
// stays costs only its room on the disk.
void SweepLeftovers(const CString& folderPrefix)
{
    WIN32_FIND_DATAA found;
    const HANDLE search = ::FindFirstFileA(folderPrefix + "*.~tarvik-*", &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        unsigned long pid = 0;
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                0 ||
            !ParseTemporaryName(found.cFileName, 0xFFFFFFFFul, pid))
            continue;
        if (ProcessHasEnded(pid))
            ::DeleteFileA(folderPrefix + found.cFileName);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
}

// Whether an error is another program holding the file for a moment (a virus scanner,
// the search indexer), which is worth waiting out.
bool IsSharingError(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// Pauses before the tries after the first, in milliseconds: 525 in all.
constexpr DWORD kRetryPauses[] = {25, 50, 100, 150, 200};

// The attributes a replaced file keeps (read-only never reaches here: such a file is
// not replaced).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The full path of name. ReplaceFileA is given full paths: Wine's (8.0) fails with
// ERROR_DIRECTORY on a bare file name, and a full path means the same file on Windows.
CString FullPathOf(const CString& name)
{
    CString path;
    DWORD size = MAX_PATH;
    for (;;) {
        char* buffer = path.GetBuffer(static_cast<int>(size));
        const DWORD length = ::GetFullPathNameA(name, size, buffer, nullptr);
        if (length == 0)
            Fail(::GetLastError(), name);
        if (length < size) {
            path.ReleaseBuffer(static_cast<int>(length));
            return path;
        }
        path.ReleaseBuffer(0);
        size = length;  // the room needed, with the NUL
    }
}

// Whether someone holds the file in a way that keeps it from being replaced: the
// replacement removes the old file, so it needs DELETE access, which any holder that
// does not share delete keeps out. Asked before ReplaceFileA, so that a held file is
// waited for, or refused, without ReplaceFileA starting anything (Wine's leaves a
// stray rfc*.tmp beside a file it could not replace). Returns the error, or 0.
DWORD HoldersError(const CString& path)
{
    const HANDLE probe =
        ::CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    ::CloseHandle(probe);
    return 0;
}

// What is in path's place: exists false when nothing is; then the file's volume serial
// number and index. Raises, naming target, for what is never replaced: a folder, a
// reparse point, a file with other hard links. Returns 0, or the error of a look that
// failed otherwise (a sharing violation is waited out by the caller). Asks for the
// attributes alone, which no holder's share mode keeps out, and opens a link itself.
DWORD LookAt(const CString& path, const CString& target, bool& exists, std::uint64_t& volume,
             std::uint64_t& index)
{
    exists = false;
    const HANDLE probe = ::CreateFileA(
        path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL known = ::GetFileInformationByHandle(probe, &info);
    const DWORD error = ::GetLastError();
    ::CloseHandle(probe);
    if (!known)
        return error;
    // A folder where the file goes; devices have reserved names (NUL, CON) never ours.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        Fail(ERROR_ACCESS_DENIED, target);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || info.nNumberOfLinks > 1)
        throw CFileException(CFileException::accessDenied, 0, target);
    exists = true;
    volume = info.dwVolumeSerialNumber;
    index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return 0;
}

// Replaces the existing file path by replacement, keeping path's attributes; false with
// GetLastError when it did not.
bool ReplaceExisting(const CString& path, const CString& replacement)
{
    const DWORD before = ::GetFileAttributesA(path);
    if (!::ReplaceFileA(path, replacement, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr))
        return false;
    // ReplaceFileA carries the attributes over on Windows; Wine's (8.0) does not. Set
    // again only when they differ, so on Windows this does nothing. A failure here is
    // not the write's: the new bytes are in place.
    const DWORD after = ::GetFileAttributesA(path);
    if (before != INVALID_FILE_ATTRIBUTES && after != INVALID_FILE_ATTRIBUTES &&
        (before & kKeptAttributes) != (after & kKeptAttributes))
        ::SetFileAttributesA(path, (after & ~kKeptAttributes) | (before & kKeptAttributes));
    return true;
}

// True when temporary is still the file this run made (volume, index), with no other
// name: in a folder others may write, the closed temporary file could otherwise have
// been swapped for a link to another file by now, and ReplaceFileA, running elevated,
// would put that file in the target's place with the target's ACL. Raises, naming
// target, when it is not; returns the error of a look that failed otherwise.
DWORD CheckTemporary(const CString& temporary, const CString& target, const FileIdentity& made)
{
    bool exists = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    const DWORD error = LookAt(temporary, target, exists, volume, index);
    if (error != 0)
        return error;
    if (!exists || volume != made.volume || index != made.index)
        throw CFileException(CFileException::sharingViolation, 0, target);
    return 0;
}

// One try at putting temporary in path's place: 0 when done (replaced: over an existing
// file), or the error that stopped it. The file found at the start (existed, volume,
// index) must still be there, else raises naming target; a file that was not there may
// have come meanwhile (another writer), and is replaced properly. The temporary file is
// checked last, just before the move, so that the waits before it leave no gap.
DWORD PutInPlace(const CString& path, const CString& temporary, const CString& target, bool existed,
                 std::uint64_t volume, std::uint64_t index, const FileIdentity& made,
                 bool& replaced)
{
    bool exists = false;
    std::uint64_t nowVolume = 0;
    std::uint64_t nowIndex = 0;
    DWORD error = LookAt(path, target, exists, nowVolume, nowIndex);
    if (error != 0)
        return error;
    if (existed && (!exists || nowVolume != volume || nowIndex != index))
        throw CFileException(CFileException::sharingViolation, 0, target);
    if (exists) {
        error = HoldersError(path);
        if (error != 0)
            return error;
    }
    error = CheckTemporary(temporary, target, made);
    if (error != 0)
        return error;
    if (!exists) {
        // A new file. No REPLACE_EXISTING: should one appear meanwhile, the next try
        // replaces it properly. WRITE_THROUGH: returns once the move is on disk.
        if (::MoveFileExA(temporary, path, MOVEFILE_WRITE_THROUGH))
            return 0;
    } else if (ReplaceExisting(path, temporary)) {
        replaced = true;
        return 0;
    }
    return ::GetLastError();
}

}  // namespace

CAtomicFile::CAtomicFile(const char* targetName)
    : m_target(targetName), m_handle(INVALID_HANDLE_VALUE)
{
    m_replaced = FullPathOf(m_target);
    // What is refused is refused before anything is written. A look that fails for
    // another reason (a holder) leaves the judgement to Commit, which waits such out.
    bool exists = false;
    if (LookAt(m_replaced, m_target, exists, m_found.device, m_found.inode) == 0)
        m_found.exists = exists;
    Create();
}

CAtomicFile::CAtomicFile(const CFile& replaced)
    : m_target(replaced.GetFilePath()), m_handle(INVALID_HANDLE_VALUE)
{
    m_replaced = FullPathOf(m_target);
    // The file CFile opened, and checked, is the one the replacement must find.
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(AsHandle(replaced.m_handle), &info))
        Fail(::GetLastError(), m_target);
    m_found.exists = true;
    m_found.device = info.dwVolumeSerialNumber;
    m_found.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    Create();
}

void CAtomicFile::Create()
{
    const CString folder = FolderPrefixOf(m_replaced);
    SweepLeftovers(folder);

    static std::atomic<unsigned> counter{0};
    // Same folder, so the move never crosses volumes; CREATE_NEW, so no other file is
    // ever taken over; share mode 0, so nobody reads the file while it is half written.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const CString name =
            MakeTemporaryName(m_replaced, ::GetCurrentProcessId(), counter.fetch_add(1));
        const HANDLE handle = ::CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            m_handle = handle;
            m_temporary = name;
            // Which file it is, for the check before the move (CheckTemporary).
            BY_HANDLE_FILE_INFORMATION info;
            if (!::GetFileInformationByHandle(handle, &info))
                Fail(::GetLastError(), m_target);  // the destructor removes the file
            m_made.volume = info.dwVolumeSerialNumber;
            m_made.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
            return;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            Fail(error, m_target);
    }
    Fail(ERROR_FILE_EXISTS, m_target);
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

void CAtomicFile::WriteGathered(const WritePiece* pieces, std::size_t count)
{
    std::size_t total = 0;  // bytes
    for (std::size_t i = 0; i < count; ++i)
        total += pieces[i].count;
    if (total == 0)
        return;
    const LargeBuffer joined = AllocateLargeBuffer(total);
    if (!joined)
        throw CMemoryException();
    unsigned char* at = joined.get();
    for (std::size_t i = 0; i < count; ++i) {
        if (pieces[i].count != 0)
            std::memcpy(at, pieces[i].bytes, pieces[i].count);
        at += pieces[i].count;
    }
    Write(joined.get(), total);
}

void CAtomicFile::Commit(bool durable)
{
    if (m_handle == INVALID_HANDLE_VALUE)
        throw CFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_target);
    // Every failure below reports the error of the failing call, then removes the
    // temporary file (Discard keeps no error of its own); for a file refused or changed,
    // raised by PutInPlace, the destructor removes it.
    const auto fail = [this](DWORD error) {
        Discard();
        Fail(error, m_target);
    };
    if (durable && !::FlushFileBuffers(AsHandle(m_handle)))
        fail(::GetLastError());
    const HANDLE handle = AsHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle))
        fail(::GetLastError());

    bool replaced = false;
    for (int attempt = 0;; ++attempt) {
        const DWORD error = PutInPlace(m_replaced, m_temporary, m_target, m_found.exists,
                                       m_found.device, m_found.inode, m_made, replaced);
        if (error == 0)
            break;
        const bool appeared = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
        if ((!IsSharingError(error) && !appeared) ||
            attempt == static_cast<int>(std::size(kRetryPauses)))
            fail(error);
        ::Sleep(kRetryPauses[attempt]);
    }
    m_temporary.Empty();
    if (durable && replaced) {
        // ReplaceFileA has no write-through of its own (its flag for it is documented as
        // unsupported). Flushing the file now in place forces its metadata, the change of
        // name among it, to the disk. The new file is in place whatever this says; a file
        // that someone holds meanwhile only weakens the power-cut guarantee.
        const HANDLE placed = ::CreateFileA(m_replaced, GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (placed != INVALID_HANDLE_VALUE) {
            ::FlushFileBuffers(placed);
            ::CloseHandle(placed);
        }
    }
}
