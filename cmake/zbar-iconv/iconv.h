/* iconv for zbar's Windows build, which has no iconv of its own.
 *
 * zbar converts a QR symbol's text to UTF-8 with iconv, but Tarvik reads symbols in
 * zbar's binary mode, where the bytes come out as they were encoded and iconv is not
 * called (it is opened, and would be used only for a symbol that names its character
 * set with an ECI). So no conversion is offered: iconv_open fails with EINVAL, and
 * zbar then drops the text of such a symbol, as it does where iconv lacks a
 * character set. */
#ifndef TARVIK_ZBAR_ICONV_H
#define TARVIK_ZBAR_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* iconv_t;

iconv_t iconv_open(const char* to, const char* from);
size_t iconv(iconv_t cd, char** in, size_t* inLeft, char** out, size_t* outLeft);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
