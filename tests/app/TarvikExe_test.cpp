// Tarvik.exe from outside, as the station starts it: its dialog comes up with only the
// preview visible, and closing the dialog ends the process.

#include "TestSupport.h"
#include "UiScript.h"
#include "resource.h"

#include <gtest/gtest.h>

namespace {

// Carries the wanted process id into the EnumWindows callback and the matching windows back out.
// The lambda captures nothing, as it must to convert to a plain callback pointer, so LPARAM is its
// one way to reach them.
struct ProcessWindows {
    DWORD process;
    std::vector<HWND> windows;
};

// The visible top-level windows of a process.
std::vector<HWND> WindowsOf(DWORD process)
{
    ProcessWindows found{process, {}};
    ::EnumWindows(
        [](HWND window, LPARAM param) {
            auto* windows = reinterpret_cast<ProcessWindows*>(param);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == windows->process && ::IsWindowVisible(window))
                windows->windows.push_back(window);
            // TRUE keeps the enumeration going after a match, so a second visible window of the
            // process would be found too.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

// Owns the two handles CreateProcessA fills in. An ASSERT that fails returns from the test at
// once, and the destructor then still ends the child. Copying is deleted because two copies would
// close the same handles twice.
class OwnedProcess {
public:
    OwnedProcess() = default;
    ~OwnedProcess()
    {
        // Null until CreateProcessA succeeds, so a failed start leaves nothing to close. The wait
        // of 0 ms only polls: WAIT_TIMEOUT means the child is still running.
        if (info.hProcess) {
            if (::WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT)
                ::TerminateProcess(info.hProcess, 99);  // a test that failed half way
            ::CloseHandle(info.hProcess);
            ::CloseHandle(info.hThread);
        }
    }
    OwnedProcess(const OwnedProcess&) = delete;
    OwnedProcess& operator=(const OwnedProcess&) = delete;
    PROCESS_INFORMATION info{};
};

}  // namespace

class TarvikExeTest : public InTempFolder {};

TEST_F(TarvikExeTest, ShowsItsDialogAndEndsWhenTheDialogIsClosed)
{
    WriteFileBytes("Info.txt", "SerialNumber=TST0002\n");
    const std::string program = ProgramFolder() + "Tarvik.exe";
    // Quoted so that a path with spaces stays one argument, and not const because CreateProcessA
    // takes a writable buffer.
    std::string commandLine = "\"" + program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    OwnedProcess process;
    ASSERT_TRUE(::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                 nullptr, nullptr, &startup, &process.info))
        << program << ": error " << ::GetLastError();

    HWND dialog = nullptr;
    // At most 300 tries with 50 ms between them, hence the 15 s in the message below.
    for (int i = 0; i < 300 && !dialog; ++i) {
        for (HWND window : WindowsOf(process.info.dwProcessId))
            if (WindowText(window) == "Tarvik")
                dialog = window;
        if (!dialog)
            ::Sleep(50);
    }
    ASSERT_NE(dialog, nullptr) << "no dialog within 15 s";

    char className[64] = "";
    ::GetClassNameA(dialog, className, sizeof className);
    EXPECT_STREQ(className, "#32770");
    std::vector<int> visible;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::IsWindowVisible(child))
            visible.push_back(::GetDlgCtrlID(child));
    EXPECT_EQ(visible, std::vector<int>{IDC_PREVIEW});
    EXPECT_EQ(WindowsOf(process.info.dwProcessId).size(), 1u) << "one window: the main dialog";

    ::PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_EQ(::WaitForSingleObject(process.info.hProcess, 10000), WAIT_OBJECT_0)
        << "the process outlived its dialog";
    // Starts at 1 so that a failed GetExitCodeProcess cannot pass for exit code 0.
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.info.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
}
