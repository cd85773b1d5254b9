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

    // The process's handle, owned here (null when empty): for handing it over to a caller
    // that waits for the script (HandOver.h).
    HANDLE Handle() const { return m_process.Get(); }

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
