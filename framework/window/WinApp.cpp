#include "WinApp.h"

#include "CurrentFolder.h"
#include "LocalMemory.h"
#include "RestartCommandLine.h"
#include "Wnd.h"

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

namespace {

CWinApp* g_app = nullptr;
HINSTANCE g_resources = nullptr;  // null: the executable

// The framework's resource id of the application's title string.
constexpr UINT kAppTitleString = 0xE000;

// The executable's file name without folder and extension.
CString ExecutableBaseName(HINSTANCE module)
{
    CString path;
    DWORD capacity = MAX_PATH;
    for (;;) {
        char* buffer = path.GetBuffer(static_cast<int>(capacity));
        const DWORD length = ::GetModuleFileNameA(module, buffer, capacity);
        if (length < capacity) {
            path.ReleaseBuffer(static_cast<int>(length));
            break;
        }
        capacity *= 2;  // cut short: the path is longer than the buffer
    }
    // Stepped by characters of the ANSI code page: in code page 936 a character's
    // second byte may be 0x5C, which is no folder separator.
    const char* bytes = path.GetString();
    const char* nameStart = bytes;
    const char* lastDot = nullptr;
    for (const char* p = bytes; *p; p = ::CharNextA(p)) {
        if (*p == '\\' || *p == '/' || *p == ':') {
            nameStart = p + 1;
            lastDot = nullptr;
        } else if (*p == '.') {
            lastDot = p;
        }
    }
    const CString name(nameStart);
    const int dot = lastDot ? static_cast<int>(lastDot - nameStart) : -1;
    return dot > 0 ? name.Left(dot) : name;
}

// The process's arguments as CommandLineToArgvW splits them; none when it cannot.
std::vector<std::wstring> ProcessArguments()
{
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalFreer> argv(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    std::vector<std::wstring> arguments;
    for (int i = 0; argv && i < count; ++i)
        arguments.emplace_back(argv.get()[i]);
    return arguments;
}

}  // namespace

CWinApp::CWinApp(const char* appName)
    : m_hInstance(::GetModuleHandleA(nullptr)), m_pszAppName(""), m_pszRegistryKey(nullptr)
{
    if (appName) {
        m_strAppName = appName;
    } else {
        // The executable's own resources, whatever module AfxSetResourceHandle names later.
        char buffer[256];
        const int length = ::LoadStringA(m_hInstance, kAppTitleString, buffer, sizeof buffer);
        m_strAppName = length > 0 ? CString(buffer, length) : ExecutableBaseName(m_hInstance);
    }
    m_pszAppName = m_strAppName.GetString();
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    // A restart by Windows (RestartCommandLine.h): its working directory is not the
    // station's, so the folder the process ran in comes back on the command line and is
    // entered before anything names a file. One that is gone or refused ends start-up:
    // a Tarvik elsewhere would read and write station files in a folder not the station's.
    std::wstring restartFolder;
    if (RestartFolderFromArguments(ProcessArguments(), restartFolder) &&
        !::SetCurrentDirectoryW(restartFolder.c_str()))
        return FALSE;
    if (m_dwRestartManagerSupportFlags & restartManagerSupportRestart) {
        // No RESTART_NO_* flag: the system may restart the program after a crash, a
        // hang, an update or a reboot, in the folder it runs in now. There is no recovery
        // callback. A folder the command line cannot carry is not registered at all,
        // rather than restarted elsewhere; a refusal changes nothing about how it runs.
        const std::wstring commandLine = RestartCommandLine(CurrentFolder());
        if (!commandLine.empty())
            ::RegisterApplicationRestart(commandLine.c_str(), 0);
    }
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

void CWinApp::SetRegistryKey(const char* company)
{
    m_strRegistryKey = company;
    m_pszRegistryKey = m_strRegistryKey.GetString();
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

const char* AfxGetAppName()
{
    return g_app ? g_app->m_pszAppName : "";
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_app ? g_app->m_hInstance : ::GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return g_resources ? g_resources : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE resources)
{
    g_resources = resources;
}

bool AfxLoadString(UINT id, CString& text)
{
    text.Empty();
    // A string table entry holds at most 65535 UTF-16 units; in a double-byte code page
    // that is at most twice as many bytes. Grow until the text fits with room to spare.
    for (int capacity = 256; capacity <= 2 * 65536; capacity *= 4) {
        char* buffer = text.GetBuffer(capacity);
        const int length = ::LoadStringA(AfxGetResourceHandle(), id, buffer, capacity);
        if (length < capacity - 1) {
            text.ReleaseBuffer(length);
            return length > 0;
        }
        text.ReleaseBuffer(0);
    }
    return false;
}

void AfxEnableControlContainer()
{
    // Nothing to enable: see the declaration.
}
