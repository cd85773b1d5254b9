#pragma once
// tarvik-label decode: reads a symbol bitmap (QR.bmp, or any BMP the reader takes, see
// GreyImage.h) back with zbar and prints the payload's bytes exactly, or, with fields,
// the key=value lines it was made of (see PayloadFields.h for what stays ambiguous).

#include <cstdio>

// path: the BMP file (null: "QR.bmp" in the current folder). Returns the exit status:
// 0 printed to out, 1 failed (the file cannot be read or is no BMP the reader takes,
// or the picture holds no QR symbol), with one line on standard error saying what and
// why. A picture with several symbols prints the first and says so on standard error.
int RunDecode(const char* path, bool fields, std::FILE* out);

// The lines --help gives the command, ended by LF: the syntax, and what --fields cannot
// tell back.
extern const char kDecodeHelp[];
