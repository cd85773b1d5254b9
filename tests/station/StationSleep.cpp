// station-sleep: waits, so that a test's read script can take its time before it writes
// Info.txt, as a slow station does; or writes a file slowly while holding it, as a read
// tool that keeps its output open does; or plays the other programs of a station.
//
//   station-sleep FILE               sleep for the milliseconds written in FILE (a
//                                    decimal number)
//   station-sleep FILE OUTPUT INPUT  create OUTPUT without sharing (no one else may open
//                                    or delete it meanwhile), write the first half of
//                                    INPUT's bytes, sleep as above, write the rest, close
//   station-sleep --late FILE OUTPUT INPUT
//                                    a read tool: read the device (INPUT's bytes) and the
//                                    time at start, make the folder tool.N (the first free
//                                    N), sleep, write OUTPUT, then make wrote.N
//   station-sleep --hold FILE NAME   a scanner: open NAME as it is (others may read it,
//                                    not write or delete it), make hold.ready and
//                                    hold.taken, hold it for the time, close
//   station-sleep --hold-next FILE NAME
//                                    a scanner that waits for the next NAME: makes
//                                    hold.ready, waits until NAME is gone, then until it
//                                    can be opened alone (its writer has closed it),
//                                    makes hold.taken and holds it alone for the time
//   station-sleep --console OUTPUT   write "console=1" to OUTPUT when the process has a
//                                    console window, else "console=0"
//
// The time comes from a file rather than the command line so that the test script needs
// no variables in the batch file (cmd expands them when a block is read, not when it runs).
// Exit status: 0 done, 1 a file could not be read or written, 2 usage error or no number
// in FILE.

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The milliseconds written in file, or -1.
long long MillisecondsIn(const char* name)
{
    std::FILE* file = std::fopen(name, "r");
    if (!file)
        return -1;
    char text[32] = {};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    static_cast<void>(std::fclose(file));  // read only: nothing to lose
    if (!read)
        return -1;
    char* end = nullptr;
    errno = 0;
    const unsigned long ms = std::strtoul(text, &end, 10);
    if (end == text || errno != 0)
        return -1;
    return static_cast<long long>(ms);
}

bool WriteAll(HANDLE file, const std::string& bytes)
{
    DWORD written = 0;
    return bytes.empty() ||
           (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size());
}

// OUTPUT written from INPUT in two halves, ms apart, held without sharing throughout.
int WriteSlowly(long long ms, const char* output, const char* input)
{
    std::ifstream in(input, std::ios::binary);
    if (!in)
        return 1;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HANDLE file = ::CreateFileA(output, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const std::size_t half = bytes.size() / 2;
    bool ok = WriteAll(file, bytes.substr(0, half));
    ::Sleep(static_cast<DWORD>(ms));
    ok = WriteAll(file, bytes.substr(half)) && ok;
    ok = ::CloseHandle(file) && ok;
    return ok ? 0 : 1;
}

bool WriteFileWhole(const char* name, const std::string& bytes)
{
    HANDLE file = ::CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = WriteAll(file, bytes);
    return ::CloseHandle(file) && ok;
}

// The first free N of prefix.N, made: mkdir is the one step two tools cannot both win.
int ClaimNumber(const std::string& prefix)
{
    for (int n = 1; n < 1000; ++n)
        if (::CreateDirectoryA((prefix + "." + std::to_string(n)).c_str(), nullptr))
            return n;
    return 0;
}

int ReadLate(long long ms, const char* output, const char* input)
{
    std::ifstream in(input, std::ios::binary);
    if (!in)
        return 1;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int n = ClaimNumber("tool");
    ::Sleep(static_cast<DWORD>(ms));
    if (!WriteFileWhole(output, bytes))
        return 1;
    return ::CreateDirectoryA(("wrote." + std::to_string(n)).c_str(), nullptr) ? 0 : 1;
}

int Hold(long long ms, const char* name, bool next)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    if (next) {
        ::CreateDirectoryA("hold.ready", nullptr);
        for (int i = 0; i < 30000 && ::GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; ++i)
            ::Sleep(1);
        for (int i = 0; i < 30000 && file == INVALID_HANDLE_VALUE; ++i) {
            file = ::CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE)
                ::Sleep(1);
        }
    } else {
        file = ::CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        ::CreateDirectoryA("hold.ready", nullptr);
    }
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    ::CreateDirectoryA("hold.taken", nullptr);
    ::Sleep(static_cast<DWORD>(ms));
    return ::CloseHandle(file) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--console" && argc == 3)
        return WriteFileWhole(argv[2], ::GetConsoleWindow() ? "console=1\r\n" : "console=0\r\n")
                   ? 0
                   : 1;
    if ((mode == "--late" && argc == 5) ||
        ((mode == "--hold" || mode == "--hold-next") && argc == 4)) {
        const long long ms = MillisecondsIn(argv[2]);
        if (ms < 0)
            return 2;
        return mode == "--late" ? ReadLate(ms, argv[3], argv[4])
                                : Hold(ms, argv[3], mode == "--hold-next");
    }
    if (argc != 2 && argc != 4) {
        // A usage line that cannot be written has nowhere else to go; the status says it.
        static_cast<void>(std::fprintf(stderr, "usage: station-sleep FILE [OUTPUT INPUT]\n"));
        return 2;
    }
    const long long ms = MillisecondsIn(argv[1]);
    if (ms < 0)
        return 2;
    if (argc == 4)
        return WriteSlowly(ms, argv[2], argv[3]);
    ::Sleep(static_cast<DWORD>(ms));
    return 0;
}
