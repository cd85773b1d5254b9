#pragma once
// The id of a process that has ended and that nobody holds a handle to: no process has
// it now (unless the system hands it out again at once, which a test would show). 0 when
// no process could be started.

#include <windows.h>

inline unsigned long EndedProcessId()
{
    char command[] = "cmd.exe /c exit 0";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &process))
        return 0;
    ::WaitForSingleObject(process.hProcess, 10000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return process.dwProcessId;
}
