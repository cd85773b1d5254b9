#pragma once
// Writing the whole of a buffer to an open file, shared by CFile and CAtomicFile. The
// system may take fewer bytes than asked, so the write goes on until all are written;
// a write that takes none is a full disk. Failures raise CFileException naming fileName.

#include "text/CString.h"

#include <cstddef>

#ifdef _WIN32
void WriteWhole(void* handle, const void* buffer, std::size_t count,
                const CString& fileName);  // HANDLE
#else
void WriteWhole(int fd, const void* buffer, std::size_t count, const CString& fileName);
#endif
