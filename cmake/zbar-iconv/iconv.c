/* See iconv.h: no character set can be opened. */
#include "iconv.h"

#include <errno.h>

/* Refuses every conversion by iconv's own error convention, -1 with errno set, so no descriptor is
   ever handed out. */
iconv_t iconv_open(const char* to, const char* from)
{
    (void)to;
    (void)from;
    errno = EINVAL;
    return (iconv_t)-1;
}

size_t iconv(iconv_t cd, char** in, size_t* inLeft, char** out, size_t* outLeft)
{
    (void)cd;
    (void)in;
    (void)inLeft;
    (void)out;
    (void)outLeft;
    /* No open succeeds, so any cd is invalid; buffers and counts stay untouched. */
    errno = EBADF;
    return (size_t)-1;
}

int iconv_close(iconv_t cd)
{
    (void)cd;
    errno = EBADF;
    return -1;
}
