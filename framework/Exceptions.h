#pragma once
// The framework's exceptions. Every failure of the string and file classes is raised
// as one of these, never reported through a result.

#include "text/CString.h"

#include <cstddef>
#include <utility>

class CException {
public:
    // GetErrorMessageCodePage's answer for the process's ANSI code page (CP_ACP).
    static constexpr unsigned ansiCodePage = 0;
    // ... and for the station's own texts (label/Messages.h), stored in code page 936.
    static constexpr unsigned stationCodePage = 936;

    virtual ~CException() = default;
    // A sentence for the user, in the code page GetErrorMessageCodePage names.
    virtual CString GetErrorMessage() const = 0;
    // The code page of GetErrorMessage's bytes: ansiCodePage unless said otherwise. A
    // window shows the sentence through the wide API converted from this page, so that
    // it reads the same whatever the system's ANSI code page is.
    virtual unsigned GetErrorMessageCodePage() const { return ansiCodePage; }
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
    // message: built at run time (a file's name, the framework's texts in the user's
    // language), so in the process's ANSI code page.
    explicit CInvalidArgException(CString message) : m_message(std::move(message)) {}
    // message: a text written into the program, which is in code page 936: one of the
    // station's own texts (label/Messages.h), or ASCII, which reads the same in 936 as in
    // every ANSI code page of Windows. A string literal or a constant array of the source
    // chooses this form by itself (an exact match beats the conversion to CString), so
    // the station's texts keep their code page from the throw to the box.
    template <std::size_t N>
    explicit CInvalidArgException(const char (&message)[N])
        : m_message(message), m_codePage(stationCodePage)
    {
    }
    // A writable array is a buffer filled at run time, in the ANSI code page, not a text
    // of the program: said with CString(buffer), never taken for a station text.
    template <std::size_t N>
    explicit CInvalidArgException(char (&message)[N]) = delete;
    CString GetErrorMessage() const override;
    // The generic text is the framework's, in the ANSI code page.
    unsigned GetErrorMessageCodePage() const override
    {
        return m_message.IsEmpty() ? ansiCodePage : m_codePage;
    }

private:
    CString m_message;                   // empty: the generic text
    unsigned m_codePage = ansiCodePage;  // of m_message
};

// Raise the file exception for the last OS error (errno, or GetLastError on Windows).
[[noreturn]] void ThrowLastFileError(const CString& fileName);
