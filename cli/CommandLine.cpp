#include "CommandLine.h"

#ifdef _WIN32
#include "AnsiText.h"

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// argv's pointers in the order main received them: the index of an argument in the
// system's own list of the line.
std::vector<const char*>& GivenArguments()
{
    static std::vector<const char*> given;
    return given;
}

struct LocalFreer {
    void operator()(LPWSTR* block) const { ::LocalFree(block); }
};

}  // namespace

void RememberArguments(int argc, char** argv)
{
    GivenArguments().assign(argv, argv + argc);
}

bool ExactArgument(const char* argument, CString& out)
{
    const std::vector<const char*>& given = GivenArguments();
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalFreer> wide(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    for (std::size_t i = 1; wide && i < given.size() && i < static_cast<std::size_t>(count); ++i)
        if (given[i] == argument)
            return WideToAnsiExactly(wide.get()[i], out);
    // Not one of main's arguments, or the system's line could not be split: the bytes
    // the C runtime gave.
    out = CString(argument);
    return true;
}

#else

void RememberArguments(int, char**)
{
}

bool ExactArgument(const char* argument, CString& out)
{
    out = CString(argument);
    return true;
}

#endif
