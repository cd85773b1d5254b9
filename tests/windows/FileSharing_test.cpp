// CFile on Win32 against other openers of the same file: its share mode 0 must keep
// everybody out while it is open, and must fail itself while anybody else is in, whatever
// share mode that other opener asked for. Plus the Win32 error codes it reports.

#include "Exceptions.h"
#include "OwnedHandle.h"
#include "TestSupport.h"
#include "file/CFile.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

// The first three tests set a CFile against another opener of one small file: a second CFile, or
// OpenAsOther standing for another program. Tables of CFile modes and of other openers' access and
// share pairs are crossed, and both orders of opening are tried. OpenFailure hands a refused open
// back as a value, so that its fields can be compared after the throw. Holders live in inner
// scopes, because an open that must succeed afterwards depends on their destructors having run.
// The remaining tests take one CFile alone: its access rights, its error causes and its use after
// Close.
class FileSharingTest : public InTempFolder {
protected:
    void SetUp() override
    {
        // Has to come first: kName is a relative name, and the file must land in the temporary
        // folder.
        InTempFolder::SetUp();
        WriteFileBytes(kName, "UUID=1\n");
    }
    static constexpr const char* kName = "Info.txt";
};

// The most an opener can grant. Windows checks sharing both ways, so a CFile asking for share mode
// 0 is still refused while such a holder has read or write access.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr unsigned kModes[] = {CFile::modeRead, CFile::modeWrite, CFile::modeReadWrite};

// How another program may hold the file.
struct OtherOpen {
    DWORD access;
    DWORD share;
    const char* what;
};
// In the second row the holder would itself admit a reader, so a modeRead CFile fails there only
// because of its own share mode 0.
constexpr OtherOpen kOtherOpens[] = {
    {GENERIC_READ, 0, "read, no sharing"},
    {GENERIC_READ, FILE_SHARE_READ, "read, sharing read"},
    {GENERIC_READ, kShareAll, "read, sharing everything"},
    {GENERIC_WRITE, kShareAll, "write, sharing everything"},
    {GENERIC_READ | GENERIC_WRITE, kShareAll, "read and write, sharing everything"},
};

// The exception a CFile open raises, or a test failure when it opens.
CFileException OpenFailure(const char* name, unsigned mode)
{
    try {
        CFile file(name, mode);
    } catch (const CFileException& e) {
        return e;
    }
    // ADD_FAILURE does not end the function, so a value must still be returned; its cause, none,
    // makes the caller's comparisons fail too.
    ADD_FAILURE() << "CFile(" << name << ", " << mode << ") opened";
    return CFileException(CFileException::none, 0, name);
}

void ExpectSharingViolation(const CFileException& e, const char* name)
{
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(e.m_lOsError, static_cast<long>(ERROR_SHARING_VIOLATION));
    EXPECT_STREQ(e.m_strFileName.GetString(), name);
    const std::string message = e.GetErrorMessage().GetString();
    EXPECT_NE(message.find(name), std::string::npos) << message;
    // 32 is ERROR_SHARING_VIOLATION, so the text and m_lOsError must agree.
    EXPECT_NE(message.find("(os error 32)"), std::string::npos) << message;
}

TEST_F(FileSharingTest, ASecondCFileFailsWithASharingViolation)
{
    for (unsigned first : kModes) {
        // Closed at the end of each outer pass, before the next mode is tried. Even two readers
        // must collide.
        CFile held(kName, first);
        for (unsigned second : kModes) {
            SCOPED_TRACE("held with mode " + std::to_string(first) + ", then mode " +
                         std::to_string(second));
            ExpectSharingViolation(OpenFailure(kName, second), kName);
        }
    }
    // Throws, and so fails the test, if a holder or a refused attempt left a handle behind.
    CFile again(kName, CFile::modeReadWrite);  // every holder is gone
}

TEST_F(FileSharingTest, CFileFailsWhileAnotherProgramHoldsTheFile)
{
    for (const OtherOpen& other : kOtherOpens) {
        SCOPED_TRACE(other.what);
        {
            const OwnedHandle held = OpenAsOther(kName, other.access, other.share);
            // Without a real holder the CFile opens below would succeed and hide the cause, so the
            // test stops here.
            ASSERT_TRUE(held.IsValid()) << "error " << ::GetLastError();
            for (unsigned mode : kModes)
                ExpectSharingViolation(OpenFailure(kName, mode), kName);
        }
        CFile again(kName, CFile::modeRead);
    }
}

TEST_F(FileSharingTest, AnOpenCFileKeepsEveryOtherProgramOut)
{
    for (unsigned mode : kModes) {
        SCOPED_TRACE("CFile mode " + std::to_string(mode));
        {
            CFile held(kName, mode);
            for (const OtherOpen& other : kOtherOpens) {
                const OwnedHandle attempt = OpenAsOther(kName, other.access, other.share);
                EXPECT_FALSE(attempt.IsValid()) << other.what;
                // The refusal must come from sharing, not from a missing file or from permissions.
                EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION))
                    << other.what;
            }
            // Nor can a script delete or rename the file under us.
            EXPECT_FALSE(::DeleteFileA(kName));
            EXPECT_FALSE(::MoveFileExA(kName, "moved.txt", MOVEFILE_REPLACE_EXISTING));
        }
        // Asking for share mode 0 succeeds only when no handle with read or write access is left,
        // so this detects a leaked one.
        const OwnedHandle after = OpenAsOther(kName, GENERIC_READ | GENERIC_WRITE, 0);
        EXPECT_TRUE(after.IsValid()) << "still held after the CFile was destroyed";
    }
    // Opening for writing must not truncate the file.
    EXPECT_EQ(ReadFileBytes(kName), "UUID=1\n");
}

TEST_F(FileSharingTest, OpenFlagsGiveExactlyTheirAccess)
{
    char byte = 0;
    {
        CFile reading(kName, CFile::modeRead);
        EXPECT_EQ(reading.Read(&byte, 1), 1u);
        try {
            reading.Write("x", 1);
            ADD_FAILURE() << "wrote through a read-only CFile";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::accessDenied);
            EXPECT_EQ(e.m_lOsError, static_cast<long>(ERROR_ACCESS_DENIED));
        }
    }
    {
        CFile writing(kName, CFile::modeWrite);
        try {
            writing.Read(&byte, 1);
            ADD_FAILURE() << "read through a write-only CFile";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::accessDenied);
        }
        // The refused read moved nothing, so X replaces the byte at offset 0: UUID=1 becomes
        // XUID=1, with the rest kept.
        writing.Write("X", 1);
    }
    EXPECT_EQ(ReadFileBytes(kName), "XUID=1\n");
}

TEST_F(FileSharingTest, Win32ErrorsBecomeTheirCauses)
{
    ASSERT_TRUE(::CreateDirectoryA("folder", nullptr));
    // A missing file in an existing folder and a missing folder give different codes; a directory
    // opened as a file is denied.
    const struct {
        const char* name;
        CFileException::Cause cause;
        DWORD osError;
    } cases[] = {
        {"absent.txt", CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
        {"absent\\Info.txt", CFileException::badPath, ERROR_PATH_NOT_FOUND},
        {"folder", CFileException::accessDenied, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CFileException e = OpenFailure(c.name, CFile::modeReadWrite);
        EXPECT_EQ(e.m_cause, c.cause);
        EXPECT_EQ(e.m_lOsError, static_cast<long>(c.osError));
        EXPECT_STREQ(e.m_strFileName.GetString(), c.name);
    }
    EXPECT_EQ(ListFolder(Folder()),
              (std::vector<std::string>{kName, "folder"}));  // nothing created

    CFile file(kName, CFile::modeRead);
    try {
        file.Seek(-1, CFile::begin);
        ADD_FAILURE() << "sought before the start";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
        EXPECT_EQ(e.m_lOsError, static_cast<long>(ERROR_NEGATIVE_SEEK));
    }
}

TEST_F(FileSharingTest, UseAfterCloseRaisesInsteadOfTouchingAnotherHandle)
{
    CFile file(kName, CFile::modeReadWrite);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    // Windows reuses handle values, so closing the old one again could close an unrelated object.
    file.Close();  // a second Close does nothing
    char byte = 0;
    EXPECT_THROW(file.Read(&byte, 1), CFileException);
    EXPECT_THROW(file.Write("x", 1), CFileException);
    EXPECT_THROW(file.GetLength(), CFileException);
    EXPECT_EQ(ReadFileBytes(kName), "UUID=1\n");
}

}  // namespace
