#pragma once
// tarvik-label check: what a station folder needs before production, one finding a
// line, in the user's language (MessageLanguage.h). The decisions are StationCheck.h's;
// this gathers what they decide on, from the folder and the system.
//
// Findings, in this order: both scripts present; FlashSerialNumber.cmd's token, once
// and well placed; how ReadSN.cmd writes Info.txt; Info.txt, if present, readable and in
// an encoding the station takes; who may write the folder and each file in it;
// Tarvik.exe (in the folder, else beside tarvik-label) with its version and SHA-256
// beside tarvik-label's own version; the journal's last cycle. Each is ok, a warning or
// a failure; the exit status is 1 when any failed.
//
// Files are read with the system's sharing (fopen), not as the station opens its own:
// a check run beside a working Tarvik must never make Tarvik's own open fail.

#include "Options.h"

#include <cstdio>

// Runs the check in the current folder. json: one JSON object a line per finding
// (JSON Lines, UTF-8) instead of the text. Returns kExitDone or kExitFailed.
int RunCheckCommand(bool json, std::FILE* out);

// The help text's lines for check.
extern const char kCheckHelp[];
