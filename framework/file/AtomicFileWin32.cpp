// CAtomicFile on Win32: the new bytes go to a temporary file beside the target, which then
// takes the target's place: ReplaceFileA when the target exists, so that the file keeps
// what Microsoft documents ReplaceFileA to keep (its creation time, short name, object
// id, DACL, security resource attributes, encryption, compression and named streams;
// not its owner, which is the writer's), MoveFileExA when it does not exist yet. A
// target that someone holds open without sharing cannot be replaced: after a few tries
// Commit fails, the target keeps its bytes and the temporary file is deleted.
// ReplaceFileA is given a backup name of ours in the folder, so that every state a
// failing call leaves is one that can be recovered (Recover below): the old file is
// either still in place, or under that name, never only under a name the call does not
// give back. Where the new file cannot be put in place, the old one is put back.
// The temporary file is made with a DACL no wider than the target's (its own, copied and
// protected from the folder's inheritance), so that nobody may open it whom the target
// keeps out; a new file gets the folder's inherited DACL, which is what it would have.
// Waiting out a holder blocks the caller (the GUI thread, for QR.bmp) for at most about
// half a second. On Windows ReplaceFileA puts the new file in place with one rename;
// Wine's (8.0) moves the old file aside first, so there a reader may for a moment find
// no file at all.
// A target that is a name surrogate (a symbolic link, a junction, a mount point:
// ReparseTag.h) or that has other hard links is refused, before anything is written and
// again just before the replacement: Tarvik runs elevated in a folder its operators
// write, and any of them may make a junction or hard-link a file they cannot write. A
// cloud placeholder, a deduplicated or compressed file is replaced as a plain file. The
// replacement also needs the file found at the start (FileIdentity.h) still in place.

#include "file/AtomicFile.h"

#include "Exceptions.h"
#include "FindHandle.h"
#include "KernelHandle.h"
#include "file/LargeBuffer.h"
#include "file/ProcessUser.h"
#include "file/ReparseTag.h"
#include "file/SystemRandom.h"
#include "file/TemporaryName.h"
#include "file/WriteWhole.h"

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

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
    const CKernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                                              FALSE, static_cast<DWORD>(pid)));
    if (!process)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    return ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
}

// Whether a file is in path's place (a file or a folder: anything but "not found").
bool SomethingAt(const CString& path)
{
    return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// Removes from the folder the temporary files of ours whose process no longer runs. The
// wildcard may also match short names, so every long name is checked in full; folders
// and reparse points (links) are left alone. The pid is only a first filter: a writer
// the pid cannot show (on another machine sharing the folder, or under Wine, whose
// process ids are its own) is kept safe by its handle, as a writer holds its temporary
// file open without sharing from creation to the move, and DeleteFileA fails with a
// sharing violation on a file held so. A backup (the old file ReplaceFileA moved aside)
// goes only while its target is in place: where a replace failed so badly that neither
// file could be put back, it is the station's file, left for someone to rename. Nothing
// here may stop the write: a leftover that stays costs only its room on the disk.
void SweepLeftovers(const CString& folderPrefix)
{
    WIN32_FIND_DATAA found;
    const HANDLE first = ::FindFirstFileA(folderPrefix + "*.~tarvik-*", &found);
    if (first == INVALID_HANDLE_VALUE)
        return;
    const CFindHandle search(first);
    do {
        TemporaryNameParts name;
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                0 ||
            !ParseTemporaryName(found.cFileName, 0xFFFFFFFFul, name) || !ProcessHasEnded(name.pid))
            continue;
        if (name.backup &&
            !SomethingAt(folderPrefix +
                         CString(found.cFileName).Left(static_cast<int>(name.targetLength))))
            continue;
        ::DeleteFileA(folderPrefix + found.cFileName);
    } while (::FindNextFileA(search.get(), &found));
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
    const CKernelHandle probe(
        ::CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return probe ? 0 : ::GetLastError();
}

// What is in path's place: exists false when nothing is; then which file it is. Raises,
// naming target, for what is never replaced: a folder, a name surrogate (ReparseTag.h),
// a file with other hard links. Returns 0, or the error of a look that failed otherwise
// (a sharing violation is waited out by the caller). Asks for the attributes alone,
// which no holder's share mode keeps out, and opens a link itself.
DWORD LookAt(const CString& path, const CString& target, bool& exists, FileIdentity& identity)
{
    exists = false;
    FileFacts facts;
    {
        const CKernelHandle probe(::CreateFileA(
            path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
            nullptr));
        if (!probe) {
            const DWORD error = ::GetLastError();
            return error == ERROR_FILE_NOT_FOUND ? 0 : error;
        }
        if (!FactsOf(probe.Get(), facts))
            return ::GetLastError();
    }
    // A folder where the file goes; devices have reserved names (NUL, CON) never ours.
    if ((facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        Fail(ERROR_ACCESS_DENIED, target);
    if (((facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         IsRefusedReparseTag(facts.reparseTag)) ||
        facts.links > 1)
        throw CFileException(CFileException::accessDenied, 0, target);
    exists = true;
    identity = facts.identity;
    return 0;
}

// The call that replaces an existing file: ReplaceFileA, or a test's.
int CallReplaceFileA(const char* replaced, const char* replacement, const char* backup)
{
    return ::ReplaceFileA(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                          nullptr);
}

ReplaceFileCall g_replaceFile = CallReplaceFileA;

// A security descriptor the system allocated, freed with LocalFree.
struct LocalDescriptor {
    PSECURITY_DESCRIPTOR held = nullptr;
    LocalDescriptor() = default;
    ~LocalDescriptor()
    {
        if (held)
            ::LocalFree(held);
    }
    LocalDescriptor(const LocalDescriptor&) = delete;
    LocalDescriptor& operator=(const LocalDescriptor&) = delete;
};

// The new file in place takes the old file's DACL (from, the backup), where it does not
// have it already: ReplaceFileA gives it on Windows, so there this only reads; Wine's
// (8.0) does not, and a new file moved in by hand after a ReplaceFileA that failed half
// way has the temporary file's owner-only DACL. Where that fails the file stays its
// owner's alone: the narrow side, which an administrator can widen, and not a reason to
// fail a write whose bytes are in place.
void TakeDaclOf(const CString& from, const CString& to)
{
    PACL dacl = nullptr;
    LocalDescriptor descriptor;
    if (::GetNamedSecurityInfoA(from, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &dacl, nullptr, &descriptor.held) != ERROR_SUCCESS)
        return;
    PACL now = nullptr;
    LocalDescriptor nowDescriptor;
    if (::GetNamedSecurityInfoA(to, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &now, nullptr, &nowDescriptor.held) == ERROR_SUCCESS &&
        dacl && now && dacl->AclSize == now->AclSize && std::memcmp(dacl, now, dacl->AclSize) == 0)
        return;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!::GetSecurityDescriptorControl(descriptor.held, &control, &revision))
        return;
    const SECURITY_INFORMATION which =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                            : UNPROTECTED_DACL_SECURITY_INFORMATION);
    CString path = to;
    ::SetNamedSecurityInfoA(path.GetBuffer(path.GetLength()), SE_FILE_OBJECT, which, nullptr,
                            nullptr, dacl, nullptr);
    path.ReleaseBuffer();
}

// Replaces the existing file path by replacement, keeping path's attributes, the old
// file going to backup; false with GetLastError when it did not.
bool ReplaceExisting(const CString& path, const CString& replacement, const CString& backup)
{
    const DWORD before = ::GetFileAttributesA(path);
    if (!g_replaceFile(path, replacement, backup))
        return false;
    TakeDaclOf(backup, path);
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
    FileIdentity now;
    const DWORD error = LookAt(temporary, target, exists, now);
    if (error != 0)
        return error;
    if (!exists || now != made)
        throw CFileException(CFileException::sharingViolation, 0, target);
    return 0;
}

// One try at putting temporary in path's place: 0 when done (replaced: over an existing
// file), or the error that stopped it. The file found at the start (existed, found)
// must still be there, else raises naming target; a file that was not there may have
// come meanwhile (another writer), and is replaced properly. The temporary file is
// checked last, just before the move, so that the waits before it leave no gap.
DWORD PutInPlace(const CString& path, const CString& temporary, const CString& backup,
                 const CString& target, bool existed, const FileIdentity& found,
                 const FileIdentity& made, bool& replaced, bool& replaceFailed)
{
    replaceFailed = false;
    bool exists = false;
    FileIdentity now;
    DWORD error = LookAt(path, target, exists, now);
    if (error != 0)
        return error;
    if (existed && (!exists || now != found))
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
    } else {
        if (ReplaceExisting(path, temporary, backup)) {
            replaced = true;
            return 0;
        }
        replaceFailed = true;  // the call may have moved files: Recover looks
    }
    return ::GetLastError();
}

// Which file is at path now: 0 none, 1 the one found (the old file), 2 the one made (the
// new file), 3 another, 4 a look that failed.
enum class AtPath { nothing, old, made, other, unknown };

AtPath WhatIsAt(const CString& path, const FileIdentity& found, const FileIdentity& made)
{
    const CKernelHandle probe(::CreateFileA(
        path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!probe)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? AtPath::nothing : AtPath::unknown;
    FileFacts facts;
    if (!FactsOf(probe.Get(), facts))
        return AtPath::unknown;
    // ReplaceFileA's result "has the same file ID as the replacement file", and a file
    // moved keeps its id: each of the two is known by its id wherever it stands.
    return facts.identity == found  ? AtPath::old
           : facts.identity == made ? AtPath::made
                                    : AtPath::other;
}

// Moves from to path (nothing there), with the commit's pauses between tries; 0 or the
// last error.
DWORD MoveWithRetries(const CString& from, const CString& path)
{
    DWORD error = 0;
    for (std::size_t attempt = 0;; ++attempt) {
        if (::MoveFileExA(from, path, MOVEFILE_WRITE_THROUGH))
            return 0;
        error = ::GetLastError();
        if (attempt == std::size(kRetryPauses) ||
            !(IsSharingError(error) || error == ERROR_ACCESS_DENIED))
            return error;
        ::Sleep(kRetryPauses[attempt]);
    }
}

// The SDDL of a protected DACL (nothing inherited) with one entry, allowing all access
// (FA) to the user the process runs as, by that user's SID: nobody else has any. An SID
// rather than OWNER RIGHTS (OW), as Wine maps only an entry of a real user to the Unix
// owner's bits, and under it an OW-only file is read-only to its own writer. Empty when
// the process's user cannot be read.
CString OwnerOnlyDacl()
{
    const CString sid = ProcessUserSid();
    return sid.IsEmpty() ? CString() : CString("D:P(A;;FA;;;") + sid + ")";
}

// The temporary file's security, for as long as it is being written. Where the target
// exists: the writer's alone (OwnerOnlyDacl), so that nobody opens the new file whom the
// target keeps out; ReplaceFileA then gives the file the target's DACL, as Microsoft
// documents. A copy of the target's own DACL was the other way, but it may leave the
// writer without DELETE on its own file, which ReplaceFileA needs (under Wine, a
// read-only target's makes the file one its writer cannot remove). Where the target does
// not exist: the folder's inherited DACL, which is what the new file is to have. Owns
// the descriptor (LocalFree).
class TemporarySecurity {
public:
    // Raises, naming target, when the descriptor cannot be made: a file with the
    // folder's wider DACL is not made instead.
    TemporarySecurity(bool targetExists, const CString& target)
    {
        if (!targetExists)
            return;
        const CString sddl = OwnerOnlyDacl();
        if (sddl.IsEmpty() || !::ConvertStringSecurityDescriptorToSecurityDescriptorA(
                                  sddl, SDDL_REVISION_1, &m_descriptor, nullptr))
            Fail(::GetLastError(), target);
        m_attributes.nLength = sizeof m_attributes;
        m_attributes.lpSecurityDescriptor = m_descriptor;
        m_attributes.bInheritHandle = FALSE;
    }
    ~TemporarySecurity()
    {
        if (m_descriptor)
            ::LocalFree(m_descriptor);
    }
    TemporarySecurity(const TemporarySecurity&) = delete;
    TemporarySecurity& operator=(const TemporarySecurity&) = delete;

    // For CreateFileA: nullptr (the defaults) when there is no descriptor to give.
    SECURITY_ATTRIBUTES* Attributes() { return m_descriptor ? &m_attributes : nullptr; }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;  // LocalAlloc'd by the system
    SECURITY_ATTRIBUTES m_attributes{};
};

}  // namespace

void SetReplaceFileCallForTesting(ReplaceFileCall call)
{
    g_replaceFile = call ? call : CallReplaceFileA;
}

CAtomicFile::CAtomicFile(const char* targetName)
    : m_target(targetName), m_handle(INVALID_HANDLE_VALUE)
{
    m_replaced = FullPathOf(m_target);
    // What is refused is refused before anything is written. A look that fails for
    // another reason (a holder) leaves the judgement to Commit, which waits such out.
    bool exists = false;
    if (LookAt(m_replaced, m_target, exists, m_found.identity) == 0)
        m_found.exists = exists;
    Create();
}

CAtomicFile::CAtomicFile(const CFile& replaced)
    : m_target(replaced.GetFilePath()), m_handle(INVALID_HANDLE_VALUE)
{
    m_replaced = FullPathOf(m_target);
    // The file CFile opened, and checked, is the one the replacement must find.
    FileFacts facts;
    if (!FactsOf(replaced.m_handle, facts))
        Fail(::GetLastError(), m_target);
    m_found.exists = true;
    m_found.identity = facts.identity;
    Create();
}

void CAtomicFile::Create()
{
    const CString folder = FolderPrefixOf(m_replaced);
    SweepLeftovers(folder);

    TemporarySecurity security(m_found.exists, m_target);
    // Same folder, so the move never crosses volumes; CREATE_NEW, so no other file is
    // ever taken over; share mode 0, so nobody reads the file while it is half written;
    // 64 random bits in the name, so that none can be planted ahead (a clash is another
    // writer's file, and the next name is taken).
    const unsigned long pid = ::GetCurrentProcessId();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const CString name = MakeTemporaryName(m_replaced, pid, SystemRandom64(m_target));
        const HANDLE handle = ::CreateFileA(name, GENERIC_WRITE, 0, security.Attributes(),
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            m_handle = handle;
            m_temporary = name;
            // Which file it is, for the check before the move (CheckTemporary).
            FileFacts facts;
            if (!FactsOf(handle, facts))
                Fail(::GetLastError(), m_target);  // the destructor removes the file
            m_made = facts.identity;
            m_backup = MakeBackupName(m_replaced, pid, SystemRandom64(m_target));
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
    // temporary file (Discard keeps no error of its own) where the old file is known to
    // be in place; for a file refused or changed, raised by PutInPlace, the destructor
    // removes it.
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
        bool replaceFailed = false;
        const DWORD error = PutInPlace(m_replaced, m_temporary, m_backup, m_target, m_found.exists,
                                       m_found.identity, m_made, replaced, replaceFailed);
        if (error == 0)
            break;
        const bool last = attempt == static_cast<int>(std::size(kRetryPauses));
        if (replaceFailed && Recover(error))
            break;
        const bool appeared = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
        if ((!IsSharingError(error) && !appeared && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
             error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) ||
            last)
            fail(error);
        ::Sleep(kRetryPauses[attempt]);
    }
    m_temporary.Empty();
    // The old file, which ReplaceFileA moved to the backup name: no longer wanted. One
    // that someone holds with delete shared goes when they close it.
    ::DeleteFileA(m_backup);
    if (durable && replaced) {
        // ReplaceFileA has no write-through of its own (its flag for it is documented as
        // unsupported). Flushing the file now in place forces its metadata, the change of
        // name among it, to the disk. The new file is in place whatever this says; a file
        // that someone holds meanwhile only weakens the power-cut guarantee.
        const CKernelHandle placed(::CreateFileA(
            m_replaced, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (placed)
            ::FlushFileBuffers(placed.Get());
    }
}

// After a replace that failed with error, whatever state Microsoft documents for it:
// looks at what is where rather than trusting the code, as the states differ with and
// without a backup name and a call may fail in ways not listed.
// - the old file still in place (1175, 1176 with a backup name, any other error): the
//   caller retries or fails as for any error, and may remove the temporary file;
// - the new file in place: done (true);
// - nothing in place, the new file under its temporary name (1176 without a backup
//   name, or 1177): on 1177 the old file is put back from the backup and the caller
//   retries the replace; otherwise the new file is moved in, with the commit's pauses,
//   and where that fails the old file is put back;
// - where neither can be put back, the failure names the target and removes nothing:
//   the temporary file and the backup are all that is left of the two versions.
// Returns true when the new file is in place; raises when the old file could not be
// put back; false when the old file is in place again (or never left).
bool CAtomicFile::Recover(DWORD error)
{
    const AtPath target = WhatIsAt(m_replaced, m_found.identity, m_made);
    if (target == AtPath::made)
        return true;
    if (target == AtPath::old)
        return false;
    const AtPath backup = WhatIsAt(m_backup, m_found.identity, m_made);
    const AtPath temporary = WhatIsAt(m_temporary, m_found.identity, m_made);
    // Nothing may be removed past this point: the versions may be anywhere.
    const auto keepAll = [this](DWORD cause) {
        m_temporary.Empty();
        Fail(cause, m_target);
    };
    if (target != AtPath::nothing)
        keepAll(error);  // someone else's file in the place: neither of ours goes there
    if (temporary == AtPath::made && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        const DWORD moved = MoveWithRetries(m_temporary, m_replaced);
        if (moved == 0) {
            if (backup == AtPath::old)
                TakeDaclOf(m_backup, m_replaced);
            return true;
        }
        error = moved;
    }
    if (backup != AtPath::old)
        keepAll(error);  // the old file is not where it can be put back from
    const DWORD restored = MoveWithRetries(m_backup, m_replaced);
    if (restored != 0)
        keepAll(restored);
    // The old file is back: the caller retries with the new one, still under its name,
    // or, on the last try, fails and removes it.
    if (temporary != AtPath::made)
        keepAll(error);
    return false;
}
