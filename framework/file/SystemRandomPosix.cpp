#include "file/SystemRandom.h"

#include "Exceptions.h"

#include <cerrno>
#include <sys/random.h>

std::uint64_t SystemRandom64(const CString& forName)
{
    std::uint64_t value = 0;
    // Eight bytes come whole from getrandom once the pool is ready; EINTR only before.
    for (;;) {
        const ssize_t got = ::getrandom(&value, sizeof value, 0);
        if (got == static_cast<ssize_t>(sizeof value))
            return value;
        if (got < 0 && errno != EINTR)
            throw CFileException(CFileException::CauseFromOsError(errno), errno, forName);
    }
}
