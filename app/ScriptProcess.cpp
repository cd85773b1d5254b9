#include "ScriptProcess.h"

#include "StationClaim.h"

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

}  // namespace

bool ScriptJob::Running() const
{
    if (!m_job)
        return m_process.Running();
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    // A job that can no longer be asked counts as ended, as a process handle does.
    return ::QueryInformationJobObject(m_job.Get(), JobObjectBasicAccountingInformation,
                                       &accounting, sizeof accounting, nullptr) &&
           accounting.ActiveProcesses > 0;
}

void ScriptJob::End()
{
    // A failure to end leaves processes that Running sees; the wait below is bounded
    // either way.
    if (m_job)
        ::TerminateJobObject(m_job.Get(), 1);
    else if (m_process.Running())
        ::TerminateProcess(m_process.Get(), 1);
    const ULONGLONG deadline = ::GetTickCount64() + kEndWaitMs;
    while (Running() && ::GetTickCount64() < deadline)
        ::Sleep(5);
    m_job = CKernelHandle();
    m_process = ScriptProcess();
}

std::wstring StationScriptPath(const wchar_t* name)
{
    const std::wstring folder = CurrentFolder();
    if (folder.empty())
        return std::wstring();
    std::wstring path =
        folder + (folder.back() == L'\\' ? L"" : L"\\") + name;  // a root ends in one already
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::wstring();
    return path;
}

namespace {

// A new job that kills its processes when its last handle closes; empty when the system
// refuses one.
CKernelHandle KillingJob()
{
    CKernelHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job)
        return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits))
        return CKernelHandle();  // a job that would outlive Tarvik's end is no read of ours
    return job;
}

// A started script: its process, and its first thread where it was started suspended.
struct Started {
    ScriptProcess process;
    CKernelHandle thread;
};

// The station folder's script name, started by the system's cmd.exe with flags added
// to CREATE_NO_WINDOW; empty when it is not a file there or could not be started.
// output: an inheritable handle for its standard output and error, or null for none.
Started StartCmd(const wchar_t* name, DWORD flags, HANDLE output = nullptr)
{
    const std::wstring path = StationScriptPath(name);
    const std::wstring cmd = SystemCmdPath();
    const std::wstring folder = CurrentFolder();
    if (path.empty() || cmd.empty())
        return Started();
    // Inherited by the script's cmd with the rest of Tarvik's environment; the next start
    // sets it anew, so Tarvik's own value is always the last script's.
    if (!::SetEnvironmentVariableW(kScriptPathVariable, path.c_str()))
        return Started();
    std::wstring line = ScriptCommandLine(cmd);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    CKernelHandle input;
    if (output) {
        // Standard input from NUL: a tool that reads it ends at once instead of waiting.
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        input =
            CKernelHandle(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inherited, OPEN_EXISTING, 0, nullptr));
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.Get();
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    PROCESS_INFORMATION started{};
    // CREATE_NO_WINDOW: a console without a window, which no console host (Windows
    // Terminal included, which ignores SW_HIDE) can show; the script's programs share it.
    // Handles are inherited only with an output: these two are the only inheritable ones
    // Tarvik makes, and they close as soon as the script has them.
    if (!::CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, output ? TRUE : FALSE,
                          CREATE_NO_WINDOW | flags, nullptr, folder.c_str(), &startup, &started))
        return Started();
    return Started{ScriptProcess(started.hProcess), CKernelHandle(started.hThread)};
}

}  // namespace

ScriptProcess StartStationScript(const wchar_t* name)
{
    return std::move(StartCmd(name, 0).process);
}

ScriptProcess StartLoggedScript(const wchar_t* name, const wchar_t* logName)
{
    const std::wstring folder = CurrentFolder();
    if (folder.empty())
        return ScriptProcess();
    const std::wstring log = folder + (folder.back() == L'\\' ? L"" : L"\\") + logName;
    // Made anew, never opened through what stands in its place: a link planted under the
    // name is removed, not followed, and CREATE_NEW refuses whatever appears meanwhile.
    ::DeleteFileW(log.c_str());
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const CKernelHandle output(::CreateFileW(
        log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        &inherited, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // Without its log the flash still runs: its words are lost, not the device.
    return std::move(StartCmd(name, 0, output.Get()).process);
}

std::string FlashLogTail(const wchar_t* logName, std::size_t most)
{
    const CKernelHandle file(
        ::CreateFileW(logName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.Get(), &size))
        return std::string();
    const bool cut = static_cast<unsigned long long>(size.QuadPart) > most;
    LARGE_INTEGER from{};
    from.QuadPart = cut ? size.QuadPart - static_cast<LONGLONG>(most) : 0;
    std::string tail(cut ? most : static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!::SetFilePointerEx(file.Get(), from, nullptr, FILE_BEGIN) ||
        !::ReadFile(file.Get(), tail.data(), static_cast<DWORD>(tail.size()), &read, nullptr))
        return std::string();
    tail.resize(read);
    // Cut inside a line, the tail starts at the next one: a double-byte character is
    // never split at its front.
    if (cut) {
        const std::size_t lineEnd = tail.find('\n');
        tail.erase(0, lineEnd == std::string::npos ? tail.size() : lineEnd + 1);
    }
    return tail;
}

ScriptJob ScriptJob::Start(const wchar_t* name)
{
    ScriptJob read;
    if (StationScriptPath(name).empty())
        return read;
    read.m_job = KillingJob();
    // Suspended until it is in its job, so that nothing it starts escapes the job. Where
    // Tarvik itself runs in a job that nests none (Windows 7), a breakaway from it is
    // tried next, which that job may allow.
    for (const DWORD breakaway : {DWORD{0}, DWORD{CREATE_BREAKAWAY_FROM_JOB}}) {
        if (!read.m_job)
            break;
        Started started = StartCmd(name, CREATE_SUSPENDED | breakaway);
        if (!started.process.Get())
            continue;  // a breakaway the job refuses fails here
        if (::AssignProcessToJobObject(read.m_job.Get(), started.process.Get())) {
            // A thread that cannot be resumed leaves a process that the job's end takes.
            ::ResumeThread(started.thread.Get());
            read.m_process = std::move(started.process);
            return read;
        }
        // Outside the job it would not be this read's: it never runs.
        ::TerminateProcess(started.process.Get(), 1);
    }
    // No job to be had: the read is the script's process alone (see ScriptProcess.h).
    read.m_job = CKernelHandle();
    read.m_process = StartStationScript(name);
    return read;
}
