#pragma once
// The payload of the device-information file that --info names: a file, opened as the
// station opens Info.txt (read only, without sharing), or "-", standard input. Standard
// input is read up to its end or its first NUL, and refused once its payload passes what
// a QR symbol holds (kMostCharactersInASymbol bytes) or its text passes 64 MiB: it may
// never end.

#include "Payload.h"

// Hands the payload to sink. Returns kExitDone, or kExitFailed after saying on standard
// error what failed and why: the file cannot be read (the file and the OS cause), it is
// empty, or its payload is too long for a length of 32 bits (from standard input: for a
// symbol), or standard input is too long.
int WriteInfoPayloadFrom(const char* name, IPayloadSink& sink);
