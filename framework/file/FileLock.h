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

#ifdef _WIN32
#include <memory>
#else
#include "file/UniqueFd.h"
#endif

class CFileLock {
public:
    // Waits up to waitMs (in milliseconds) for the lock. Raises CFileException naming
    // the file when it cannot be opened, or (lockViolation) when the wait runs out.
    CFileLock(const char* fileName, unsigned waitMs);
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

private:
#ifdef _WIN32
    // Unlocks, then closes: the system releases a closed handle's locks only when it
    // gets to it.
    struct Unlocker {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Unlocker> m_handle;  // HANDLE, open and locked while it lives
#else
    UniqueFd m_fd;  // open and flock'ed while it lives; its close releases the lock
#endif
};
