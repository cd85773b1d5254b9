#include "HandOverCommand.h"

#include "Exceptions.h"
#include "Messages.h"
#include "Options.h"
#include "Terminal.h"

#include <cstdio>
#include <string>

const char kHandOverHelp[] =
    "  enter SERIAL   hand SERIAL to the Tarvik that runs for this folder as its\n"
    "                 Enter key does (Windows): patch, read the device, show it\n"
    "  confirm [--wait] SERIAL\n"
    "                 hand SERIAL over as Tarvik's confirm button does (Windows):\n"
    "                 patch, start ReadSN.cmd and FlashSerialNumber.cmd; with\n"
    "                 --wait, wait for that flashing script and exit with its code\n"
    "  flash [--json] SERIAL\n"
    "                 one whole cycle in that Tarvik (Windows): patch, run\n"
    "                 FlashSerialNumber.cmd alone, then read and show the device and\n"
    "                 check that it carries SERIAL; --json prints the cycle's line\n";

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

// What Tarvik answered, said as tarvik-label says the system's own texts: a text of
// Messages.h (which Tarvik sends as its code page 936 in UTF-16) in English for a user who
// does not read Chinese; any other as it came.
std::string Said(const std::wstring& text)
{
    const int units = static_cast<int>(text.size());
    BOOL lost = FALSE;
    const int bytes = ::WideCharToMultiByte(CException::stationCodePage, WC_NO_BEST_FIT_CHARS,
                                            text.data(), units, nullptr, 0, nullptr, &lost);
    if (text.empty() || bytes <= 0 || lost)
        return Ansi(text);
    std::string text936(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CException::stationCodePage, WC_NO_BEST_FIT_CHARS, text.data(), units,
                          text936.data(), bytes, nullptr, nullptr);
    return SystemText(text936.c_str());
}

// The hand-over, with what went wrong said on standard error; true when Tarvik took it.
bool HandedOver(SerialCommand command, const char* serial, bool wait, HandOverResult& result)
{
    const std::wstring folder = CurrentFolder();
    result = HandOver(folder, command, WideArgument(serial), wait);
    switch (result.outcome) {
    case HandOverResult::noTarvik: Report(SystemText(kNoTarvikText) + " " + Ansi(folder)); break;
    case HandOverResult::otherSession: Report(SystemText(kOtherSessionText)); break;
    case HandOverResult::notAnswered:
    case HandOverResult::refused: Report(Said(result.text)); break;
    case HandOverResult::taken: return true;
    }
    return false;
}

int Run(SerialCommand command, const char* serial, bool wait)
{
    HandOverResult result;
    if (!HandedOver(command, serial, wait, result))
        return kExitFailed;
    if (!wait)
        return kExitDone;
    if (!result.text.empty())
        Report(Said(result.text));
    return result.status;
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

int RunFlashCommand(const char* serial, bool json)
{
    HandOverResult result;
    const bool taken = HandedOver(SerialCommand::flash, serial, true, result);
    // The cycle's line comes with a refusal too: a refused command is a cycle of its own.
    if (json && !result.line.empty())
        WriteText(stdout, result.line + "\n");
    if (!taken)
        return kExitFailed;
    if (!result.text.empty())
        Report(Said(result.text));
    return result.status;
}

bool FolderTarvikRefusesPatch()
{
    const HandOverResult result =
        HandOver(CurrentFolder(), SerialCommand::flashRunning, std::wstring(), false);
    switch (result.outcome) {
    case HandOverResult::refused: Report(SystemText(kFlashRunningText)); return true;
    case HandOverResult::notAnswered: Report(Said(result.text)); return true;
    case HandOverResult::taken:
    case HandOverResult::noTarvik:
    case HandOverResult::otherSession: break;
    }
    return false;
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

int RunFlashCommand(const char*, bool)
{
    return OnlyOnWindows("flash");
}

bool FolderTarvikRefusesPatch()
{
    return false;
}

#endif
