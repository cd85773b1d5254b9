#pragma once
// tarvik-label check: what a station folder needs before production, one finding a
// line, in the user's language (MessageLanguage.h). The decisions are StationCheck.h's;
// this gathers what they decide on, from the folder and the system.
//
// Findings, in this order: both scripts present; FlashSerialNumber.cmd without a NUL
// byte or a UTF-8 mark, its token once and well placed, the serial number compared
// through no %NAME%; how ReadSN.cmd writes Info.txt; Info.txt, if present, readable and
// in an encoding the station takes; who may write the folder and each file in it, and
// who else may read a file; on Windows the folder's file system; Tarvik.exe (in the
// folder, else beside tarvik-label) with its version and SHA-256 beside tarvik-label's
// own version, and against the version and SHA-256 expected; the journal's last cycle.
// Each is ok, a warning or a failure; the exit status is 1 when any failed.
//
// Files are read with the system's sharing (fopen), not as the station opens its own:
// a check run beside a working Tarvik must never make Tarvik's own open fail.

#include "Options.h"

#include <cstdio>
#include <vector>

// What the check compares Tarvik.exe with; nullptr: nothing.
struct CheckExpectations {
    const char* version = nullptr;  // --expect-version: its file version, "1.0.0.1"
    const char* sha256 = nullptr;   // --expect-sha256: 64 hexadecimal digits, either case
};

// Runs the check in each of folders (each named from the current folder; none: the
// current folder alone), its findings in order, and for more than one folder a verdict
// line after each folder's. json: one JSON object a line per finding (JSON Lines,
// UTF-8), each with its folder, instead of the text. Returns kExitFailed when a finding
// of any folder failed, else kExitDone.
int RunCheckCommand(const std::vector<const char*>& folders, bool json,
                    const CheckExpectations& expected, std::FILE* out);

// The help text's lines for check.
extern const char kCheckHelp[];
