// Station files that are links, as a user of the station folder can make them: Tarvik runs
// elevated there, so a file with other hard links (which any user may make to a file they
// cannot even write) or a reparse point (a symbolic link) is refused for reading and for
// writing alike, and the file it leads to keeps its bytes. Under Wine: hard links are
// real (CreateHardLinkW makes one, nNumberOfLinks counts it); Wine 8.0's
// CreateSymbolicLinkW is a stub that makes no link, so that case says so and is skipped
// there.

#include "EndedProcess.h"
#include "Exceptions.h"
#include "OwnedHandle.h"
#include "Payload.h"
#include "SerialScript.h"
#include "SymbolBitmap.h"
#include "TestSupport.h"
#include "file/AtomicFile.h"
#include "file/CFile.h"
#include "file/TemporaryName.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class PlantedLinksTest : public InTempFolder {};

constexpr char kSecret[] = "API_KEY=s3cret\r\nflash SN=\"Serial Number: 1\"\r\n";

// What each station file's code does with a name: the cause it raises (none when it
// went through) and what it leaves in the file the link leads to.
CFileException::Cause TryEach(const char* name, const char* operation)
{
    try {
        const std::string what = operation;
        if (what == "read") {
            CFile file(name, CFile::modeRead);
        } else if (what == "read and write") {
            CFile file(name, CFile::modeReadWrite);
        } else if (what == "replace") {
            CAtomicFile file(name);
            file.Write("BM", 2);
            file.Commit(false);
        } else {
            PatchSerialScript("2", name);
        }
    } catch (const CFileException& e) {
        EXPECT_STREQ(e.m_strFileName.GetString(), name);
        return e.m_cause;
    }
    return CFileException::none;
}

constexpr const char* kOperations[] = {"read", "read and write", "replace", "patch"};

DWORD LinksOf(const char* name)
{
    const OwnedHandle file = OpenAsOther(name, FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!file.IsValid() || !::GetFileInformationByHandle(file.Get(), &info))
        return 0;
    return info.nNumberOfLinks;
}

// Both names of a hard-linked file are refused, whichever was made first; once the other
// name is gone the file is an ordinary station file again.
TEST_F(PlantedLinksTest, AHardLinkedFileIsRefused)
{
    for (const char* operation : kOperations) {
        SCOPED_TRACE(operation);
        WriteFileBytes("secret", kSecret);
        ASSERT_TRUE(::CreateHardLinkW(L"FlashSerialNumber.cmd", L"secret", nullptr))
            << "error " << ::GetLastError();
        ASSERT_EQ(LinksOf("secret"), 2u) << "the system does not count hard links";
        EXPECT_EQ(TryEach("FlashSerialNumber.cmd", operation), CFileException::accessDenied);
        EXPECT_EQ(TryEach("secret", operation), CFileException::accessDenied);
        EXPECT_EQ(ReadFileBytes("secret"), kSecret);
        EXPECT_EQ(ListFolder(Folder()),
                  (std::vector<std::string>{"FlashSerialNumber.cmd", "secret"}));
        ASSERT_TRUE(::DeleteFileA("secret"));
        EXPECT_EQ(TryEach("FlashSerialNumber.cmd", operation), CFileException::none);
        ASSERT_TRUE(::DeleteFileA("FlashSerialNumber.cmd"));
    }
}

// The Show action's two reads: an Info.txt that is another file's hard link gives the
// read failure, never that file's lines; a QR.bmp that is one is not written.
TEST_F(PlantedLinksTest, TheShowActionReadsAndWritesNoHardLinkedFile)
{
    WriteFileBytes("secret", kSecret);
    ASSERT_TRUE(::CreateHardLinkW(L"Info.txt", L"secret", nullptr)) << "error " << ::GetLastError();
    RecordingOwner owner;
    std::int32_t length = 0;
    EXPECT_EQ(BuildPayload(&owner, nullptr, length), 0);
    ASSERT_EQ(owner.messages.size(), 1u);

    WriteFileBytes("picture", "not a picture");
    ASSERT_TRUE(::CreateHardLinkW(L"QR.bmp", L"picture", nullptr)) << "error " << ::GetLastError();
    EXPECT_EQ(WriteSymbolBitmap("abc"), 0);
    EXPECT_EQ(ReadFileBytes("picture"), "not a picture");
    EXPECT_EQ(ReadFileBytes("QR.bmp"), "not a picture");
}

// A symbolic link, where the system lets the test make one (Windows in developer mode or
// elevated); Wine 8.0's CreateSymbolicLinkW makes none.
TEST_F(PlantedLinksTest, ASymbolicLinkIsRefused)
{
    WriteFileBytes("secret", kSecret);
    if (!::CreateSymbolicLinkW(L"FlashSerialNumber.cmd", L"secret",
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "this system makes no symbolic link: CreateSymbolicLinkW failed with error "
                     << ::GetLastError();
    }
    // Wine 8.0's CreateSymbolicLinkW is a stub that makes nothing and says it did.
    const DWORD attributes = ::GetFileAttributesA("FlashSerialNumber.cmd");
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "CreateSymbolicLinkW said yes but made no link (Wine's stub)";
    }
    ASSERT_NE(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    for (const char* operation : kOperations) {
        SCOPED_TRACE(operation);
        EXPECT_EQ(TryEach("FlashSerialNumber.cmd", operation), CFileException::accessDenied);
        EXPECT_EQ(ReadFileBytes("secret"), kSecret);
    }
}

// The process id in a temporary file's name is only a first filter: a writer whose id
// the sweep cannot see (on another machine, or under Wine's own ids) holds its file open
// without sharing, and a sweep cannot delete it then. Here the id names an ended process
// and the file is held as CAtomicFile holds it; once let go it is swept.
TEST_F(PlantedLinksTest, AHeldTemporaryFileOfAnEndedIdIsNotSwept)
{
    const unsigned long ended = EndedProcessId();
    ASSERT_NE(ended, 0ul);
    const std::string held = MakeTemporaryName("QR.bmp", ended, 1).GetString();
    {
        const OwnedHandle writer(::CreateFileA(held.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(writer.IsValid()) << "error " << ::GetLastError();
        ASSERT_EQ(WriteSymbolBitmap("abc"), 1);
        EXPECT_EQ(ListFolder(Folder()), (std::vector<std::string>{"QR.bmp", held}));
    }
    ASSERT_EQ(WriteSymbolBitmap("abc"), 1);
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"QR.bmp"});
}

}  // namespace
