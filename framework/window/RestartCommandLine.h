#pragma once
// The command line a restarted program gets back, and what start-up reads from it.
//
// Windows restarts a program registered with RegisterApplicationRestart (after an update
// that replaced its files, a hang, a crash or a reboot) with the command line given at
// registration, but the working directory of the restarted process is not documented:
// it is not the folder the program ran in. Tarvik names every station file relative to
// its current folder, so the folder goes on the restart command line, and start-up enters
// it when, and only when, it finds the restart argument there. A program started any
// other way has no such argument and keeps the folder it was started in.
//
// Pure text work, without Win32, so that the Linux suite tests it; WinApp.cpp calls it.
// Texts are UTF-16 code units as Windows holds them (wchar_t there).

#include <cstddef>
#include <string>
#include <vector>

// The argument that says "a restart: work in the folder that follows".
inline constexpr wchar_t kRestartFolderArgument[] = L"--restart-in-folder";

// The longest restart command line, in characters with its NUL: RESTART_MAX_CMD_LINE.
inline constexpr std::size_t kRestartCommandLineCapacity = 1024;

// The restart command line for folder (a full path, as GetCurrentDirectoryW gives it):
// the argument and the folder in double quotes, each backslash run before the closing
// quote doubled so that CommandLineToArgvW gives the folder back unchanged ("C:\" stays
// C:\). Empty, meaning "do not register", when folder is empty, holds a double quote or
// a control character (no Windows folder name does), or would not fit the capacity.
inline std::wstring RestartCommandLine(const std::wstring& folder)
{
    if (folder.empty())
        return std::wstring();
    for (wchar_t c : folder)
        if (c == L'"' || c < 0x20)
            return std::wstring();
    std::size_t trailing = 0;  // backslashes at the end, which the closing quote follows
    while (trailing < folder.size() && folder[folder.size() - 1 - trailing] == L'\\')
        ++trailing;
    std::wstring line = std::wstring(kRestartFolderArgument) + L" \"" + folder;
    line.append(trailing, L'\\');
    line += L'"';
    if (line.size() + 1 > kRestartCommandLineCapacity)
        return std::wstring();
    return line;
}

// The folder a restart asks for, from the program's arguments as CommandLineToArgvW
// splits them (arguments[0] is the program): true, with folder set, for exactly the
// restart argument followed by a non-empty folder; false, folder untouched, for any
// other command line (none at all is the usual start).
inline bool RestartFolderFromArguments(const std::vector<std::wstring>& arguments,
                                       std::wstring& folder)
{
    if (arguments.size() != 3 || arguments[1] != kRestartFolderArgument || arguments[2].empty())
        return false;
    folder = arguments[2];
    return true;
}
