#pragma once
// tarvik-label trace TEXT PATH...: where a device went. Every cycle of the journals of
// PATH... whose serial number or UUID is TEXT (exactly; a text the journal holds in hex
// is matched as that hex text), written as report --devices writes its rows.

#include "Options.h"

// Returns kExitDone when some cycle was found and every PATH read, else kExitFailed.
int RunTraceCommand(const Options& options, const char* text, int paths, char** path);
