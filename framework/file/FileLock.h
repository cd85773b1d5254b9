#pragma once
// An exclusive lock held across processes on a file that holds no data, for as long as
// the object lives: what every writer of a file that others rename (the journal's
// rotation) takes around each change, Tarvik and tarvik-label alike. POSIX flock, Windows
// LockFileEx on a byte far past any data (a Windows lock is mandatory: no reader of the
// file is ever refused a byte of it).
//
// The file is opened, and created when missing, with every sharing mode and the same
// refusals as CAppendFile (a link, a hard-linked file, anything but a regular file), so
// that no planted name makes the process lock a file of someone else's choosing. Two
// objects of one process exclude each other as two processes do.

#include "text/CString.h"

class CFileLock {
public:
    // Waits up to waitMs (in milliseconds) for the lock. Raises CFileException naming
    // the file when it cannot be opened, or (lockViolation) when the wait runs out.
    CFileLock(const char* fileName, unsigned waitMs);
    ~CFileLock();  // releases the lock and closes the file
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

private:
#ifdef _WIN32
    void* m_handle;  // HANDLE, open and locked while the object lives
#else
    int m_fd;  // open and flock'ed while the object lives
#endif
};
