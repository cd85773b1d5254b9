// station-sleep: waits, so that a test's read script can take its time before it writes
// Info.txt, as a slow station does; or writes a file slowly while holding it, as a read
// tool that keeps its output open does.
//
//   station-sleep FILE               sleep for the milliseconds written in FILE (a
//                                    decimal number)
//   station-sleep FILE OUTPUT INPUT  create OUTPUT without sharing (no one else may open
//                                    or delete it meanwhile), write the first half of
//                                    INPUT's bytes, sleep as above, write the rest, close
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

}  // namespace

int main(int argc, char** argv)
{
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
