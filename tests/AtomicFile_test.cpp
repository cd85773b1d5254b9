#include "AtomicFile.h"
#include "Exceptions.h"
#include "TestSupport.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

class AtomicFileTest : public InTempFolder {};

// Room set aside beyond what is written must not become part of the file: the new file
// holds exactly the bytes written.
TEST_F(AtomicFileTest, ReservedRoomAddsNothingToTheFile)
{
    WriteFileBytes("target", "the old bytes");
    {
        CAtomicFile file("target");
        file.Reserve(std::size_t{1} << 20);
        file.Write("new", 3);
        file.Commit(false);
    }
    EXPECT_EQ(ReadFileBytes("target"), "new");
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"target"});
}

#ifdef __linux__
// Room no disk has (4 EiB) is a full disk, raised before a byte is written; the old file
// stays and the temporary one goes.
TEST_F(AtomicFileTest, RoomTheDiskCannotGiveIsAFullDisk)
{
    WriteFileBytes("target", "the old bytes");
    try {
        CAtomicFile file("target");
        file.Reserve(std::size_t{1} << 62);
        FAIL() << "4 EiB reserved";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
        EXPECT_STREQ(e.m_strFileName.GetString(), "target");
    }
    EXPECT_EQ(ReadFileBytes("target"), "the old bytes");
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"target"});
}
#endif

}  // namespace
