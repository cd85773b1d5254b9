// One Tarvik per station folder: the folder named as Windows compares paths, and the
// claim's protocol between two starts (the older asked to close, the newer holding the
// folder once it has), each start on a thread of its own as two processes would be.

#include "StationClaim.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

std::wstring CurrentFolderW()
{
    wchar_t folder[MAX_PATH * 2] = {};
    ::GetCurrentDirectoryW(MAX_PATH * 2, folder);
    return folder;
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(::towlower(c));
    return text;
}

}  // namespace

class StationFolderTest : public InTempFolder {};

TEST_F(StationFolderTest, OneFolderSpelledAnyWayGivesOneKeyAndOthersDiffer)
{
    ASSERT_TRUE(::CreateDirectoryA("Long Folder Name For Short Form", nullptr));
    ASSERT_TRUE(::CreateDirectoryA("other", nullptr));
    const std::wstring here = CurrentFolderW();
    const std::wstring folder = here + L"\\Long Folder Name For Short Form";
    wchar_t shortForm[MAX_PATH * 2] = {};
    ASSERT_GT(::GetShortPathNameW(folder.c_str(), shortForm, MAX_PATH * 2), 0u);
    ASSERT_NE(std::wstring(shortForm), folder) << "the system gives the folder a short name";

    const std::wstring key = StationFolderKey(folder);
    for (const std::wstring& spelling : {folder + L"\\", Lower(folder), std::wstring(shortForm),
                                         here + L"\\other\\..\\Long Folder Name For Short Form",
                                         here + L"/Long Folder Name For Short Form/"})
        EXPECT_EQ(StationFolderKey(spelling), key) << std::string(spelling.begin(), spelling.end());
    EXPECT_NE(StationFolderKey(here + L"\\other"), key);
    EXPECT_NE(StationFolderKey(here), key) << "the folder above";
    // A root keeps its separator.
    EXPECT_EQ(StationFolderKey(L"c:\\"), L"C:\\");
}

TEST(StationObjectName, NamesEachFolderApartWithinTheLengthOfAName)
{
    const std::wstring name = StationObjectName(L"C:\\STATIONS\\BENCH 1", L"Mutex");
    EXPECT_EQ(name, L"Local\\Tarvik.Station.Mutex.C:/STATIONS/BENCH 1");
    EXPECT_NE(StationObjectName(L"C:\\STATIONS\\BENCH 1", L"Window"), name);

    // Folders too long to be written out are told apart by their hash and length.
    const std::wstring deep(300, L'A');
    const std::wstring a = StationObjectName(L"C:\\" + deep + L"\\1", L"Mutex");
    const std::wstring b = StationObjectName(L"C:\\" + deep + L"\\2", L"Mutex");
    EXPECT_LT(a.size(), static_cast<std::size_t>(MAX_PATH));
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find(L'\\', 6), std::wstring::npos) << "no separator after the namespace's";
}

class StationClaimTest : public InTempFolder {};

// The older start holds the folder and names its window; a newer start asks that window
// to close and, once the older start has let go, holds the folder itself. The older one
// sees that it has been overtaken; the newer one has not been.
TEST_F(StationClaimTest, TheNewerStartAsksTheOlderToCloseAndTakesOverWhenItHas)
{
    auto older = std::make_unique<CStationClaim>(0);
    ASSERT_TRUE(older->Held());
    EXPECT_FALSE(older->Superseded());
    HWND window = ::CreateWindowExA(0, "STATIC", "older", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    older->Publish(window);

    std::atomic<int> newerHeld{-1};
    std::atomic<int> newerSuperseded{-1};
    std::thread newer([&] {
        CStationClaim claim(10000);
        newerHeld = claim.Held() ? 1 : 0;
        newerSuperseded = claim.Superseded() ? 1 : 0;
    });

    // The close request, as the older Tarvik's dialog receives it.
    bool asked = false;
    const ULONGLONG deadline = ::GetTickCount64() + 10000;
    while (!asked && ::GetTickCount64() < deadline) {
        MSG msg;
        if (::PeekMessageA(&msg, window, kCloseStationMessage, kCloseStationMessage, PM_REMOVE))
            asked = true;
        else
            ::Sleep(10);
    }
    EXPECT_TRUE(asked) << "the newer start asked the older one's window to close";
    EXPECT_TRUE(older->Superseded());
    EXPECT_EQ(newerHeld.load(), -1) << "the newer start waits while the older holds the folder";
    older.reset();  // the older Tarvik has closed
    newer.join();
    EXPECT_EQ(newerHeld.load(), 1);
    EXPECT_EQ(newerSuperseded.load(), 0);
    ::DestroyWindow(window);
}

// An older start that does not close (hung) holds the newer one back for the wait
// given, no longer; the newer one then runs without holding the folder.
TEST_F(StationClaimTest, AnOlderStartThatDoesNotCloseIsWaitedForOnlyAsLongAsGiven)
{
    CStationClaim older(0);
    ASSERT_TRUE(older.Held());
    std::atomic<int> held{-1};
    std::atomic<ULONGLONG> tookMs{0};
    std::thread newer([&] {
        const ULONGLONG start = ::GetTickCount64();
        CStationClaim claim(300);
        tookMs = ::GetTickCount64() - start;
        held = claim.Held() ? 1 : 0;
    });
    newer.join();
    EXPECT_EQ(held.load(), 0);
    EXPECT_GE(tookMs.load(), 250u);
    EXPECT_LT(tookMs.load(), 5000u);
    EXPECT_TRUE(older.Superseded());
}

// Another folder is another station: both hold their own.
TEST_F(StationClaimTest, StartsInTwoFoldersEachHoldTheirOwn)
{
    CStationClaim first(0);
    ASSERT_TRUE(first.Held());
    ASSERT_TRUE(::CreateDirectoryA("bench2", nullptr));
    std::atomic<int> held{-1};
    std::thread second([&] {
        // The current folder is the process's: changed only while the other claim is made.
        ASSERT_TRUE(::SetCurrentDirectoryA("bench2"));
        CStationClaim claim(300);
        held = claim.Held() ? 1 : 0;
        ASSERT_TRUE(::SetCurrentDirectoryA(".."));
    });
    second.join();
    EXPECT_EQ(held.load(), 1);
    EXPECT_FALSE(first.Superseded());
}
