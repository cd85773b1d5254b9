// What the Win32 replacement does with each state a failing ReplaceFileA leaves, as
// Microsoft documents them (ReplaceFileA, "Return value"). Wine's ReplaceFile never fails
// half way, so a stand-in for it (SetReplaceFileCallForTesting) leaves each state
// exactly as documented, and the test looks at the target afterwards: the old bytes or
// the new ones, never none.
// - ERROR_UNABLE_TO_MOVE_REPLACEMENT (1176) with a backup name, ERROR_UNABLE_TO_REMOVE_
//   REPLACED (1175) and any other error: both files keep their names.
// - 1176 without a backup name: the replaced file no longer exists and the replacement
//   is under its own name. With our backup name, the old file is then under it.
// - ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 (1177): the replacement under its own name, with
//   the replaced file's streams and attributes; the replaced file under the backup name.

#include "Exceptions.h"
#include "SerialScript.h"
#include "TestSupport.h"
#include "file/AtomicFile.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What the stand-in does, for how many calls; then ReplaceFileA itself.
struct HalfWay {
    enum Kind {
        keepNames,         // both files keep their names (1175, 1176 with a backup, others)
        replacedGone,      // 1176 without a backup: the old file gone, here to the backup
        replacedToBackup,  // 1177: the old file under the backup name, attributes carried
    } kind = keepNames;
    DWORD error = 0;
    int failures = 0;              // calls that fail; later ones call ReplaceFileA
    bool holdReplacement = false;  // and a scanner then holds the new file, unshared
    bool holdBackup = false;       // and one holds the backup, unshared
    int calls = 0;
    std::vector<HANDLE> held;
};
HalfWay g_halfWay;

int StandIn(const char* replaced, const char* replacement, const char* backup)
{
    HalfWay& h = g_halfWay;
    if (h.calls++ >= h.failures)
        return ::ReplaceFileA(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS,
                              nullptr, nullptr);
    if (h.kind != HalfWay::keepNames) {
        const DWORD attributes = ::GetFileAttributesA(replaced);
        if (!backup || !::MoveFileExA(replaced, backup, 0))
            return ADD_FAILURE() << "the stand-in could not move the old file", 0;
        if (h.kind == HalfWay::replacedToBackup)
            ::SetFileAttributesA(replacement, attributes);
    }
    const auto hold = [&](const char* name) {
        const HANDLE handle = ::CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE) << "the stand-in could not hold " << name;
        h.held.push_back(handle);
    };
    if (h.holdReplacement)
        hold(replacement);
    if (h.holdBackup && backup)
        hold(backup);
    ::SetLastError(h.error);
    return 0;
}

class ReplaceHalfWayTest : public InTempFolder {
protected:
    void SetUp() override
    {
        InTempFolder::SetUp();
        g_halfWay = HalfWay();
        SetReplaceFileCallForTesting(StandIn);
    }
    void TearDown() override
    {
        SetReplaceFileCallForTesting(nullptr);
        LetGo();
        InTempFolder::TearDown();
    }
    static void LetGo()
    {
        for (const HANDLE handle : g_halfWay.held)
            ::CloseHandle(handle);
        g_halfWay.held.clear();
    }
};

// Writes "new" over "old" through the stand-in; returns the error the commit raised
// (0: none), checking that it names the target.
long Replace()
{
    try {
        CAtomicFile file("target");
        file.Write("new", 3);
        file.Commit(true);
        return 0;
    } catch (const CFileException& e) {
        EXPECT_STREQ(e.m_strFileName.GetString(), "target");
        return e.m_lOsError == 0 ? -1 : e.m_lOsError;
    }
}

TEST_F(ReplaceHalfWayTest, EachDocumentedStateEndsWithTheOldFileOrTheNew)
{
    const struct {
        const char* what;
        HalfWay::Kind kind;
        DWORD error;
        int failures;          // 99: every try
        bool holdReplacement;  // the new file cannot be moved by hand either
        const char* bytes;     // the target's afterwards
    } cases[] = {
        {"1176 with a backup name, once: tried again", HalfWay::keepNames,
         ERROR_UNABLE_TO_MOVE_REPLACEMENT, 1, false, "new"},
        {"1176 with a backup name, every try", HalfWay::keepNames, ERROR_UNABLE_TO_MOVE_REPLACEMENT,
         99, false, "old"},
        {"1175, every try", HalfWay::keepNames, ERROR_UNABLE_TO_REMOVE_REPLACED, 99, false, "old"},
        {"another error (access denied)", HalfWay::keepNames, ERROR_ACCESS_DENIED, 99, false,
         "old"},
        {"1176 with the old file gone: the new one moved in", HalfWay::replacedGone,
         ERROR_UNABLE_TO_MOVE_REPLACEMENT, 99, false, "new"},
        {"1176 with the old file gone, the new one held: the old one back", HalfWay::replacedGone,
         ERROR_UNABLE_TO_MOVE_REPLACEMENT, 1, true, "old"},
        {"1177 once: the old file back, then replaced", HalfWay::replacedToBackup,
         ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, 1, false, "new"},
        {"1177 every try: the old file back", HalfWay::replacedToBackup,
         ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, 99, false, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes("target", "old");
        g_halfWay = HalfWay();
        g_halfWay.kind = c.kind;
        g_halfWay.error = c.error;
        g_halfWay.failures = c.failures;
        g_halfWay.holdReplacement = c.holdReplacement;
        const long error = Replace();
        EXPECT_EQ(error == 0, std::string(c.bytes) == "new") << "error " << error;
        EXPECT_EQ(ReadFileBytes("target"), c.bytes);
        LetGo();
        // Nothing of ours is left: no backup, and a temporary file only where a scanner
        // held it past the end (then the next write's sweep takes it).
        for (const std::string& name : ListFolder(Folder()))
            if (name != "target") {
                EXPECT_TRUE(c.holdReplacement && name.find(".~tarvik-old-") == std::string::npos)
                    << name;
                ::DeleteFileA(name.c_str());
            }
        ASSERT_TRUE(::DeleteFileA("target"));
    }
}

// The station's script through a 1177 on every try: the old script stays, and the
// failure names it.
TEST_F(ReplaceHalfWayTest, APatchThatCannotReplaceKeepsTheOldScript)
{
    const std::string script = "flash \"=\"Serial Number: 123\"\r\n";
    WriteFileBytes("FlashSerialNumber.cmd", script);
    g_halfWay.kind = HalfWay::replacedToBackup;
    g_halfWay.error = ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
    g_halfWay.failures = 99;
    try {
        PatchSerialScript("4567");
        ADD_FAILURE() << "patched through a replace that always fails";
    } catch (const CFileException& e) {
        EXPECT_STREQ(e.m_strFileName.GetString(), "FlashSerialNumber.cmd");
        EXPECT_EQ(e.m_lOsError, static_cast<long>(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2));
    }
    EXPECT_EQ(ReadFileBytes("FlashSerialNumber.cmd"), script);
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{"FlashSerialNumber.cmd"});
}

// Where neither file can be put in the target's place (1177, and both the new file and
// the backup held by another program), nothing is removed: both versions stay under
// their names, the failure names the target, and no later sweep removes the backup
// while the target is missing.
TEST_F(ReplaceHalfWayTest, WhereNeitherCanGoBackBothVersionsStay)
{
    WriteFileBytes("target", "old");
    g_halfWay.kind = HalfWay::replacedToBackup;
    g_halfWay.error = ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
    g_halfWay.failures = 1;
    g_halfWay.holdReplacement = true;
    g_halfWay.holdBackup = true;
    EXPECT_NE(Replace(), 0);
    LetGo();
    EXPECT_FALSE(FileExists("target"));
    std::vector<std::string> left = ListFolder(Folder());
    ASSERT_EQ(left.size(), 2u);
    std::sort(left.begin(), left.end());
    EXPECT_NE(left[0].find("target.~tarvik-"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(left[0]), "new");
    EXPECT_NE(left[1].find("target.~tarvik-old-"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(left[1]), "old");
}

}  // namespace
