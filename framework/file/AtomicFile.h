#pragma once
// A new version of a file, written beside it and put in its place in one step. Until
// Commit the target is untouched; after Commit it holds the new bytes, whole. A reader
// sees the old file or the new one, never a mixture, and a failure at any point leaves
// the old file exactly as it was and no temporary file behind.
//
// What is replaced keeps what it is:
// - the name is resolved once (POSIX: ResolvedPath.h), and the temporary file is made
//   in the folder that resolution reached and renamed into place there, relative to
//   that folder, never by the name again. Just before the rename the folder's entry
//   must still be the file found at the start (device and inode; on Windows its
//   FileIdentity), or Commit fails (sharingViolation) and nothing is replaced.
// - a symbolic link of the process's own user is followed (POSIX) and the file it
//   names is replaced, in that file's folder, as `sed -i --follow-symlinks` does; the
//   link stays a link. A link of any other user, a link that names nothing, or a loop
//   of links, is a file error. A hard-linked file gets a new inode, so its other names
//   keep the old bytes, as with `sed -i`. On Windows a name surrogate (a symbolic link,
//   a junction, a mount point: ReparseTag.h) or a file with other hard links is
//   refused; a cloud placeholder, a deduplicated or compressed file is replaced.
// - until its last byte is written the temporary file is the writer's alone (POSIX
//   mode 0600 whatever the umask; Windows a protected DACL for the writing user), so
//   nobody else can open it and keep a handle into the file once it is in place. Then,
//   just before the rename, it takes the old one's owner and group where the process
//   may set them, and its permission bits without set-user-id, set-group-id and sticky
//   (POSIX; a file made anew 0666 less the umask); on Windows ReplaceFileA carries over
//   what Microsoft documents (creation time, short name, object id, DACL, security
//   resource attributes, encryption, compression, named streams; not the owner), and
//   the kept attributes and the DACL are set again where Wine's does not.
// - on Windows ReplaceFileA moves the old file to a backup name of ours; a call that
//   fails half way leaves the old file or the new one in the target's place (Recover),
//   and where neither can be put back both stay under their names.
// - a target that exists but is not a regular file (a FIFO, a device, a folder) is
//   refused before anything is written.
// The temporary files of runs that died half way are swept from the folder written to
// before a new one is made (TemporaryName.h). A writer keeps its temporary file from
// being swept while it lives: POSIX, by an flock held from the file's creation to its
// rename, a sweep removing only a file whose lock it takes at once; Windows, by holding
// the file open without sharing, which no delete gets past.
// Failures raise CFileException naming the target as the caller named it.

#include "file/CFile.h"
#include "file/FileIdentity.h"
#include "text/CString.h"

#ifndef _WIN32
#include "file/UniqueFd.h"

#include <sys/types.h>
#endif

#include <cstddef>
#include <cstdint>

// One piece of a gathered write: count bytes from bytes.
struct WritePiece {
    const void* bytes;
    std::size_t count;  // bytes
};

#ifdef _WIN32
// The call that replaces an existing file, as ReplaceFileA (replaced, replacement,
// backup; nonzero on success, else 0 with SetLastError). ReplaceFileA itself unless a
// test sets one that leaves what a ReplaceFileA failing half way leaves, which Wine's
// never does. nullptr sets ReplaceFileA back. Not for use outside tests.
using ReplaceFileCall = int (*)(const char* replaced, const char* replacement, const char* backup);
void SetReplaceFileCallForTesting(ReplaceFileCall call);
#else
// The system calls by which Commit puts the file in place, each as its POSIX namesake
// (0, or -1 with errno). The system's own unless a test sets others, to see that each
// failure is reported and what it leaves. nullptr sets the system's back. Not for use
// outside tests.
struct CommitCalls {
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fchmod)(int fd, mode_t mode);
    int (*fsync)(int fd);  // the file's, and after the rename its folder's
    int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to);
};
void SetCommitCallsForTesting(const CommitCalls* calls);
#endif

class CAtomicFile {
public:
    // Creates the temporary file in the folder of the file to be replaced.
    explicit CAtomicFile(const char* targetName);
    // Replaces the file that replaced has open, found through the name replaced resolved
    // when it opened: the file read is the file replaced. Errors name replaced's file.
    explicit CAtomicFile(const CFile& replaced);
    ~CAtomicFile();  // removes the temporary file unless Commit succeeded
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Sets aside room on the disk for the bytes about to be written, when the file
    // system can: a full disk shows before the first write, and on ext4 the replacing
    // move then has no delayed allocation to flush (5 ms for a 6 MB picture). The file's
    // size stays what is written. A file system that cannot reserve just goes without.
    void Reserve(std::size_t bytes);

    void Write(const void* buffer, std::size_t count);  // all of it, or raises

    // The most pieces that WriteGathered takes in one system call: IOV_MAX on Linux.
    static constexpr std::size_t kMostPiecesAtOnce = 1024;

    // The pieces, in order, all of them or raises; for bytes that repeat (a picture's
    // rows), which need then be held only once. On POSIX up to kMostPiecesAtOnce pieces
    // go in one writev. Windows has no gathered write for a buffered file, so there the
    // pieces are joined in one buffer (CMemoryException when there is no room for it)
    // and written at once.
    void WriteGathered(const WritePiece* pieces, std::size_t count);

    // Closes the temporary file and puts it in the target's place. durable: first force
    // the bytes to the disk, so that a power cut after the move cannot leave an empty
    // file (wanted for a script; a picture made again on the next run does without),
    // and after the move the folder that records it (POSIX). A failure before the move
    // leaves the old file as it was; the folder's, after it, leaves the new file in
    // place and is reported all the same, as a power cut may still undo the move.
    void Commit(bool durable);

private:
    void Create();  // the temporary file, after the sweep
    void Discard() noexcept;
#ifdef _WIN32
    // After a failed replace (error): the new file put in place (true), the old file
    // back in place or never moved (false), or raises naming the target.
    bool Recover(unsigned long error);
#endif

    // The file found in the target's place at the start, if any: what the rename must
    // still find there, and (POSIX) the owner, group and mode the new file takes.
    struct Found {
        bool exists = false;
#ifdef _WIN32
        FileIdentity identity;  // FileIdentity.h
#else
        std::uint64_t device = 0;  // st_dev
        std::uint64_t inode = 0;   // st_ino
#endif
        unsigned owner = 0;  // POSIX only: uid, gid and mode
        unsigned group = 0;
        unsigned mode = 0;
    };

    CString m_target;     // as the caller named it: the name every error carries
    CString m_temporary;  // the file being written; empty once committed or discarded
    Found m_found;
#ifdef _WIN32
    CString m_replaced;   // the target's full path
    CString m_backup;     // where ReplaceFileA puts the old file, in the same folder
    void* m_handle;       // HANDLE of the temporary file
    FileIdentity m_made;  // the temporary file as made: what is moved must still be it
#else
    CResolvedPath m_path;          // the folder replaced in, and the name there; m_temporary too
    UniqueFd m_fd;                 // the temporary file, written through; none once closed
    UniqueFd m_lock;               // the same open file, holding its flock until the rename
#endif
};
