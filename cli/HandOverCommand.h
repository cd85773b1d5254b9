#pragma once
// tarvik-label enter SERIAL, confirm [--wait] SERIAL, flash [--json] SERIAL: hand a serial
// number to the Tarvik that runs for the current folder (after -C), as its Enter key and
// its confirm button would take it, or for one whole cycle
// (framework/station/HandOver.h). Windows only: on Linux no Tarvik runs.

// Exit status: 0 taken (confirm --wait: the flashing script's own exit code); 1 refused,
// no Tarvik for the folder, or no answer, the reason on standard error; 2 on Linux.
// serial: one of main's arguments (taken exactly from the system's UTF-16 line).
int RunEnterCommand(const char* serial);
int RunConfirmCommand(const char* serial, bool wait);

// The flash command's exit statuses beyond 0, 1 and 2.
inline constexpr int kExitFlashFailed = 3;  // the flashing script ended with another code than 0
inline constexpr int kExitNotReadBack =
    4;  // it ended with 0, but no symbol came, or another serial number

// One cycle in Tarvik: patch, the flashing script alone, then the read, the Show action
// and the check that the symbol carries serial. 0 when it does; 1 refused or failed
// before the flash started; kExitFlashFailed; kExitNotReadBack. json: the cycle's
// journal line on standard output.
int RunFlashCommand(const char* serial, bool json);

// True, with the reason on standard error, when the folder's Tarvik says the flashing
// script it started still runs, or does not answer (it may be running one): tarvik-label
// patch must not rewrite the script then. False without a Tarvik, and on Linux.
bool FolderTarvikRefusesPatch();

// The lines of --help for the three commands.
extern const char kHandOverHelp[];
