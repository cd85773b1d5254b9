#pragma once
// tarvik-label enter SERIAL, tarvik-label confirm [--wait] SERIAL: hand a serial number
// to the Tarvik that runs for the current folder (after -C), as its Enter key and its
// confirm button would take it (framework/station/HandOver.h). Windows only: on Linux
// no Tarvik runs.

// Exit status: 0 taken (confirm --wait: the flashing script's own exit code); 1 refused,
// no Tarvik for the folder, or no answer, the reason on standard error; 2 on Linux.
// serial: one of main's arguments (taken exactly from the system's UTF-16 line).
int RunEnterCommand(const char* serial);
int RunConfirmCommand(const char* serial, bool wait);

// The lines of --help for the two commands.
extern const char kHandOverHelp[];
