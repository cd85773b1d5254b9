// Speed of the label path: BuildPayload over large Info.txt files in a single-byte and
// a double-byte code page, and WriteSymbolBitmap for small, middle and largest symbols.
// Goals: BuildPayload within three times what grep -v MACAddress takes on the same file
// (bench/compare-tools.sh times the two side by side): a station's Info.txt is a few
// hundred bytes, and no one waits on a larger one.

#include "Payload.h"
#include "SymbolBitmap.h"
#include "text/CodePage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SilentOwner : public IMessageOwner {
public:
    int MessageBox(const char*, const char*, unsigned) override { return 1; }
};

// A folder of its own for the run, the current folder while it lasts.
class BenchFolder {
public:
    BenchFolder()
    {
        m_previous = fs::current_path();
        m_folder = fs::temp_directory_path() / ("tarvik-bench-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        fs::current_path(m_folder);
    }
    ~BenchFolder()
    {
        fs::current_path(m_previous);
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

private:
    fs::path m_folder;
    fs::path m_previous;
};

// An Info.txt of about `bytes`, in lines like a read script writes: key=value with CR LF,
// one MACAddress line in eight, and in code page 936 Chinese text in the values.
void WriteInfo(std::size_t bytes, bool chinese)
{
    std::string text;
    text.reserve(bytes + 128);
    char line[160];
    for (unsigned i = 0; text.size() < bytes; ++i) {
        int n;
        if (i % 8 == 7)
            n = std::snprintf(line, sizeof line, "MACAddress=00-1A-2B-3C-%02X-%02X\r\n", i & 0xFF,
                              (i >> 8) & 0xFF);
        else if (chinese)
            n = std::snprintf(
                line, sizeof line,
                "Key%07u=\xC9\xE8\xB1\xB8\xD0\xC5\xCF\xA2 UUID-%08X \xB2\xE2\xCA\xD4\r\n", i,
                i * 2654435761u);
        else
            n = std::snprintf(line, sizeof line, "Key%07u=Device information UUID-%08X value\r\n",
                              i, i * 2654435761u);
        text.append(line, static_cast<std::size_t>(n));
    }
    std::ofstream("Info.txt", std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

void BM_BuildPayload(benchmark::State& state)
{
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
    const bool chinese = state.range(1) == 936;
    BenchFolder folder;
    CCodePage::SetAnsi(static_cast<unsigned>(state.range(1)));
    WriteInfo(bytes, chinese);
    SilentOwner owner;
    for (auto _ : state) {
        std::int32_t length = 0;
        if (!BuildPayload(&owner, nullptr, length))
            state.SkipWithError("BuildPayload failed");
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size("Info.txt")));
    state.SetLabel(chinese ? "cp936" : "cp1252");
}
BENCHMARK(BM_BuildPayload)
    ->ArgsProduct({{1, 16, 32}, {1252, 936}})  // MiB: the most read is 64
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_WriteSymbolBitmap(benchmark::State& state)
{
    // Lower-case letters go in 8-bit mode: 7 bytes make version 1, 100 version 10,
    // 1,268 version 40 at level H.
    const std::string payload(static_cast<std::size_t>(state.range(0)), 'a');
    BenchFolder folder;
    SymbolInfo info{};
    for (auto _ : state)
        if (!WriteSymbolBitmap(payload.c_str(), &info))
            state.SkipWithError("WriteSymbolBitmap failed");
    state.SetLabel("version " + std::to_string(info.version));
}
BENCHMARK(BM_WriteSymbolBitmap)
    ->Arg(7)
    ->Arg(100)
    ->Arg(1268)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
