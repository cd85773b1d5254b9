#pragma once
// The framework's exceptions. Every failure of the string and file classes is raised
// as one of these, never reported through a result.

#include "text/CString.h"

#include <utility>

class CException {
public:
    virtual ~CException() = default;
    // A sentence for the user, in the process's ANSI code page.
    virtual CString GetErrorMessage() const = 0;
};

class CFileException : public CException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException(Cause cause, long osError, CString fileName)
        : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName))
    {
    }

    // Names the file and the cause, e.g. "FlashSerialNumber.cmd: the file is in use
    // by another process (os error 32)".
    CString GetErrorMessage() const override;

    // The cause for an errno value (POSIX) or a GetLastError value (Windows).
    static Cause CauseFromOsError(long osError);
    // The built-in English text of a cause (GetErrorMessage gives the user's language).
    static const char* CauseText(Cause cause);

    Cause m_cause;
    long m_lOsError;        // errno or GetLastError; 0 when the cause is ours (a short write)
    CString m_strFileName;  // as the caller named the file
};

class CMemoryException : public CException {
public:
    CString GetErrorMessage() const override;
};

class CInvalidArgException : public CException {
public:
    CInvalidArgException() = default;
    explicit CInvalidArgException(CString message) : m_message(std::move(message)) {}
    CString GetErrorMessage() const override;

private:
    CString m_message;  // empty: the generic text
};

// Raise the file exception for the last OS error (errno, or GetLastError on Windows).
[[noreturn]] void ThrowLastFileError(const CString& fileName);
