// One Tarvik per station folder: the folder named as Windows compares paths, and the
// claim's protocol between two starts (the older asked to close, the newer holding the
// folder once it has), each start on a thread of its own as two processes would be.

#include "KernelHandle.h"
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
    const std::wstring name = StationObjectName(L"Local\\", L"C:\\STATIONS\\BENCH 1", L"Mutex");
    EXPECT_EQ(name, L"Local\\Tarvik.Station.Mutex.C:/STATIONS/BENCH 1");
    EXPECT_NE(StationObjectName(L"Local\\", L"C:\\STATIONS\\BENCH 1", L"Window"), name);

    // Folders too long to be written out are told apart by their hash and length.
    const std::wstring deep(300, L'A');
    const std::wstring a = StationObjectName(L"Local\\", L"C:\\" + deep + L"\\1", L"Mutex");
    const std::wstring b = StationObjectName(L"Local\\", L"C:\\" + deep + L"\\2", L"Mutex");
    EXPECT_LT(a.size() + 2, static_cast<std::size_t>(MAX_PATH)) << "room for a generation";
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find(L'\\', 6), std::wstring::npos) << "no separator after the namespace's";
}

class StationClaimTest : public InTempFolder {};

// The older start holds the folder and names a window that is no Tarvik.exe's (as a
// process that writes the holder field would name its own): the newer start never posts
// its close message there, and no hand-over finds it. It waits its time and runs without
// the folder. (The close between two real Tarvik.exe is station_instances'.)
TEST_F(StationClaimTest, NoCloseMessageAndNoHandOverGoesToAWindowThatIsNoTarviks)
{
    auto older = std::make_unique<CStationClaim>(0);
    ASSERT_TRUE(older->Held());
    EXPECT_FALSE(older->Superseded());
    HWND window = ::CreateWindowExA(0, "STATIC", "older", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    older->Publish(window);
    EXPECT_EQ(FindStationHolder(CurrentFolderW()).dialog, nullptr);

    std::atomic<int> newerHeld{-1};
    std::thread newer([&] {
        CStationClaim claim(600);
        newerHeld = claim.Held() ? 1 : 0;
    });
    newer.join();
    MSG msg;
    EXPECT_FALSE(
        ::PeekMessageA(&msg, window, kCloseStationMessage, kCloseStationMessage, PM_REMOVE))
        << "a window of tarvik_app_tests.exe is asked nothing";
    EXPECT_EQ(newerHeld.load(), 0);
    EXPECT_TRUE(older->Superseded());
    ::DestroyWindow(window);
}

// A process of the same user that creates the folder's names first, with the system's
// default security (as one that is not elevated must), holding the mutex and counting
// starts in the block as fast as it can: a Tarvik starting there still holds the folder
// (under the next name) and is not overtaken.
TEST_F(StationClaimTest, NamesTakenFirstBySomeoneElseChangeNothing)
{
    const std::wstring key = StationFolderKey(CurrentFolderW());
    const CKernelHandle mutex(
        ::CreateMutexW(nullptr, TRUE, StationObjectName(L"Local\\", key, L"Mutex").c_str()));
    const CKernelHandle mapping(
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                             StationObjectName(L"Local\\", key, L"Window").c_str()));
    ASSERT_TRUE(mutex && mapping);
    auto* block =
        static_cast<volatile LONG64*>(::MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, 16));
    ASSERT_NE(block, nullptr);
    std::atomic<bool> stop{false};
    std::thread squatter([&] {
        while (!stop) {
            ::InterlockedIncrement64(&block[0]);
            ::Sleep(1);
        }
    });
    {
        CStationClaim claim(300);
        EXPECT_TRUE(claim.Held());
        ::Sleep(50);
        EXPECT_FALSE(claim.Superseded()) << "the squatter's count is not ours";
    }
    stop = true;
    squatter.join();
    ::UnmapViewOfFile(const_cast<LONG64*>(block));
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
