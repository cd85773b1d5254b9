#pragma once
// tarvik-label report: the collected journals of many stations at a glance, one row a
// station (StationRows.h says how they are counted) or, with --devices, one row a
// cycle that carried a serial number; as an aligned table, JSON Lines, CSV or one HTML
// page (ReportTable.h, ReportJson.h, ReportCsv.h, ReportHtml.h). -o FILE is replaced
// in one step once the report is whole, so a page on a share is never seen half written.

#include "Options.h"
#include "StationRows.h"

#include <functional>
#include <vector>

// Reads the journals of paths (StationReading.h) and writes their rows as options say.
// keep: the device rows to write (all when empty); devicesWritten counts them. Returns
// kExitDone, or kExitFailed when a PATH could not be read or the output written.
int RunReport(const Options& options, bool devices, const std::vector<const char*>& paths,
              const std::function<bool(const DeviceRow&)>& keep, std::uint64_t& devicesWritten);

int RunReportCommand(const Options& options, int operands, char** operand);

// The help text's lines for report and trace.
extern const char kReportHelp[];
