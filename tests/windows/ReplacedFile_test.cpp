// What the Win32 replacement keeps of the file it replaces, and what it waits out:
// ReplaceFileA carries the old file's attributes over, a read-only script is still
// refused, a holder that lets go within half a second only delays the write, and the
// leftovers of runs that no longer run are swept, and a temporary file swapped for a
// link while the write waits is never moved into place. Plus CFile's refusal of a device.

#include "EndedProcess.h"
#include "Exceptions.h"
#include "SerialScript.h"
#include "SymbolBitmap.h"
#include "TestSupport.h"
#include "file/AtomicFile.h"
#include "file/CFile.h"
#include "file/TemporaryName.h"

#include <windows.h>

#include <algorithm>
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
// given to a hard link of another file while the write waits for a holder of the target
// (which the other user can be). The elevated replacement would put that file in the
// target's place with the target's permissions; it is refused instead, and the other
// file is left as it was.
TEST_F(ReplacedFileTest, ATemporaryFileSwappedForALinkIsNotMovedIntoPlace)
{
    WriteFileBytes("secret", "not the station's");
    WriteFileBytes("target", "old");
    const HANDLE held = ::CreateFileA("target", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    struct Swap {
        HANDLE held;
        std::string temporary;
        bool linked = false;
    } swap{held, {}};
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
                // The temporary file can go once the write has closed it, before the move.
                const ULONGLONG deadline = ::GetTickCount64() + 5000;
                while (!::DeleteFileA(s.temporary.c_str()) && ::GetTickCount64() < deadline)
                    ::Sleep(1);
                s.linked = ::CreateHardLinkA(s.temporary.c_str(), "secret", nullptr) != FALSE;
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
    ASSERT_TRUE(swap.linked) << "the test could not swap the temporary file";
    EXPECT_EQ(ReadFileBytes("target"), "old");
    EXPECT_EQ(ReadFileBytes("secret"), "not the station's");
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

}  // namespace
