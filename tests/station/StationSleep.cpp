// station-sleep: waits, so that a test's read script can take its time before it writes
// Info.txt, as a slow station does.
//
//   station-sleep FILE   sleep for the milliseconds written in FILE (a decimal number)
//
// The time comes from a file rather than the command line so that the test script needs
// no variables in the batch file (cmd expands them when a block is read, not when it runs).
// Exit status: 0 slept, 2 usage error or no number in FILE.

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        // A usage line that cannot be written has nowhere else to go; the status says it.
        static_cast<void>(std::fprintf(stderr, "usage: station-sleep FILE\n"));
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "r");
    if (!file)
        return 2;
    char text[32] = {};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    static_cast<void>(std::fclose(file));  // read only: nothing to lose
    if (!read)
        return 2;
    char* end = nullptr;
    errno = 0;
    const unsigned long ms = std::strtoul(text, &end, 10);
    if (end == text || errno != 0)
        return 2;
    ::Sleep(static_cast<DWORD>(ms));
    return 0;
}
