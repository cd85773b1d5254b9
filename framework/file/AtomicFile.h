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
//   must still be the file found at the start (device and inode; on Windows volume
//   and file index), or Commit fails (sharingViolation) and nothing is replaced.
// - a symbolic link of the process's own user is followed (POSIX) and the file it
//   names is replaced, in that file's folder, as `sed -i --follow-symlinks` does; the
//   link stays a link. A link of any other user, a link that names nothing, or a loop
//   of links, is a file error. A hard-linked file gets a new inode, so its other names
//   keep the old bytes, as with `sed -i`. On Windows a reparse point (a symbolic link,
//   a junction, a mount point) or a file with other hard links is refused.
// - the new file takes the old one's owner and group where the process may set them,
//   and its permission bits without set-user-id, set-group-id and sticky (POSIX); on
//   Windows ReplaceFileA carries over attributes, ACLs, owner and short name.
// - a target that exists but is not a regular file (a FIFO, a device, a folder) is
//   refused before anything is written.
// The temporary files of runs that died half way are swept from the folder written to
// before a new one is made (TemporaryName.h). A writer keeps its temporary file from
// being swept while it lives: POSIX, by an flock held from the file's creation to its
// rename, a sweep removing only a file whose lock it takes at once; Windows, by holding
// the file open without sharing, which no delete gets past.
// Failures raise CFileException naming the target as the caller named it.

#include "file/CFile.h"
#include "text/CString.h"

#include <cstddef>
#include <cstdint>

// One piece of a gathered write: count bytes from bytes.
struct WritePiece {
    const void* bytes;
    std::size_t count;  // bytes
};

#ifdef _WIN32
// Which file a name stands for on Windows: its volume's serial number and its index there.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};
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
    // file (wanted for a script; a picture made again on the next run does without).
    void Commit(bool durable);

private:
    void Create();  // the temporary file, after the sweep
    void Discard() noexcept;

    // The file found in the target's place at the start, if any: what the rename must
    // still find there, and (POSIX) the owner, group and mode the new file takes.
    struct Found {
        bool exists = false;
        std::uint64_t device = 0;  // POSIX st_dev; Windows the volume's serial number
        std::uint64_t inode = 0;   // POSIX st_ino; Windows the file index
        unsigned owner = 0;        // POSIX only: uid, gid and mode
        unsigned group = 0;
        unsigned mode = 0;
    };

    CString m_target;     // as the caller named it: the name every error carries
    CString m_temporary;  // the file being written; empty once committed or discarded
    Found m_found;
#ifdef _WIN32
    CString m_replaced;   // the target's full path
    void* m_handle;       // HANDLE of the temporary file
    FileIdentity m_made;  // the temporary file as made: what is moved must still be it
#else
    CResolvedPath m_path;  // the folder replaced in, and the name there; m_temporary too
    int m_fd;              // the temporary file, written through; -1 once closed
    int m_lock;            // the same open file, holding its flock until the rename; -1 after
#endif
};
