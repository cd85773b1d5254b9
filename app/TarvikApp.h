#pragma once
// The station tool's application object: starts the framework, runs the main dialog
// modally, and ends the process when the dialog closes.

#include "WinApp.h"

class CTarvikApp : public CWinApp {
public:
    // Restart-manager support: restart only.
    CTarvikApp();
    ~CTarvikApp() override = default;

    // Start-up: common controls, the framework's own initialisation, the main dialog's
    // modal run. Returns FALSE whatever the dialog returned, so that no message loop
    // follows and the process ends.
    BOOL InitInstance() override;
};

// The one application object of Tarvik.exe (Tarvik.cpp). Test programs define their own.
extern CTarvikApp theApp;
