#include "TraceCommand.h"

#include "ReportCommand.h"
#include "Terminal.h"

#include <string>
#include <vector>

#ifdef _WIN32
#include "CommandLine.h"
#include "Journal.h"
#endif

int RunTraceCommand(const Options& options, const char* text, int paths, char** path)
{
#ifdef _WIN32
    // The journal's texts are UTF-8: TEXT is taken as the user typed it, not through
    // the ANSI code page's best fit.
    const std::wstring wide = WideArgument(text);
    std::string wanted;
    AppendUtf16AsUtf8(reinterpret_cast<const char16_t*>(wide.data()), wide.size(), wanted);
#else
    const std::string wanted = text;
#endif
    std::uint64_t found = 0;
    const int status = RunReport(
        options, true, std::vector<const char*>(path, path + paths),
        [&](const DeviceRow& row) { return row.serialNumber == wanted || row.uuid == wanted; },
        found);
    if (found == 0)
        Report("no cycle has the serial number or UUID '" + std::string(text) + "'");
    return status == kExitDone && found > 0 ? kExitDone : kExitFailed;
}
