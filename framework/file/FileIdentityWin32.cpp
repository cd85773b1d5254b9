#include "file/FileIdentity.h"

#include <windows.h>

#include <cstring>

bool FactsOf(void* handle, FileFacts& facts)
{
    auto* const file = static_cast<HANDLE>(handle);
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file, &info))
        return false;
    facts = FileFacts();
    facts.attributes = info.dwFileAttributes;
    facts.links = info.nNumberOfLinks;
    FILE_ID_INFO id;
    if (::GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
        facts.identity.volume = id.VolumeSerialNumber;
        static_assert(sizeof id.FileId.Identifier == 16, "FILE_ID_128 is 16 bytes");
        std::memcpy(&facts.identity.idLow, id.FileId.Identifier, 8);
        std::memcpy(&facts.identity.idHigh, id.FileId.Identifier + 8, 8);
        facts.identity.wide = true;
    } else {
        // No FileIdInfo here (FAT answers it on newer Windows, older systems do not):
        // the 64-bit index, which is what this file system has.
        facts.identity.volume = info.dwVolumeSerialNumber;
        facts.identity.idLow = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FILE_ATTRIBUTE_TAG_INFO tag;
        if (!::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag))
            return false;
        facts.reparseTag = tag.ReparseTag;
    }
    return true;
}
