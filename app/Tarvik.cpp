// Tarvik.exe's application object. The framework's WinMain finds it through AfxGetApp.

#include "TarvikApp.h"

CTarvikApp theApp;
