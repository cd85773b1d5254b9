#include "TarvikApp.h"

#include "TarvikDlg.h"

#include <memory>
#include <new>

CTarvikApp::CTarvikApp()
{
    m_dwRestartManagerSupportFlags = restartManagerSupportRestart;
}

BOOL CTarvikApp::InitInstance()
{
    // The common control classes, should a dialog ever use them; the result is not
    // needed: the dialogs use only the basic controls, which exist regardless.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);

    CWinApp::InitInstance();  // registers for restart; nothing in it can stop start-up
    AfxEnableControlContainer();

    // The framework's shell support object. Without memory for it start-up goes on
    // without it: nothing in the program uses it.
    std::unique_ptr<CShellManager> shellManager(new (std::nothrow) CShellManager);

    SetRegistryKey("Local AppWizard-Generated Applications");

    CTarvikDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();  // OK, Cancel or closed: all end the program alike

    // The shell manager goes before the dialog object, as the framework's sequence has it.
    shellManager.reset();
    return FALSE;
}
