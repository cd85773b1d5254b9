#pragma once
// The process of a started station script, as the shell hands it over: owns the process
// handle and closes it when it goes or is replaced.
//
// Empty (no handle) when the script could not be started, or when the shell started it
// without a process of its own to give (a document served by a running program). An
// empty owner counts as a script that has ended, so that the station cycle goes on
// exactly as it does without one.

#include "KernelHandle.h"
#include "Win32.h"

#include <algorithm>
#include <utility>
#include <vector>

class ScriptProcess {
public:
    ScriptProcess() = default;
    explicit ScriptProcess(HANDLE process) : m_process(process) {}

    // True while the process exists and has not ended. A handle the system can no longer
    // wait on counts as ended.
    bool Running() const
    {
        return m_process && ::WaitForSingleObject(m_process.Get(), 0) == WAIT_TIMEOUT;
    }

    // The process's id; 0 for an empty owner.
    DWORD Id() const { return m_process ? ::GetProcessId(m_process.Get()) : 0; }

    // A second owner of the same process, for a thread that waits for its end while this
    // one is dropped; empty for an empty owner or when the handle cannot be copied.
    ScriptProcess Duplicate() const
    {
        HANDLE copy = nullptr;
        if (!m_process ||
            !::DuplicateHandle(::GetCurrentProcess(), m_process.Get(), ::GetCurrentProcess(), &copy,
                               0, FALSE, DUPLICATE_SAME_ACCESS))
            return ScriptProcess();
        return ScriptProcess(copy);
    }

    // Blocks until the process ends (at once for an empty owner): for a waiting thread.
    void WaitForEnd() const
    {
        if (m_process)
            ::WaitForSingleObject(m_process.Get(), INFINITE);
    }

    // Once it has ended: its exit code (GetExitCodeProcess) and how long it ran, from its
    // creation to its end, in milliseconds (GetProcessTimes; -1 when not known). False
    // while it runs, or for an empty owner.
    bool Ended(DWORD& exitCode, long long& milliseconds) const
    {
        if (!m_process || Running() || !::GetExitCodeProcess(m_process.Get(), &exitCode))
            return false;
        FILETIME created, exited, kernel, user;
        milliseconds = -1;
        if (::GetProcessTimes(m_process.Get(), &created, &exited, &kernel, &user)) {
            const auto ticks = [](const FILETIME& t) {
                return static_cast<long long>(
                    (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
            };
            milliseconds = (ticks(exited) - ticks(created)) / 10000;  // 100 ns ticks
        }
        return true;
    }

private:
    CKernelHandle m_process;  // empty, or the process's handle
};

// The read scripts of ours that may still run: every one started, not just the newest,
// since an older one may still hold or rewrite Info.txt when the Show action reads it.
// Those that have ended are dropped as they are seen, so the list stays as short as the
// scripts still running.
class ScriptProcesses {
public:
    // Keeps process while it runs; an empty or ended one is not kept.
    void Add(ScriptProcess process)
    {
        DropEnded();
        if (process.Running())
            m_processes.push_back(std::move(process));
    }
    // True while one of them has not ended.
    bool AnyRunning()
    {
        DropEnded();
        return !m_processes.empty();
    }

private:
    void DropEnded()
    {
        m_processes.erase(std::remove_if(m_processes.begin(), m_processes.end(),
                                         [](const ScriptProcess& p) { return !p.Running(); }),
                          m_processes.end());
    }

    std::vector<ScriptProcess> m_processes;  // each owns a process that ran when last seen
};
