#pragma once
// A new version of a file, written beside it and put in its place in one step. Until
// Commit the target is untouched; after Commit it holds the new bytes, whole. A reader
// sees the old file or the new one, never a mixture, and a failure at any point leaves
// the old file exactly as it was and no temporary file behind.
//
// What is replaced keeps what it is:
// - a symbolic link is followed (POSIX) and the file it names is replaced, in that
//   file's folder, as `sed -i --follow-symlinks` does; the link stays a link. A link
//   that names nothing, or a loop of links, is a file error. A hard-linked file gets a
//   new inode, so its other names keep the old bytes, as with `sed -i`.
// - the new file takes the old one's owner and group where the process may set them,
//   and its permission bits without set-user-id, set-group-id and sticky (POSIX); on
//   Windows ReplaceFileA carries over attributes, ACLs, owner and short name.
// - a target that exists but is not a regular file (a FIFO, a device, a folder) is
//   refused before anything is written.
// The temporary files of runs that died half way (their process no longer runs) are
// swept from the folder written to before a new one is made (TemporaryName.h).
// Failures raise CFileException naming the target as the caller named it.

#include "CString.h"

#include <cstddef>

// One piece of a gathered write: count bytes from bytes.
struct WritePiece {
    const void* bytes;
    std::size_t count;  // bytes
};

class CAtomicFile {
public:
    // Creates the temporary file in the folder of the file to be replaced.
    explicit CAtomicFile(const char* targetName);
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
    void Discard() noexcept;

    CString m_target;     // as the caller named it: the name every error carries
    CString m_replaced;   // the file replaced: the target, or the file its links lead to
    CString m_temporary;  // the file being written; empty once committed or discarded
#ifdef _WIN32
    void* m_handle;  // HANDLE of the temporary file
#else
    int m_fd;
#endif
};
