#include "Exceptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

const char* CFileException::CauseText(Cause cause)
{
    switch (cause) {
    case none: return "no error";
    case fileNotFound: return "the file was not found";
    case badPath: return "the path is invalid";
    case tooManyOpenFiles: return "too many files are open";
    case accessDenied: return "access is denied";
    case invalidFile: return "the file is not usable";
    case removeCurrentDir: return "the current folder cannot be removed";
    case directoryFull: return "the folder is full";
    case badSeek: return "the file position is invalid";
    case hardIO: return "a hardware error occurred";
    case sharingViolation: return "the file is in use by another process";
    case lockViolation: return "the file is locked";
    case diskFull: return "the disk is full";
    case endOfFile: return "the end of the file was reached";
    case genericException: break;
    }
    return "an unspecified error occurred";
}

CString CFileException::GetErrorMessage() const
{
    CString text;
    if (m_lOsError != 0)
        text.Format("%s: %s (os error %ld)", m_strFileName.GetString(), CauseText(m_cause), m_lOsError);
    else
        text.Format("%s: %s", m_strFileName.GetString(), CauseText(m_cause));
    return text;
}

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
    const long error = static_cast<long>(GetLastError());
#else
    const long error = errno;
#endif
    throw CFileException(CFileException::CauseFromOsError(error), error, fileName);
}

CString CMemoryException::GetErrorMessage() const
{
    return CString("Out of memory.");
}

CString CInvalidArgException::GetErrorMessage() const
{
    return m_message.IsEmpty() ? CString("Invalid argument.") : m_message;
}
