#include "file/SystemRandom.h"

#include "Exceptions.h"

#include <windows.h>
// After windows.h: ntsecapi.h needs its types. RtlGenRandom is SystemFunction036.
#include <ntsecapi.h>

std::uint64_t SystemRandom64(const CString& forName)
{
    std::uint64_t value = 0;
    if (!::RtlGenRandom(&value, sizeof value))
        throw CFileException(CFileException::genericException, 0, forName);
    return value;
}
