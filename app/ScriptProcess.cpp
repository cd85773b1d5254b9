#include "ScriptProcess.h"

#include <vector>

namespace {

// The system's cmd.exe by its full path: never one found on PATH or in the station folder.
std::wstring SystemCmdPath()
{
    std::vector<wchar_t> folder(MAX_PATH + 1);
    UINT length = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length >= folder.size()) {
        folder.resize(length + 1);
        length = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    }
    if (length == 0 || length >= folder.size())
        return std::wstring();
    return std::wstring(folder.data(), length) + L"\\cmd.exe";
}

// The line cmd runs: /d, so that no AutoRun command of the user's registry runs first;
// /c, so that cmd ends with the script. After /c, a line that holds more than two quotes
// loses its first and its last one and is then parsed as typed, so ""%X%"" runs "%X%":
// the path quoted, in which "&", "(", ")", "^" and spaces are plain characters. The path
// is not written into the line itself: cmd expands %NAME% in the line, and would read a
// "%" of a folder's name (50% or %OS%) as the start of a variable; it expands the line
// once and never what it put there, so the variable's value arrives as it is.
std::wstring ScriptCommandLine(const std::wstring& cmdPath)
{
    return L"\"" + cmdPath + L"\" /d /c \"\"%" + kScriptPathVariable + L"%\"\"";
}

std::wstring CurrentFolder()
{
    const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
    if (length == 0)
        return std::wstring();
    std::wstring folder(length, L'\0');
    const DWORD written = ::GetCurrentDirectoryW(length, folder.data());
    if (written == 0 || written >= length)
        return std::wstring();
    folder.resize(written);
    return folder;
}

}  // namespace

ScriptJob ScriptJob::Create()
{
    ScriptJob job(::CreateJobObjectW(nullptr, nullptr));
    if (!job)
        return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits))
        return ScriptJob();  // a job that would outlive Tarvik's end is no read of ours
    return job;
}

bool ScriptJob::Running() const
{
    if (!m_job)
        return false;
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    // A job that can no longer be asked counts as ended, as a process handle does.
    return ::QueryInformationJobObject(m_job.Get(), JobObjectBasicAccountingInformation,
                                       &accounting, sizeof accounting, nullptr) &&
           accounting.ActiveProcesses > 0;
}

void ScriptJob::End()
{
    if (!m_job)
        return;
    // Its failure leaves processes that Running sees; the wait below is bounded either way.
    ::TerminateJobObject(m_job.Get(), 1);
    const ULONGLONG deadline = ::GetTickCount64() + kEndWaitMs;
    while (Running() && ::GetTickCount64() < deadline)
        ::Sleep(5);
    m_job = CKernelHandle();
}

std::wstring StationScriptPath(const wchar_t* name)
{
    const std::wstring folder = CurrentFolder();
    if (folder.empty())
        return std::wstring();
    const std::wstring path =
        folder + (folder.back() == L'\\' ? L"" : L"\\") + name;  // a root ends in one already
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::wstring();
    return path;
}

ScriptProcess StartStationScript(const wchar_t* name, const ScriptJob* job)
{
    const std::wstring path = StationScriptPath(name);
    const std::wstring cmd = SystemCmdPath();
    const std::wstring folder = CurrentFolder();
    if (path.empty() || cmd.empty() || (job && !*job))
        return ScriptProcess();
    // Inherited by the script's cmd with the rest of Tarvik's environment; the next start
    // sets it anew, so Tarvik's own value is always the last script's.
    if (!::SetEnvironmentVariableW(kScriptPathVariable, path.c_str()))
        return ScriptProcess();
    std::wstring line = ScriptCommandLine(cmd);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // CREATE_NO_WINDOW: a console without a window, which no console host (Windows
    // Terminal included, which ignores SW_HIDE) can show; the script's programs share it.
    // Suspended until it is in its job, so that nothing it starts escapes the job.
    const DWORD flags = CREATE_NO_WINDOW | (job ? CREATE_SUSPENDED : 0);
    if (!::CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                          folder.c_str(), &startup, &started))
        return ScriptProcess();
    ScriptProcess process(started.hProcess);
    const CKernelHandle thread(started.hThread);
    if (job) {
        if (!::AssignProcessToJobObject(job->Get(), process.Get())) {
            // Outside the job it could outlive the read: it never runs.
            ::TerminateProcess(process.Get(), 1);
            return ScriptProcess();
        }
        // A thread that cannot be resumed leaves a process that the job's end takes.
        ::ResumeThread(thread.Get());
    }
    return process;
}
