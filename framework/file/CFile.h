#pragma once
// The framework's binary file, opened without sharing: while one CFile has a file open,
// no other open of it succeeds (Windows: share mode 0; POSIX: an exclusive flock taken
// right after the open, which every process that also locks respects). The file must
// already exist; it is never created, and it must be a regular file: a FIFO, a device or
// a folder is refused at the open (invalidFile; a folder accessDenied), without waiting
// for a FIFO's other end. Every failure raises CFileException naming the file; nothing is
// reported through a result.
// Links: on POSIX the name is resolved once (ResolvedPath.h), following only links of the
// process's own user; on Windows a file that is a reparse point (a symbolic link, a
// junction, a mount point) or that has other hard links is refused (accessDenied), as
// any user may hard-link a file they cannot read and Tarvik runs elevated.

#include "text/CString.h"
#ifndef _WIN32
#include "file/ResolvedPath.h"
#include "file/UniqueFd.h"
#endif

#include <cstddef>
#include <cstdint>

class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
    };
    enum SeekPosition : unsigned { begin = 0, current = 1, end = 2 };

    CFile(const char* fileName, unsigned openFlags);
    ~CFile();  // closes an open file; an error there is lost, as no destructor may throw
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    std::uint64_t GetLength() const;                    // bytes
    std::size_t Read(void* buffer, std::size_t count);  // up to count bytes, fewer only at the end
    void Write(const void* buffer,
               std::size_t count);  // all count bytes, or raises (short: diskFull)
    std::uint64_t Seek(std::int64_t offset, unsigned from);  // returns the new position
    void SetLength(std::uint64_t length);                    // moves the end of the file there
    void Flush();                                            // to the disk, not only the cache
    void Close();  // raises if the system reports an error
    const CString& GetFilePath() const { return m_fileName; }
    bool IsOpen() const;

private:
    friend class CAtomicFile;  // replaces the very file a CFile has open

    CString m_fileName;  // as the caller gave it
#ifdef _WIN32
    void* m_handle;  // HANDLE; INVALID_HANDLE_VALUE when closed
#else
    CResolvedPath m_path;  // the folder that holds the file, and its name there
    UniqueFd m_fd;         // -1 when closed; flock'ed while open
#endif
};
