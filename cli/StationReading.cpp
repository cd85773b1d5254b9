#include "StationReading.h"

#include "JournalFile.h"
#include "JournalRecord.h"
#include "JournalSources.h"
#include "Terminal.h"

#ifdef _WIN32
#include "CommandLine.h"

#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

fs::path OperandPath(const char* operand)
{
#ifdef _WIN32
    return fs::path(WideArgument(operand));
#else
    return fs::path(operand);
#endif
}

// path for a message, in the terminal's charset (on Windows the ANSI code page, "?" for
// what it cannot hold).
std::string MessageName(const fs::path& path)
{
#ifdef _WIN32
    const std::wstring& wide = path.native();
    const int size = static_cast<int>(wide.size());
    const int count =
        ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(count > 0 ? count : 0), '\0');
    if (count > 0)
        ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, text.data(), count, nullptr, nullptr);
    return text;
#else
    return path.string();
#endif
}

}  // namespace

bool ReadStations(const std::vector<const char*>& paths, const std::string& since,
                  const std::function<void(const DeviceRow&)>& onDevice,
                  std::vector<StationRow>& stations)
{
    bool allRead = true;
    JournalRecord record;
    for (const char* operand : paths) {
        const fs::path path = OperandPath(operand);
        std::vector<JournalSource> sources;
        std::string error;
        if (!FindJournalSources(path, sources, error)) {
            Report(MessageName(path) + ": " + error);
            allRead = false;
            continue;
        }
        for (const JournalSource& source : sources) {
            CStationTally tally(source.folderName, since, onDevice);
            std::uint64_t skipped = 0;
            for (const fs::path& file : source.files) {
                const bool read = ReadJournalFile(
                    file,
                    [&](std::string_view line) {
                        if (ParseJournalRecord(line, record))
                            tally.Add(record);
                        else
                            ++skipped;
                    },
                    skipped, error);
                if (!read) {
                    Report(MessageName(file) + ": " + error);
                    allRead = false;
                }
            }
            tally.AddSkipped(skipped);
            stations.push_back(tally.Finish());
        }
    }
    return allRead;
}
