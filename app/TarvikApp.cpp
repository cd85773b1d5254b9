#include "TarvikApp.h"

#include "StationClaim.h"
#include "SystemLibrary.h"
#include "TarvikDlg.h"

#include <memory>
#include <new>

namespace {

// Keeps the display and the system on while it lives: the station's scanner reads the
// symbol off the screen, and a display that sleeps, a screen saver or the lock screen ends
// every cycle. The state belongs to the thread that asked (the dialog's), and is given
// back on the same thread.
class CDisplayKeptOn {
public:
    CDisplayKeptOn()
    {
        // A system that refuses (returns 0) leaves the power settings to DEPLOY's lines.
        ::SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
    }
    ~CDisplayKeptOn() { ::SetThreadExecutionState(ES_CONTINUOUS); }
    CDisplayKeptOn(const CDisplayKeptOn&) = delete;
    CDisplayKeptOn& operator=(const CDisplayKeptOn&) = delete;
};

}  // namespace

CTarvikApp::CTarvikApp()
{
    m_dwRestartManagerSupportFlags = restartManagerSupportRestart;
}

BOOL CTarvikApp::InitInstance()
{
    // The common control classes, should a dialog ever use them; the result is not
    // needed: the dialogs use only the basic controls, which exist regardless. comctl32
    // is no known DLL, so it is not imported but loaded from the system folder alone,
    // and held until the dialog has closed, as the classes it registers live in it.
    const CSystemLibrary commonControls("comctl32.dll");
    using InitCommonControlsExFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    if (const auto init = commonControls.Proc<InitCommonControlsExFunction>("InitCommonControlsEx"))
        init(&controls);

    // Enters the station folder when Windows restarted the program, and registers for
    // restart. A restart whose folder cannot be entered ends here, having shown nothing.
    if (!CWinApp::InitInstance())
        return FALSE;
    AfxEnableControlContainer();

    // The framework's shell support object. Without memory for it start-up goes on
    // without it: nothing in the program uses it.
    std::unique_ptr<CShellManager> shellManager(new (std::nothrow) CShellManager);

    SetRegistryKey("Local AppWizard-Generated Applications");

    // One Tarvik per station folder, the newest start winning (StationClaim.h): an older
    // one here is asked to close and waited for; a start overtaken by a newer one while it
    // waited ends here, having shown nothing.
    CStationClaim station;
    if (station.Superseded())
        return FALSE;

    // For the dialog's life, and no longer.
    const CDisplayKeptOn displayOn;
    CTarvikDlg dialog;
    dialog.SetStationClaim(&station);
    m_pMainWnd = &dialog;
    dialog.DoModal();  // OK, Cancel or closed: all end the program alike

    // The shell manager goes before the dialog object, as the framework's sequence has it.
    shellManager.reset();
    return FALSE;
}
