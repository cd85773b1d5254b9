// What the Win32 replacement keeps of the file it replaces, and what it waits out:
// ReplaceFileA carries the old file's attributes over, a read-only script is still
// refused, a holder that lets go within half a second only delays the write, and the
// leftovers of runs that no longer run are swept, and a temporary file swapped for a
// link or another file while the write waits is never moved into place. Plus CFile's refusal of a
// device.

#include "EndedProcess.h"
#include "Exceptions.h"
#include "SerialScript.h"
#include "SymbolBitmap.h"
#include "TestSupport.h"
#include "file/AtomicFile.h"
#include "file/CFile.h"
#include "file/FileIdentity.h"
#include "file/ProcessUser.h"
#include "file/TemporaryName.h"

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class ReplacedFileTest : public InTempFolder {};

constexpr char kScript[] = "FlashSerialNumber.cmd";
constexpr char kOldScript[] = "@echo off\r\nflash.exe SN=\"Serial Number: 123\"\r\n";
constexpr char kNewScript[] = "@echo off\r\nflash.exe SN=\"Serial Number: 4567\"\r\n";
constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM |
                        FILE_ATTRIBUTE_READONLY;

DWORD AttributesOf(const char* name)
{
    return ::GetFileAttributesA(name) & kKept;
}

TEST_F(ReplacedFileTest, AHiddenOrArchivedScriptKeepsItsAttributes)
{
    const struct {
        DWORD attributes;
        const char* what;
    } cases[] = {
        {FILE_ATTRIBUTE_HIDDEN, "hidden"},
        {FILE_ATTRIBUTE_ARCHIVE, "archived"},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, "hidden and archived"},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, "hidden system file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(kScript, kOldScript);
        ASSERT_TRUE(::SetFileAttributesA(kScript, c.attributes));
        // As the system reports them: Wine shows every file as archived.
        const DWORD before = AttributesOf(kScript);
        ASSERT_EQ(before & c.attributes, c.attributes);
        EXPECT_EQ(PatchSerialScript("4567"), 1);
        EXPECT_EQ(ReadFileBytes(kScript), kNewScript);
        EXPECT_EQ(AttributesOf(kScript), before);
        EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{kScript});
        ASSERT_TRUE(::SetFileAttributesA(kScript, FILE_ATTRIBUTE_NORMAL));
        ASSERT_TRUE(::DeleteFileA(kScript));
    }
}

TEST_F(ReplacedFileTest, AHiddenPictureStaysHidden)
{
    ASSERT_EQ(WriteSymbolBitmap("abcdefg"), 1);
    const std::string first = ReadFileBytes("QR.bmp");
    ASSERT_TRUE(::SetFileAttributesA("QR.bmp", FILE_ATTRIBUTE_HIDDEN));
    const DWORD before = AttributesOf("QR.bmp");
    ASSERT_EQ(WriteSymbolBitmap("hijklmn"), 1);
    EXPECT_TRUE(ReadFileBytes("QR.bmp") != first) << "the picture was not replaced";
    EXPECT_EQ(AttributesOf("QR.bmp"), before);
}

// As before: the script is opened for writing first, which a read-only file refuses.
TEST_F(ReplacedFileTest, AReadOnlyScriptIsStillRefused)
{
    WriteFileBytes(kScript, kOldScript);
    ASSERT_TRUE(::SetFileAttributesA(kScript, FILE_ATTRIBUTE_READONLY));
    const DWORD before = AttributesOf(kScript);
    try {
        PatchSerialScript("4567");
        ADD_FAILURE() << "a read-only script was patched";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::accessDenied);
        EXPECT_STREQ(e.m_strFileName.GetString(), kScript);
    }
    EXPECT_EQ(ReadFileBytes(kScript), kOldScript);
    EXPECT_EQ(AttributesOf(kScript), before);
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{kScript});
    ASSERT_TRUE(::SetFileAttributesA(kScript, FILE_ATTRIBUTE_NORMAL));
}

// A scanner that holds the file for a moment (here 100 ms, without sharing) delays the
// replacement; it does not fail it. One that never lets go: HeldSymbolBitmap_test.
TEST_F(ReplacedFileTest, AHolderThatLetsGoSoonOnlyDelaysTheWrite)
{
    ASSERT_EQ(WriteSymbolBitmap("abcdefg"), 1);
    const std::string first = ReadFileBytes("QR.bmp");
    const HANDLE held = ::CreateFileA("QR.bmp", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const HANDLE scanner = ::CreateThread(
        nullptr, 0,
        [](void* handle) -> DWORD {
            ::Sleep(100);
            ::CloseHandle(static_cast<HANDLE>(handle));
            return 0;
        },
        held, 0, nullptr);
    ASSERT_NE(scanner, nullptr);
    const int result = WriteSymbolBitmap("hijklmn");
    ::WaitForSingleObject(scanner, INFINITE);
    ::CloseHandle(scanner);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(ReadFileBytes("QR.bmp") != first) << "the picture was not replaced";
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"QR.bmp"});
}

// In a folder others may write, the closed temporary file can be deleted and its name
// given to another file while the write waits for a holder of the target (which the
// other user can be): a hard link of a file they could not write, or a plain file of
// their own. The elevated replacement would put that file in the target's place with
// the target's permissions; it is refused instead, and the other file is left as it was.
TEST_F(ReplacedFileTest, ATemporaryFileSwappedForAnotherIsNotMovedIntoPlace)
{
    using SwapIn = bool (*)(const char* temporary);
    const struct {
        const char* what;
        SwapIn swapIn;
    } cases[] = {
        {"a hard link of another file",
         [](const char* temporary) {
             return ::CreateHardLinkA(temporary, "secret", nullptr) != FALSE;
         }},
        // Made before the temporary file is deleted: file ids may be reused (Wine's are
        // inode numbers), so a file made after it can pass for it.
        {"a plain file of another's, renamed in",
         [](const char* temporary) { return ::MoveFileA("planted", temporary) != FALSE; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes("secret", "not the station's");
        WriteFileBytes("planted", "not the station's");
        WriteFileBytes("target", "old");
        const HANDLE held = ::CreateFileA("target", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        struct Swap {
            HANDLE held;
            SwapIn swapIn;
            std::string temporary;
            bool swapped = false;
        } swap{held, c.swapIn, {}};
        {
            CAtomicFile file("target");
            file.Write("new", 3);
            for (const std::string& name : ListFolder(Folder()))
                if (name.find(".~tarvik-") != std::string::npos)
                    swap.temporary = name;
            ASSERT_FALSE(swap.temporary.empty());
            const HANDLE attacker = ::CreateThread(
                nullptr, 0,
                [](void* context) -> DWORD {
                    auto& s = *static_cast<Swap*>(context);
                    // The temporary file can go once the write has closed it, before the
                    // move.
                    const ULONGLONG deadline = ::GetTickCount64() + 5000;
                    while (!::DeleteFileA(s.temporary.c_str()) && ::GetTickCount64() < deadline)
                        ::Sleep(1);
                    s.swapped = s.swapIn(s.temporary.c_str());
                    ::CloseHandle(s.held);
                    return 0;
                },
                &swap, 0, nullptr);
            ASSERT_NE(attacker, nullptr);
            try {
                file.Commit(false);
                ADD_FAILURE() << "moved the swapped file into place";
            } catch (const CFileException& e) {
                EXPECT_STREQ(e.m_strFileName.GetString(), "target");
            }
            ::WaitForSingleObject(attacker, INFINITE);
            ::CloseHandle(attacker);
        }
        ASSERT_TRUE(swap.swapped) << "the test could not swap the temporary file";
        EXPECT_EQ(ReadFileBytes("target"), "old");
        EXPECT_EQ(ReadFileBytes("secret"), "not the station's");
        for (const std::string& name : ListFolder(Folder()))
            ::DeleteFileA(name.c_str());
    }
}

TEST_F(ReplacedFileTest, LeftoversOfEndedRunsAreSwept)
{
    const unsigned long ended = EndedProcessId();
    ASSERT_NE(ended, 0ul);
    const std::string leftover = MakeTemporaryName("QR.bmp", ended, 3).GetString();
    const std::string running =
        MakeTemporaryName("QR.bmp", ::GetCurrentProcessId(), 999999).GetString();
    const std::string nearMiss = leftover + ".bak";
    const std::string folder = MakeTemporaryName("folder", ended, 4).GetString();
    WriteFileBytes(leftover, "half a picture");
    WriteFileBytes(running, "a running writer's");
    WriteFileBytes(nearMiss, "not ours");
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_EQ(WriteSymbolBitmap("abcdefg"), 1);
    std::vector<std::string> expected = {"QR.bmp", running, nearMiss, folder};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFolder(Folder()), expected);
}

TEST_F(ReplacedFileTest, CFileRefusesADevice)
{
    try {
        CFile file("NUL", CFile::modeRead);
        ADD_FAILURE() << "NUL opened as a file";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::invalidFile);
        EXPECT_STREQ(e.m_strFileName.GetString(), "NUL");
    }
}

// The name of this run's temporary file for target, while it is being written.
std::string TemporaryFileOf(const std::string& target)
{
    for (const std::string& name : ListFolder("."))
        if (name.compare(0, target.size() + 9, target + ".~tarvik-") == 0)
            return name;
    return std::string();
}

// The DACL of a file, in SDDL ("" when it cannot be read).
std::string DaclOf(const std::string& name)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoA(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return std::string();
    char* text = nullptr;
    std::string sddl;
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        sddl = text;
        ::LocalFree(text);
    }
    ::LocalFree(descriptor);
    return sddl;
}

// While the new bytes are written, the file is the writer's alone: a protected DACL
// with one entry, for the process's user; the replaced file then has its own DACL
// again (everyone's read, here). A file made anew is made with the folder's, as any
// new file is.
TEST_F(ReplacedFileTest, TheTemporaryFileIsTheWritersAlone)
{
    WriteFileBytes("target", "old");
    const std::string before = DaclOf("target");
    const std::string user = ProcessUserSid().GetString();
    ASSERT_FALSE(user.empty());
    {
        CAtomicFile file("target");
        file.Write("new", 3);
        const std::string temporary = TemporaryFileOf("target");
        ASSERT_FALSE(temporary.empty());
        // Windows reads back what was set; Wine keeps no DACL but the Unix mode, and
        // reads a file only its owner may open (0600) as the owner's and SYSTEM's.
        const std::string dacl = DaclOf(temporary);
        EXPECT_TRUE(dacl == "D:P(A;;FA;;;" + user + ")" ||
                    dacl == "D:(A;;FA;;;SY)(A;;FA;;;" + user + ")")
            << dacl;
        file.Commit(false);
    }
    EXPECT_EQ(ReadFileBytes("target"), "new");
    EXPECT_EQ(DaclOf("target"), before);
    {
        CAtomicFile file("made");
        file.Write("new", 3);
        const std::string temporary = TemporaryFileOf("made");
        ASSERT_FALSE(temporary.empty());
        EXPECT_NE(DaclOf(temporary), "D:P(A;;FA;;;" + user + ")")
            << "a new file's temporary file takes the folder's DACL, as the new file would";
        file.Commit(false);
    }
    std::printf("DACL of a replaced file: %s; of a new one: %s\n", DaclOf("target").c_str(),
                DaclOf("made").c_str());
}

// Names planted ahead stop nobody: every name the old scheme (pid and counter) gives
// this process's next thousand files, and a thousand of today's shape, as folders (what
// an attacker made by the tens of thousands before a tarvik-label run under Wine).
TEST_F(ReplacedFileTest, PlantedNamesStopNeitherAShowNorAPatch)
{
    WriteFileBytes(kScript, kOldScript);
    const unsigned long pid = ::GetCurrentProcessId();
    std::size_t planted = 0;
    for (const char* target : {"QR.bmp", kScript}) {
        for (unsigned n = 0; n < 1000; ++n, ++planted)
            ASSERT_TRUE(::CreateDirectoryA(
                (std::string(target) + ".~tarvik-" + std::to_string(pid) + "-" + std::to_string(n))
                    .c_str(),
                nullptr));
        for (unsigned n = 0; n < 500; ++n, ++planted)
            ASSERT_TRUE(::CreateDirectoryA(
                MakeTemporaryName(target, pid, 0x9e3779b97f4a7c15ull * (n + 1)).GetString(),
                nullptr));
    }
    EXPECT_EQ(WriteSymbolBitmap("abcdefg"), 1);
    EXPECT_EQ(PatchSerialScript("4567"), 1);
    EXPECT_EQ(ReadFileBytes(kScript), kNewScript);
    EXPECT_EQ(ListFolder(Folder()).size(), planted + 2);
}

// Which file a handle is: the same for two opens of one file and after a rename (the
// recovery of a failed replace finds the old and the new file by it wherever they
// stand), different for another file. Says which kind the file system gave.
TEST_F(ReplacedFileTest, AFileIsKnownByItsIdentityWhereverItStands)
{
    WriteFileBytes("one", "1");
    WriteFileBytes("two", "2");
    const auto factsOf = [](const char* name) {
        FileFacts facts;
        const HANDLE handle = ::CreateFileA(
            name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE) << name;
        EXPECT_TRUE(FactsOf(handle, facts)) << name;
        ::CloseHandle(handle);
        return facts;
    };
    const FileFacts one = factsOf("one");
    EXPECT_TRUE(one.identity == factsOf("one").identity);
    EXPECT_TRUE(one.identity != factsOf("two").identity);
    ASSERT_TRUE(::MoveFileExA("one", "moved", 0));
    EXPECT_TRUE(one.identity == factsOf("moved").identity);
    EXPECT_EQ(one.reparseTag, 0ul);
    EXPECT_EQ(one.links, 1ul);
    std::printf("identity: %s\n", one.identity.wide ? "FILE_ID_INFO, 128 bits"
                                                    : "the 64-bit file index (no FileIdInfo)");
}

}  // namespace
