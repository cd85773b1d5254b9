#pragma once
// The payload of the device-information file that --info names: a file, opened as the
// station opens Info.txt (read only, without sharing), or "-", standard input.

#include "Payload.h"

// Hands the payload to sink. Returns kExitDone, or kExitFailed after saying on standard
// error what failed and why: the file cannot be read (the file and the OS cause), it is
// empty, or its payload is too long for a length of 32 bits.
int WriteInfoPayloadFrom(const char* name, IPayloadSink& sink);
