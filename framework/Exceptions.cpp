#include "Exceptions.h"

#include "text/FrameworkText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The string id of a cause's text; an unknown value is the unspecified error's.
unsigned CauseTextId(CFileException::Cause cause)
{
    // A Cause cast from an arbitrary number could otherwise reach ids that belong to other texts.
    if (cause < CFileException::none || cause > CFileException::endOfFile)
        cause = CFileException::genericException;
    // The enum's order is therefore fixed by the string ids: sharingViolation is 11, so its text
    // is 0x600B. A new cause must go at the end, with its text added and the range check above
    // moved along.
    return IDS_FRAMEWORK_FILE_CAUSE_FIRST + static_cast<unsigned>(cause);
}

}  // namespace

const char* CFileException::CauseText(Cause cause)
{
    return FrameworkEnglishText(CauseTextId(cause));
}

CString CFileException::GetErrorMessage() const
{
    // The file's name and the OS error code stand as they are in every language; the
    // cause, the words "os error" and the marks between them are the user's
    // (FrameworkText.h): Chinese takes the full-width colon and brackets.
    const CString cause = FrameworkText(CauseTextId(m_cause));
    if (m_lOsError == 0)
        return FillFrameworkText(FrameworkText(IDS_FRAMEWORK_FILE_ERROR),
                                 {m_strFileName.GetString(), cause.GetString()});
    CString code;
    code.Format("%ld", m_lOsError);
    return FillFrameworkText(FrameworkText(IDS_FRAMEWORK_FILE_ERROR_WITH_CODE),
                             {m_strFileName.GetString(), cause.GetString(),
                              FrameworkText(IDS_FRAMEWORK_OS_ERROR).GetString(), code.GetString()});
}

// Never returns none: even 0 falls to genericException, so a thrown error is not reported as "no
// error".
CFileException::Cause CFileException::CauseFromOsError(long osError)
{
#ifdef _WIN32
    switch (osError) {
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_CANNOT_MAKE: return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_CRC:
    case ERROR_GEN_FAILURE: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
    }
#else
    switch (osError) {
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return accessDenied;
    case EBADF: return invalidFile;
    case ESPIPE:
    case EINVAL: return badSeek;
    case EIO: return hardIO;
    // The answer of a non-blocking lock request when someone else holds the file.
    case EWOULDBLOCK: return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
    }
#endif
}

void ThrowLastFileError(const CString& fileName)
{
#ifdef _WIN32
    // Read before anything else here can overwrite it; callers likewise must make no other system
    // call between the failure and this function.
    const long error = static_cast<long>(GetLastError());
#else
    const long error = errno;
#endif
    throw CFileException(CFileException::CauseFromOsError(error), error, fileName);
}

CString CMemoryException::GetErrorMessage() const
{
    return FrameworkText(IDS_FRAMEWORK_OUT_OF_MEMORY);
}

CString CInvalidArgException::GetErrorMessage() const
{
    // An exception built with an explicitly empty message gets the generic sentence too.
    return m_message.IsEmpty() ? FrameworkText(IDS_FRAMEWORK_INVALID_ARGUMENT) : m_message;
}
