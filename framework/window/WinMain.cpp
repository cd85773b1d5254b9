// The framework's entry: the program's one CWinApp object exists by now (a namespace-
// scope object, constructed before this runs).

#include "HandlerGuard.h"
#include "ResourceText.h"
#include "SystemLibrary.h"
#include "WinApp.h"
#include "text/FrameworkText.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // Before anything can load a DLL: none may come from the station's folder.
    RestrictDllSearchToSystem();
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;  // a program without its application object: nothing to run
    // The framework's messages (a file error's cause, out of memory) in the user's
    // interface language, as the program's string table holds them.
    SetFrameworkTextSource(&LoadFrameworkTextFromResources);
    const BOOL runLoop = GuardHandler(nullptr, FALSE, [&] { return app->InitInstance(); });
    if (runLoop) {
        // Programs whose InitInstance leaves a window running: the thread's loop until
        // WM_QUIT. (Tarvik's returns FALSE, so it never runs.)
        MSG msg;
        while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return GuardHandler(nullptr, -1, [&] { return app->ExitInstance(); });
}
