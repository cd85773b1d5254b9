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

// A gathered write puts its pieces in order, whole: more pieces than one system call
// takes, empty ones among them, and pieces that repeat the same bytes.
TEST_F(AtomicFileTest, GatheredPiecesLandInOrder)
{
    WriteFileBytes("target", "the old bytes");
    const std::string row = "0123456789";
    std::vector<WritePiece> pieces;
    std::string expected;
    for (std::size_t i = 0; i < 3 * CAtomicFile::kMostPiecesAtOnce + 7; ++i) {
        const std::size_t length = i % 5 == 0 ? 0 : i % 11;
        pieces.push_back({row.data(), length});
        expected.append(row, 0, length);
    }
    {
        CAtomicFile file("target");
        file.WriteGathered(pieces.data(), pieces.size());
        file.WriteGathered(pieces.data(), 0);
        file.Commit(false);
    }
    EXPECT_EQ(ReadFileBytes("target"), expected);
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
