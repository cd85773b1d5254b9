#pragma once
// Which reparse points the station's files may be. Tarvik runs elevated in a folder its
// operators write; a reparse point that names another file (a symbolic link, a junction
// or mount point, any name surrogate) could lead it to a file of anyone's choosing, so
// it is refused. Other reparse points hold the file's own bytes, stored another way: a
// OneDrive or other cloud placeholder (IO_REPARSE_TAG_CLOUD*), a deduplicated file
// (DEDUP), a compressed one (WOF), a file under storage management (HSM): they are read
// and replaced as plain files. Refused as well, as POSIX refuses a FIFO, a device or a
// socket: WSL's FIFOs, devices and sockets (LX_FIFO, LX_CHR, LX_BLK, AF_UNIX), which hold
// no bytes at all. Pure arithmetic on the tag, so that both suites test it.

#include <cstdint>

// A reparse tag's bit 29: the tag names another file (Windows' IsReparseTagNameSurrogate).
constexpr bool IsNameSurrogateTag(std::uint32_t tag)
{
    return (tag & 0x20000000u) != 0;
}

// Whether a file with this reparse tag (FILE_ATTRIBUTE_TAG_INFO.ReparseTag) is refused.
bool IsRefusedReparseTag(std::uint32_t tag);
