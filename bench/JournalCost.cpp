// What Tarvik.journal costs a station cycle: the lines of one confirm cycle (patched,
// read script started and ended, flashing script started and ended) and of one Enter
// cycle's symbol, written as the station writes them, each line opened, appended,
// flushed to the disk and closed; and the same without the flush, to show what the
// flush alone costs. Both platforms (the Windows build runs under Wine, or on a station).
//
//   journal-cost [CYCLES [FOLDER]]   CYCLES (200) cycles in FOLDER (a new folder in the
//                                    current one), which is removed after
//
// Prints per cycle (six lines): the median, the 90th percentile and the largest, in
// microseconds, with the flush and without.

#include "Journal.h"
#include "text/CString.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<double> Run(long cycles, bool flush, const fs::path& folder)
{
    const std::string name = (folder / (flush ? "flushed.journal" : "cached.journal")).string();
    const std::string kept = name + ".1";
    CJournal journal(name.c_str(), kept.c_str(), flush);
    const std::string payload =
        "U/4C4C4544-0054-5210-8056-C4C04F565632#S/TRV2024A00117#Model/TK-100#Firmware/1.0.7\n\r";
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(cycles));
    for (long i = 0; i < cycles; ++i) {
        const auto start = std::chrono::steady_clock::now();
        journal.Add(JournalLine("patched").Text("serialNumber", CString("TRV2024A00117")));
        journal.Add(JournalLine("read-started").Number("process", 1000 + i));
        journal.Add(JournalLine("flash-started").Number("process", 2000 + i));
        journal.Add(JournalLine("read-ended")
                        .Number("process", 1000 + i)
                        .Number("exitCode", 0)
                        .Number("ms", 180));
        journal.Add(JournalLine("symbol")
                        .Text("payload", payload.data(), payload.size())
                        .Number("version", 8));
        journal.Add(JournalLine("flash-ended")
                        .Number("process", 2000 + i)
                        .Number("exitCode", 0)
                        .Number("ms", 950));
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    if (journal.Lost() != 0)
        static_cast<void>(std::fprintf(stderr, "journal-cost: %llu lines lost in %s\n",
                                       static_cast<unsigned long long>(journal.Lost()),
                                       name.c_str()));
    std::sort(micros.begin(), micros.end());
    return micros;
}

void Print(const char* what, const std::vector<double>& micros)
{
    const auto at = [&](double q) {
        return micros[std::min(micros.size() - 1,
                               static_cast<std::size_t>(q * static_cast<double>(micros.size())))];
    };
    std::printf("%-22s median %8.0f us   90%% %8.0f us   max %8.0f us   (%zu cycles of 6 lines)\n",
                what, at(0.5), at(0.9), micros.back(), micros.size());
}

}  // namespace

int main(int argc, char** argv)
{
    const long cycles = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200;
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::current_path() / "journal-cost.tmp";
    if (cycles <= 0) {
        static_cast<void>(std::fprintf(stderr, "usage: journal-cost [CYCLES [FOLDER]]\n"));
        return 2;
    }
    std::error_code error;
    fs::create_directories(folder, error);
    Print("flushed (as shipped)", Run(cycles, true, folder));
    Print("not flushed", Run(cycles, false, folder));
    fs::remove_all(folder, error);  // the measurement is printed; a file left behind is harmless
    return 0;
}
