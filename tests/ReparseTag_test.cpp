/*
 * Runs a table of reparse tag values through IsRefusedReparseTag and IsNameSurrogateTag, and
 * checks both answers for each value. The first answer is compared with the decision written in
 * the table, the second with a bit test on the value itself. The two are checked apart because a
 * tag can be refused without being a name surrogate.
 */
#include "file/ReparseTag.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The decision over the reparse tags Microsoft documents (winnt.h, IO_REPARSE_TAG_*):
// only what names another file, and WSL's files that hold no bytes, are refused; what
// stores the file's own bytes another way is a plain file to read and replace.
TEST(ReparseTagTest, OnlyNameSurrogatesAndFilesWithoutBytesAreRefused)
{
    // The refused column can't be derived from the surrogate bit alone: 0x80000023 to 0x80000026
    // have 0x20000000 clear and are refused all the same, so a check of that bit by itself would
    // let them pass.
    const struct {
        const char* tag;
        std::uint32_t value;
        bool refused;
    } cases[] = {
        {"MOUNT_POINT (junctions, mounted volumes)", 0xA0000003u, true},
        {"SYMLINK", 0xA000000Cu, true},
        {"GLOBAL_REPARSE", 0xA0000019u, true},
        {"LX_SYMLINK (WSL)", 0xA000001Du, true},
        {"WCI_LINK", 0xA0000027u, true},
        {"WCI_TOMBSTONE", 0xA000001Fu, true},
        {"DATALESS_CIM", 0xA0000028u, true},
        {"IIS_CACHE", 0xA0000010u, true},
        {"PROJFS_TOMBSTONE", 0xA0000022u, true},
        {"AF_UNIX (WSL)", 0x80000023u, true},
        {"LX_FIFO (WSL)", 0x80000024u, true},
        {"LX_CHR (WSL)", 0x80000025u, true},
        {"LX_BLK (WSL)", 0x80000026u, true},
        {"CLOUD (OneDrive and other sync engines)", 0x9000001Au, false},
        {"CLOUD_1", 0x9000101Au, false},
        {"CLOUD_F", 0x9000F01Au, false},
        {"ONEDRIVE", 0x80000021u, false},
        {"DEDUP", 0x80000013u, false},
        {"WOF (compressed)", 0x80000017u, false},
        {"HSM", 0xC0000004u, false},
        {"HSM2", 0x80000006u, false},
        {"SIS", 0x80000007u, false},
        {"DFS", 0x8000000Au, false},
        {"DFSR", 0x80000012u, false},
        {"NFS", 0x80000014u, false},
        {"FILE_PLACEHOLDER", 0x80000015u, false},
        {"WIM", 0x80000008u, false},
        {"CSV", 0x80000009u, false},
        {"WCI", 0x80000018u, false},
        {"WCI_1", 0x90001018u, false},
        {"DRIVE_EXTENDER", 0x80000005u, false},
        {"FILTER_MANAGER", 0x8000000Bu, false},
        {"APPEXECLINK", 0x8000001Bu, false},
        {"PROJFS", 0x9000001Cu, false},
        {"STORAGE_SYNC", 0x8000001Eu, false},
        {"UNHANDLED", 0x80000020u, false},
    };
    // The trace adds the tag's name to a failure, as the values alone are hard to tell apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(IsRefusedReparseTag(c.value), c.refused);
        // For example 0xA000000C has the bit set and 0x9000001A has not.
        EXPECT_EQ(IsNameSurrogateTag(c.value), (c.value & 0x20000000u) != 0);
    }
}

}  // namespace
