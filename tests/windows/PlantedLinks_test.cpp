// Station files that are links, as a user of the station folder can make them: Tarvik runs
// elevated there, so a file with other hard links (which any user may make to a file they
// cannot even write) or a reparse point (a symbolic link) is refused for reading and for
// writing alike, and the file it leads to keeps its bytes. Under Wine: hard links are
// real (CreateHardLinkW makes one, nNumberOfLinks counts it); Wine 8.0 makes no reparse
// point by any call, so the link cases say so and are passed over there.

#include "EndedProcess.h"
#include "Exceptions.h"
#include "OwnedHandle.h"
#include "Payload.h"
#include "SerialScript.h"
#include "SymbolBitmap.h"
#include "TestSupport.h"
#include "file/AppendFile.h"
#include "file/AtomicFile.h"
#include "file/CFile.h"
#include "file/FileLock.h"
#include "file/TemporaryName.h"

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <cstdio>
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
        } else if (what == "append") {
            CAppendFile file(name);  // the journal's way
        } else if (what == "lock") {
            CFileLock lock(name, 0);  // the journal lock's way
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

constexpr const char* kOperations[] = {"read", "read and write", "append",
                                       "lock", "replace",        "patch"};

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

// The reparse data of a name surrogate, as FSCTL_SET_REPARSE_POINT takes it
// (REPARSE_DATA_BUFFER of ntifs.h, which the user-mode headers do not declare): the
// substitute name, then the print name, each ended by a null.
struct ReparseData {
    DWORD tag;
    WORD dataLength;  // bytes after the first 8
    WORD reserved;
    WORD substituteOffset;  // bytes into the path buffer
    WORD substituteLength;  // bytes, without the null
    WORD printOffset;
    WORD printLength;
    WCHAR buffer[2 * MAX_PATH + 4];  // a symbolic link's flags (ULONG), then the paths
};

// Makes name (a new file, or a new folder for a junction) a reparse point of tag leading
// to target: a junction (IO_REPARSE_TAG_MOUNT_POINT) to a folder's NT path, or a symbolic
// link (IO_REPARSE_TAG_SYMLINK) to a file, relative when target is. 0, or the error.
DWORD SetReparsePoint(const wchar_t* name, DWORD tag, const std::wstring& target)
{
    const bool junction = tag == IO_REPARSE_TAG_MOUNT_POINT;
    if (junction ? !::CreateDirectoryW(name, nullptr)
                 : !OwnedHandle(::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr))
                        .IsValid())
        return ::GetLastError();
    const OwnedHandle point(::CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                          nullptr));
    if (!point.IsValid())
        return ::GetLastError();
    ReparseData data{};
    data.tag = tag;
    const bool relative = target.compare(0, 4, L"\\??\\") != 0;
    // A symbolic link's data starts with its flags: 1, SYMLINK_FLAG_RELATIVE.
    const std::size_t flagsUnits = junction ? 0 : 2;
    if (!junction && relative)
        data.buffer[0] = 1;
    const auto bytes = static_cast<WORD>(target.size() * sizeof(WCHAR));
    WCHAR* const paths = data.buffer + flagsUnits;
    target.copy(paths, target.size());
    target.copy(paths + target.size() + 1, target.size());
    data.substituteLength = bytes;
    data.printOffset = static_cast<WORD>(bytes + sizeof(WCHAR));
    data.printLength = bytes;
    data.dataLength =
        static_cast<WORD>(8 + flagsUnits * sizeof(WCHAR) + 2 * (bytes + sizeof(WCHAR)));
    DWORD returned = 0;
    return ::DeviceIoControl(point.Get(), FSCTL_SET_REPARSE_POINT, &data, 8u + data.dataLength,
                             nullptr, 0, &returned, nullptr)
               ? 0
               : ::GetLastError();
}

std::wstring NtPath(const wchar_t* name)
{
    wchar_t full[MAX_PATH] = L"";
    ::GetFullPathNameW(name, MAX_PATH, full, nullptr);
    return std::wstring(L"\\??\\") + full;
}

// Links made as Windows makes them, by its own calls: each is a reparse point, which
// every station file's code refuses, leaving what it leads to as it was. Where the
// system makes no such link, the case says why and is passed over: Wine 8.0's
// CreateSymbolicLinkW says it made one and makes nothing, and its FSCTL_SET_REPARSE_POINT
// fails with ERROR_NOT_SUPPORTED for both tags (its own links are Unix symbolic links,
// which it reports as the files they lead to). On Windows the junction needs no
// privilege; the symbolic links need an elevated test or developer mode.
TEST_F(PlantedLinksTest, LinksMadeByTheWindowsApiAreRefused)
{
    struct Case {
        const char* name;
        bool toFolder;  // the link leads to the folder "elsewhere", else to the file "secret"
        DWORD (*make)();
    };
    const Case cases[] = {
        {"CreateSymbolicLinkW to a file", false,
         [] {
             return ::CreateSymbolicLinkW(L"FlashSerialNumber.cmd", L"secret",
                                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
                        ? DWORD{0}
                        : ::GetLastError();
         }},
        {"CreateSymbolicLinkW to a folder", true,
         [] {
             return ::CreateSymbolicLinkW(L"FlashSerialNumber.cmd", L"elsewhere",
                                          SYMBOLIC_LINK_FLAG_DIRECTORY |
                                              SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
                        ? DWORD{0}
                        : ::GetLastError();
         }},
        {"a symbolic link by FSCTL_SET_REPARSE_POINT, relative", false,
         [] {
             return SetReparsePoint(L"FlashSerialNumber.cmd", IO_REPARSE_TAG_SYMLINK, L"secret");
         }},
        {"a symbolic link by FSCTL_SET_REPARSE_POINT, absolute", false,
         [] {
             return SetReparsePoint(L"FlashSerialNumber.cmd", IO_REPARSE_TAG_SYMLINK,
                                    NtPath(L"secret"));
         }},
        {"a junction by FSCTL_SET_REPARSE_POINT", true,
         [] {
             return SetReparsePoint(L"FlashSerialNumber.cmd", IO_REPARSE_TAG_MOUNT_POINT,
                                    NtPath(L"elsewhere"));
         }},
    };
    std::string passedOver;
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes("secret", kSecret);
        ASSERT_TRUE(::CreateDirectoryW(L"elsewhere", nullptr) ||
                    ::GetLastError() == ERROR_ALREADY_EXISTS);
        WriteFileBytes("elsewhere/FlashSerialNumber.cmd", kSecret);
        const DWORD error = c.make();
        const DWORD attributes = ::GetFileAttributesA("FlashSerialNumber.cmd");
        if (error != 0 || attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            passedOver += std::string(c.name) + ": error " + std::to_string(error) +
                          ", attributes " + std::to_string(attributes) + "; ";
        } else {
            ++made;
            for (const char* operation : kOperations) {
                SCOPED_TRACE(operation);
                EXPECT_NE(TryEach("FlashSerialNumber.cmd", operation), CFileException::none);
                EXPECT_EQ(ReadFileBytes("secret"), kSecret);
                EXPECT_EQ(ReadFileBytes("elsewhere/FlashSerialNumber.cmd"), kSecret);
                EXPECT_NE(::GetFileAttributesA("FlashSerialNumber.cmd") &
                              FILE_ATTRIBUTE_REPARSE_POINT,
                          0u)
                    << "the link itself stays";
            }
        }
        // The link itself, never what it leads to (a folder link goes as a folder).
        if (!::DeleteFileA("FlashSerialNumber.cmd"))
            ::RemoveDirectoryA("FlashSerialNumber.cmd");
        ASSERT_EQ(ReadFileBytes("secret"), kSecret);
    }
    if (made == 0)
        GTEST_SKIP() << "this system made none of these links: " << passedOver;
    if (!passedOver.empty())
        std::printf("passed over (no link made): %s\n", passedOver.c_str());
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
