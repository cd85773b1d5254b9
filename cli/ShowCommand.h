#pragma once
// tarvik-label show: the payload of the device-information file as a level-H symbol
// in QR.bmp (or -o FILE; "-" standard output), as the station's Show action writes it.
// One line on standard error names the symbol's version, its modules a side and the
// bytes written.

#include "Options.h"

int RunShowCommand(const Options& options);
