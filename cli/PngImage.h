#pragma once
// Reads a PNG file, the format of screenshots, into the picture zbar scans. On Linux
// through the system's libpng (Debian's libpng16-16), loaded when a PNG is first read
// as zbar is; on Windows through the system's own imaging component (WIC), which every
// Windows since Vista has and Windows Update keeps, so no decoder is built into the
// program.

#include "GreyImage.h"

#include <cstddef>
#include <string>

// The eight bytes every PNG file starts with.
bool IsPng(const unsigned char* bytes, std::size_t size);

// Whether the PNG whose first headerBytes bytes are at bytes starts with its header
// chunk and a size CheckScannable takes: judged before the rest of the file is read.
// False with why set as ReadPngGrey sets it.
bool CheckPngHeader(const unsigned char* bytes, std::size_t headerBytes, std::string& why);

// Reads the PNG in bytes: any colour type and depth, interlaced or not; transparent
// pixels are put on white. The picture comes out inside its border (MakeFramedImage),
// which is checked from the file's header before any pixel is decoded. Returns false
// with why set when it cannot ("a damaged PNG file: ..."). Raises std::bad_alloc.
bool ReadPngGrey(const unsigned char* bytes, std::size_t size, GreyImage& image, std::string& why);
