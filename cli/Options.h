#pragma once
// What the command line asked for, shared by the commands of tarvik-label.

#include "Payload.h"
#include "SerialScript.h"
#include "SymbolBitmap.h"

#include <string>

// Exit statuses, as --help lists them.
enum ExitStatus : int {
    kExitDone = 0,
    kExitFailed = 1,  // the reason on standard error
    kExitUsage = 2,   // a usage error: one line and a hint on standard error
};

// How report and trace write their rows.
enum class ReportFormat { kText, kJson, kCsv, kHtml };

// File names as given, relative to the folder of -C (which is entered first). Each
// defaults to the station's own file; "-" is standard input or output where a command
// says so.
struct Options {
    const char* info = kInfoFileName;            // --info: read by payload and show
    const char* output = kSymbolBitmapFileName;  // -o: written by show
    const char* script = kSerialScriptFileName;  // --script: patched by patch
    bool invert = false;                         // --invert: preview lights dark modules
    bool fields = false;                         // --fields: decode prints key=value lines
    bool json = false;                           // --json: check prints JSON Lines
    bool wait = false;                           // --wait: confirm waits for the flashing script
    bool outputNamed = false;                    // -o given: report and trace write there
    bool devices = false;                        // --devices: report's rows are devices
    ReportFormat format = ReportFormat::kText;   // --format: report's and trace's
    std::string since;  // --since: report counts from this time on (SinceText's prefix)
    const char* expectVersion = nullptr;  // --expect-version: check's Tarvik.exe version
    const char* expectSha256 = nullptr;   // --expect-sha256: check's Tarvik.exe SHA-256
};

// "-" for standard input or output.
inline bool IsStandardStream(const char* name)
{
    return name[0] == '-' && name[1] == '\0';
}
