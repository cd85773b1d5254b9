#pragma once
// The station scripts' processes as Tarvik starts them, and the job that holds one read.
//
// A script runs as the system's cmd.exe with /d /c and the script's full path in the
// station folder, hidden by CREATE_NO_WINDOW, in the station folder, with Tarvik's
// environment and no arguments (StartStationScript). Only a file in the station folder
// is started: never a script of the same name that the shell or cmd would find on PATH.
//
// A read (one start of ReadSN.cmd) is everything the script starts, detached or not:
// each runs in a job of its own (ScriptJob), which the Show action waits for until it is
// empty, and which the next read, or the dialog's end, ends with all it holds. The
// flashing script is never put in such a job: Tarvik never ends it. (A job that Tarvik
// itself was started in, a task scheduler's say, holds the scripts as it holds Tarvik;
// what that job's owner does with them is beyond Tarvik.)

#include "KernelHandle.h"
#include "Win32.h"

#include <string>

class ScriptProcess {
public:
    ScriptProcess() = default;
    explicit ScriptProcess(HANDLE process) : m_process(process) {}

    // True while the process exists and has not ended. A handle the system can no longer
    // wait on counts as ended; so does an empty owner (the script did not start).
    bool Running() const
    {
        return m_process && ::WaitForSingleObject(m_process.Get(), 0) == WAIT_TIMEOUT;
    }
    // The process's handle, owned here (null when empty): for waiting on it, or handing
    // it over to a caller that waits for the script (HandOver.h).
    HANDLE Get() const { return m_process.Get(); }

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

// One read: a job object that ends every process in it when its last handle closes
// (JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE), so that a Tarvik that dies takes its read with it.
// The owner ends the read when it goes or is replaced, and waits for its processes to be
// gone, so that nothing of that read writes Info.txt afterwards. Empty: no read (never
// started, or ended); an empty read counts as one that has ended.
//
// Where the system cannot put the script into a job of ours (Windows 7 nests no jobs: a
// Tarvik started inside a job that allows no breakaway), the read is the script's
// process alone, as it was before reads had jobs: waited for and ended, but not what it
// left running.
class ScriptJob {
public:
    ScriptJob() = default;
    ~ScriptJob() { End(); }
    ScriptJob(ScriptJob&& other) noexcept = default;
    // Ends the read this owner held before it takes other's.
    ScriptJob& operator=(ScriptJob&& other) noexcept
    {
        if (this != &other) {
            End();
            m_job = std::move(other.m_job);
            m_process = std::move(other.m_process);
        }
        return *this;
    }
    ScriptJob(const ScriptJob&) = delete;
    ScriptJob& operator=(const ScriptJob&) = delete;

    // Starts the station folder's script name (as StartStationScript does) as a read:
    // suspended, put into a new job, then resumed, so that everything it starts belongs
    // to the job too. Empty when the script is not a file in the station folder or could
    // not be started.
    static ScriptJob Start(const wchar_t* name);

    // True while a process of the read has not ended (the script, or anything it started).
    bool Running() const;
    // Ends every process of the read and waits until they are gone, for up to
    // kEndWaitMs (a process that cannot end at once is one stuck in the kernel; the
    // handles are closed regardless, and the system ends it when it can). Empty afterwards.
    void End();

    // The script's own process (empty when none was started), for the journal's lines.
    const ScriptProcess& Script() const { return m_process; }

    // The longest wait for an ended read's processes to be gone, in ms.
    static constexpr DWORD kEndWaitMs = 5000;

private:
    CKernelHandle m_job;      // empty, or a job object with KILL_ON_JOB_CLOSE
    ScriptProcess m_process;  // the script's own process; the whole read where no job
};

// The full path of name in the current folder (the station folder), or an empty string
// when it is not a file there (missing, a folder, or a path that cannot be resolved).
std::wstring StationScriptPath(const wchar_t* name);

// Starts the station folder's script name as said above, without waiting and in no job
// of Tarvik's. Returns its process, or an empty owner when the script is not a file in
// the station folder or could not be started (the Show action that follows reports the
// missing Info.txt).
ScriptProcess StartStationScript(const wchar_t* name);

// As StartStationScript, with the script's standard output and error going to logName in
// the station folder, made anew for this start (a link in its place is removed, not
// followed), and standard input from NUL. A file, not a pipe: the script outlives a
// Tarvik that closes, and a tool writing into a closed pipe may stop half way. Where the
// log cannot be made the script still starts, without one.
ScriptProcess StartLoggedScript(const wchar_t* name, const wchar_t* logName);

// The last most bytes of logName (in the current folder), from the start of a line when
// the file is longer; empty when it cannot be read.
std::string FlashLogTail(const wchar_t* logName, std::size_t most);

// The environment variable that holds the started script's full path, which its
// command line names instead of the path itself (ScriptProcess.cpp says why); the script
// and what it starts see it too.
inline constexpr wchar_t kScriptPathVariable[] = L"TARVIK_SCRIPT";
