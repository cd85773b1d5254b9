#pragma once
// 64 bits from the operating system's generator, for names nobody may guess: Linux
// getrandom (the kernel's pool, never blocking once it is seeded at boot), Windows
// RtlGenRandom (advapi32's SystemFunction036; advapi32 is one of Windows' known DLLs,
// so importing it lets no DLL of the program's folder in, where bcrypt.dll is not
// one). Raises CFileException naming forName when the system gives nothing, which on
// these systems does not happen in practice; a name from a weaker source would be
// worse than no file.

#include "text/CString.h"

#include <cstdint>

std::uint64_t SystemRandom64(const CString& forName);
