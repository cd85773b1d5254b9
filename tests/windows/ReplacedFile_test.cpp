// What the Win32 replacement keeps of the file it replaces, and what it waits out:
// ReplaceFileA carries the old file's attributes over, a read-only script is still
// refused, a holder that lets go within half a second only delays the write, and the
// leftovers of runs that no longer run are swept. Plus CFile's refusal of a device.

#include "CFile.h"
#include "EndedProcess.h"
#include "Exceptions.h"
#include "SerialScript.h"
#include "SymbolBitmap.h"
#include "TemporaryName.h"
#include "TestSupport.h"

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
