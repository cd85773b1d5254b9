#pragma once
// A new version of a file, written beside it and put in its place in one step. Until
// Commit the target is untouched; after Commit it holds the new bytes, whole. A reader
// sees the old file or the new one, never a mixture, and a failure at any point leaves
// the old file exactly as it was and no temporary file behind.
// Failures raise CFileException naming the target.

#include "CString.h"

#include <cstddef>

class CAtomicFile {
public:
    // Creates the temporary file in the target's folder.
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

    // Closes the temporary file and moves it over the target. durable: first force the
    // bytes to the disk, so that a power cut after the move cannot leave an empty file
    // (wanted for a script; a picture made again on the next run does without).
    // A target that exists keeps its permission bits (POSIX).
    void Commit(bool durable);

private:
    void Discard() noexcept;

    CString m_target;     // as the caller named it
    CString m_temporary;  // the file being written; empty once committed or discarded
#ifdef _WIN32
    void* m_handle;       // HANDLE of the temporary file
#else
    int m_fd;
#endif
};
