/*
 * Reads a file's attributes, link count and identity (volume and file id) from an open handle, so
 * its name is not looked up again. FactsOf runs KindOf first, which resets the facts, then adds
 * the identity.
 */
#include "file/FileIdentity.h"

#include <windows.h>

#include <cstring>

bool KindOf(void* handle, FileFacts& facts)
{
    auto* const file = static_cast<HANDLE>(handle);
    FILE_STANDARD_INFO standard;
    FILE_ATTRIBUTE_TAG_INFO tag;
    // Both queries come before facts is written, so a failure here leaves the caller's value as it
    // was.
    if (!::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) ||
        !::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag))
        return false;
    facts = FileFacts();
    facts.attributes = tag.FileAttributes;
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        facts.reparseTag = tag.ReparseTag;
    facts.links = standard.NumberOfLinks;
    return true;
}

bool FactsOf(void* handle, FileFacts& facts)
{
    auto* const file = static_cast<HANDLE>(handle);
    if (!KindOf(handle, facts))
        return false;
    FILE_ID_INFO id;
    if (::GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
        facts.identity.volume = id.VolumeSerialNumber;
        static_assert(sizeof id.FileId.Identifier == 16, "FILE_ID_128 is 16 bytes");
        std::memcpy(&facts.identity.idLow, id.FileId.Identifier, 8);
        std::memcpy(&facts.identity.idHigh, id.FileId.Identifier + 8, 8);
        facts.identity.wide = true;
        return true;
    }
    // No FileIdInfo here (FAT answers it on newer Windows, older systems do not): the
    // 64-bit index, which is what this file system has.
    BY_HANDLE_FILE_INFORMATION info;
    // A failure here leaves KindOf's part filled in, without an identity.
    if (!::GetFileInformationByHandle(file, &info))
        return false;
    facts.identity.volume = info.dwVolumeSerialNumber;
    // Widened before the shift, or the high half would be lost: high 1 and low 2 give 0x100000002.
    facts.identity.idLow = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return true;
}
