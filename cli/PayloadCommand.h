#pragma once
// tarvik-label payload: the payload of the device-information file on standard output,
// byte for byte (it ends in LF CR), and nothing else.

#include "Options.h"

int RunPayloadCommand(const Options& options);
