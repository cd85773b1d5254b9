#include "HandOverCommand.h"

#include "Options.h"
#include "Terminal.h"

#include <string>

const char kHandOverHelp[] =
    "  enter SERIAL   hand SERIAL to the Tarvik that runs for this folder as its\n"
    "                 Enter key does (Windows): patch, read the device, show it\n"
    "  confirm [--wait] SERIAL\n"
    "                 hand SERIAL over as Tarvik's confirm button does (Windows):\n"
    "                 patch, start ReadSN.cmd and FlashSerialNumber.cmd; with\n"
    "                 --wait, wait for that flashing script and exit with its code\n";

#ifdef _WIN32

#include "CommandLine.h"
#include "CurrentFolder.h"
#include "HandOver.h"
#include "Win32.h"

namespace {

// UTF-16 in the ANSI code page, for Report (the terminal's charset on Windows).
std::string Ansi(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int units = static_cast<int>(text.size());
    const int bytes =
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
    std::string out(bytes > 0 ? static_cast<std::size_t>(bytes) : 0, '\0');
    if (bytes > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), units, out.data(), bytes, nullptr, nullptr);
    return out;
}

int Run(SerialCommand command, const char* serial, bool wait)
{
    const std::wstring folder = CurrentFolder();
    HandOverResult result = HandOver(folder, command, WideArgument(serial), wait);
    switch (result.outcome) {
    case HandOverResult::noTarvik:
        Report("no Tarvik runs for " + Ansi(folder) +
               " (or not at this program's level: run it elevated, as Tarvik runs)");
        return kExitFailed;
    case HandOverResult::notAnswered:
    case HandOverResult::refused: Report(Ansi(result.text)); return kExitFailed;
    case HandOverResult::taken: break;
    }
    if (!wait)
        return kExitDone;
    if (!result.script) {
        Report("Tarvik took the serial number, but FlashSerialNumber.cmd gave no process to "
               "wait for (it may not have started)");
        return kExitFailed;
    }
    DWORD code = 0;
    if (::WaitForSingleObject(result.script.Get(), INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(result.script.Get(), &code)) {
        Report("cannot wait for FlashSerialNumber.cmd");
        return kExitFailed;
    }
    return static_cast<int>(code);
}

}  // namespace

int RunEnterCommand(const char* serial)
{
    return Run(SerialCommand::enter, serial, false);
}

int RunConfirmCommand(const char* serial, bool wait)
{
    return Run(SerialCommand::confirm, serial, wait);
}

#else

namespace {

int OnlyOnWindows(const char* command)
{
    Report(std::string(command) +
           " hands a serial number to a running Tarvik.exe, which runs on Windows only");
    return kExitUsage;
}

}  // namespace

int RunEnterCommand(const char*)
{
    return OnlyOnWindows("enter");
}

int RunConfirmCommand(const char*, bool)
{
    return OnlyOnWindows("confirm");
}

#endif
