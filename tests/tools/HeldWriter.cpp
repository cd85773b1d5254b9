// A writer that stops half way: makes CAtomicFile's temporary file for its first
// argument, writes its second argument into it, says "ready" on standard output and
// waits for the end of its standard input before it commits. The sweep tests run it
// where a sweep cannot see its pid (another pid namespace). Exit 0 once committed, 1
// with the error on standard error otherwise.

#include "Exceptions.h"
#include "file/AtomicFile.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3) {
        static_cast<void>(std::fputs("usage: tarvik_held_writer FILE BYTES\n", stderr));
        return 2;
    }
    try {
        CAtomicFile file(argv[1]);
        file.Write(argv[2], std::strlen(argv[2]));
        std::puts("ready");
        static_cast<void>(std::fflush(stdout));
        while (std::getchar() != EOF) {
        }
        file.Commit(false);
    } catch (const CException& e) {
        static_cast<void>(std::fprintf(stderr, "%s\n", e.GetErrorMessage().GetString()));
        return 1;
    }
    return 0;
}
