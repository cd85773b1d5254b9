#pragma once
// A file that only grows: each Append adds its bytes at the end, wherever other writers
// have left the end meanwhile (POSIX O_APPEND, Windows FILE_APPEND_DATA without
// FILE_WRITE_DATA), so no write of ours lands over another's. Opened, and created when
// missing, with full sharing and without any lock: a file another process holds without
// sharing fails the open at once, never waits.
//
// For a log that runs elevated in a folder others write: a symbolic link, a junction or
// other reparse point, a file with other hard links, and anything but a regular file are
// refused (accessDenied / invalidFile), so that no planted name makes the process append
// to a file of someone else's choosing. Every failure raises CFileException naming the
// file; nothing is reported through a result.

#include "text/CString.h"

#ifndef _WIN32
#include "file/UniqueFd.h"
#endif

#include <cstddef>
#include <cstdint>
#include <memory>

class CAppendFile {
public:
    explicit CAppendFile(const char* fileName);
    ~CAppendFile();  // closes the file: every byte was handed to the system by Append
    CAppendFile(const CAppendFile&) = delete;
    CAppendFile& operator=(const CAppendFile&) = delete;

    std::uint64_t GetLength() const;  // bytes, now
    // True when the file is empty or its last byte is LF (0x0A).
    bool EndsWithLineFeed() const;
    // All count bytes at the end of the file, in one write where the system takes them
    // in one (a local file always does), or raises (short: diskFull).
    void Append(const void* bytes, std::size_t count);
    // To the disk, not only the cache. Windows: the file is opened write-through as well,
    // so each Append is on the disk already where this is refused.
    void Flush();

    // Renames from to to, replacing a to that exists (a link named to is replaced, not
    // followed). Raises CFileException naming from.
    static void RenameReplacing(const char* from, const char* to);

private:
    CString m_fileName;  // as the caller gave it
#ifdef _WIN32
    struct HandleCloser {
        void operator()(void* handle) const;  // CloseHandle
    };
    std::unique_ptr<void, HandleCloser> m_handle;  // HANDLE, open while the object lives
#else
    UniqueFd m_fd;  // open while the object lives
#endif
};
