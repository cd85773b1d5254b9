#pragma once
// The application object and the process-wide state that goes with it.
//
// A program defines exactly one object of a class derived from CWinApp, at namespace
// scope; its constructor makes it the application (AfxGetApp). The framework's entry
// (WinMain.cpp) then calls its InitInstance once and ends the process when that has
// returned: FALSE at once, TRUE after a message loop has run to WM_QUIT.

#include "Win32.h"

#include "text/CString.h"

class CWnd;

class CWinApp {
public:
    // m_dwRestartManagerSupportFlags: restart support alone (no recovery, no autosave,
    // no reopening of files).
    static constexpr DWORD restartManagerSupportRestart = 0x01;

    // appName: the application's name; null (the usual) takes the title string 0xE000
    // from the executable's resources, or else the executable's base name without its
    // extension ("Tarvik" for Tarvik.exe).
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The base first enters the folder a restart names (RestartCommandLine.h) and returns
    // FALSE when that fails; then, when the support flags ask for restart, registers the
    // process with the restart manager with the current folder on its restart command
    // line (the registration's own result is of no consequence). Returns TRUE otherwise.
    virtual BOOL InitInstance();
    // Called after InitInstance has returned FALSE or the message loop has ended; the
    // result is the process's exit code. The base returns 0.
    virtual int ExitInstance();

    // Names the per-user registry key of the framework's settings. It is only stored:
    // this framework reads and writes no settings.
    void SetRegistryKey(const char* company);

    HINSTANCE m_hInstance;         // the executable's module
    const char* m_pszAppName;      // never null; m_strAppName's bytes
    const char* m_pszRegistryKey;  // null until SetRegistryKey; m_strRegistryKey's bytes
    CWnd* m_pMainWnd = nullptr;    // the main window while it exists; cleared when its
                                   // window is destroyed or its object goes
    DWORD m_dwRestartManagerSupportFlags = 0;  // restartManagerSupport... bits

private:
    CString m_strAppName;
    CString m_strRegistryKey;
};

// The application object; null before it is constructed and after it is destroyed.
CWinApp* AfxGetApp();
// The application's main window, or null.
CWnd* AfxGetMainWnd();
// The application's name for captions; "" when there is no application object.
const char* AfxGetAppName();
// The executable's module.
HINSTANCE AfxGetInstanceHandle();
// The module that dialog templates, strings and icons are loaded from: the executable
// unless set otherwise (a test loads a second resource module this way).
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resources);

// String id from the resource module into text (bytes in the ANSI code page). Returns
// false, with text empty, when the string is missing or stored empty: LoadStringA does
// not tell the two apart, and callers treat them alike.
bool AfxLoadString(UINT id, CString& text);

// Stand-in for the framework's container support for ActiveX controls. The program
// hosts no such control, so there is nothing to enable: it does nothing.
void AfxEnableControlContainer();

// Stand-in for the framework's shell-namespace support object. The program uses no
// shell-namespace service (no folder views, no shell dialogs), so it holds nothing and
// does nothing; start-up creates and deletes one as the framework's sequence has it.
class CShellManager {
public:
    CShellManager() = default;
    CShellManager(const CShellManager&) = delete;
    CShellManager& operator=(const CShellManager&) = delete;
};
