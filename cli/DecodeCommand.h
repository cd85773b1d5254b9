#pragma once
// tarvik-label decode: reads a symbol bitmap (QR.bmp, or any BMP the reader takes, see
// GreyImage.h) or a PNG (a screenshot, PngImage.h) back with zbar and prints the
// payload's bytes, or, with fields, the key=value lines it was made of (see
// PayloadFields.h for what stays ambiguous): exactly, or to a terminal as
// TerminalPayload.h says.

#include <cstdio>

// path: the BMP or PNG file (null: "QR.bmp" in the current folder). Returns the exit
// status: 0 printed to out, 1 failed (the file cannot be read or is no picture the
// readers take, or too large, or the picture holds no QR symbol), with one line on
// standard error saying what and why. A picture with several symbols prints the first
// and says so on standard error. zbar gets 2 s of processor time: past them the process
// ends with status 1 and its line (ProcessorTimeLimit.h), without returning.
int RunDecode(const char* path, bool fields, std::FILE* out);

// The lines --help gives the command, ended by LF: the syntax, and what --fields cannot
// tell back.
extern const char kDecodeHelp[];
