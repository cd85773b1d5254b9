// Tarvik.exe's application object. The framework's WinMain finds it through AfxGetApp.

#include "TarvikApp.h"

// The one application object is a global by design (WinMain finds it through AfxGetApp);
// if it cannot be built, the program cannot start either.
// NOLINTNEXTLINE(cert-err58-cpp)
CTarvikApp theApp;
