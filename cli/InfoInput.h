#pragma once
// The payload of the device-information file that --info names: a file, opened as the
// station opens Info.txt (read only, without sharing), or "-", standard input. Either is
// read whole, up to kMostInfoBytes: standard input up to its end or its first NUL, and
// refused once it passes that bound, since it may never end.

#include "Payload.h"

// Builds the payload into payload. Returns kExitDone, or kExitFailed after saying on
// standard error what failed and why: the file cannot be read (the file and the OS
// cause), it is empty, or it (or standard input) is longer than kMostInfoBytes.
int ReadInfoPayloadFrom(const char* name, CString& payload);

// The payload of standard input (binary on Windows), into payload; false when it holds
// no byte. Raises CInfoTooLargeException once it passes kMostInfoBytes, CFileException
// for a failed read, and what MakeInfoPayload raises.
bool ReadStandardInputPayload(CString& payload);
