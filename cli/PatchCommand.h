#pragma once
// tarvik-label patch SERIAL: SERIAL into the serial-number token of the flashing
// script (FlashSerialNumber.cmd, or --script FILE), as the station's confirm button
// writes it. A script without the token is an error: nothing is patched.

#include "Options.h"

int RunPatchCommand(const Options& options, const char* serial);
