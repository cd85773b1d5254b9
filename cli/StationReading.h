#pragma once
// The journals that report's and trace's PATHs name, read station by station into
// their rows. A PATH or a file that cannot be read is named on standard error with its
// cause and the others are still read; lines that are not JSON, or cut, are counted in
// each station's linesSkipped.

#include "StationRows.h"

#include <functional>
#include <string>
#include <vector>

// paths: as typed (on Windows, taken from the system's UTF-16 command line). since: a
// SinceText prefix, or empty. Each station's row is appended to stations; device rows
// go to onDevice as they are read. False when some PATH or file could not be read.
bool ReadStations(const std::vector<const char*>& paths, const std::string& since,
                  const std::function<void(const DeviceRow&)>& onDevice,
                  std::vector<StationRow>& stations);
