#pragma once
// What Windows says of an open file that matters before it is read or replaced: which
// file it is, whether it is a folder, a reparse point (and of which kind), and how many
// names it has.
//
// Which file: the volume's serial number and the file's id there. Where the file system
// gives it (NTFS, ReFS: GetFileInformationByHandleEx FileIdInfo) the id is FILE_ID_INFO's
// 128 bits with the volume's 64-bit serial number, as ReFS's 64-bit file index is not
// unique; otherwise (FAT, where the index may even be reused, and systems without
// FileIdInfo) BY_HANDLE_FILE_INFORMATION's 32-bit serial number and 64-bit index, in
// idHigh 0. The same file system gives the same kind every time, so two identities are
// compared as they stand.

#include <cstdint>

struct FileIdentity {
    std::uint64_t volume = 0;  // volume serial number (32 bits where no FileIdInfo)
    std::uint64_t idHigh = 0;  // FILE_ID_INFO's FileId, bytes 8 to 15; 0 for a 64-bit index
    std::uint64_t idLow = 0;   // FileId bytes 0 to 7, or the 64-bit file index
    bool wide = false;         // from FILE_ID_INFO
    friend bool operator==(const FileIdentity& a, const FileIdentity& b)
    {
        return a.volume == b.volume && a.idHigh == b.idHigh && a.idLow == b.idLow &&
               a.wide == b.wide;
    }
    friend bool operator!=(const FileIdentity& a, const FileIdentity& b) { return !(a == b); }
};

#ifdef _WIN32
struct FileFacts {
    FileIdentity identity;
    unsigned long attributes = 0;  // FILE_ATTRIBUTE_*
    unsigned long reparseTag = 0;  // IO_REPARSE_TAG_*, 0 when no reparse point
    unsigned long links = 0;       // hard links: names the file has
};

// Fills facts for the open file handle (a HANDLE); false with GetLastError when the
// system could not say.
bool FactsOf(void* handle, FileFacts& facts);

// The same without the identity, which is left 0: whether the file is a folder, a reparse
// point, or has other names, without asking the volume (which under Wine costs half a
// millisecond a call).
bool KindOf(void* handle, FileFacts& facts);
#endif
