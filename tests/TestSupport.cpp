#include "TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

void InTempFolder::SetUp()
{
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path candidate = base / ("tarvik-test-" + std::to_string(random()));
        if (fs::create_directory(candidate)) {
            m_folder = candidate.string();
            break;
        }
    }
    m_previous = fs::current_path().string();
    fs::current_path(m_folder);
}

void InTempFolder::TearDown()
{
    fs::current_path(m_previous);
    std::error_code ignored;  // a folder left behind must not fail the test that made it
    fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_folder, ignored);
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

#ifdef _WIN32
#include <io.h>  // dup, dup2, close and fileno, under their POSIX names
#else
#include <unistd.h>
#endif

StreamToFile::StreamToFile(std::FILE* stream, const char* path, const char* mode)
    : m_stream(stream), m_saved(dup(fileno(stream))), m_file(std::fopen(path, mode))
{
    // What the stream held before goes out to where it was going; the test's own output
    // comes after.
    EXPECT_EQ(std::fflush(stream), 0);
    EXPECT_TRUE(m_file) << "cannot open " << path;
    if (m_file)
        dup2(fileno(m_file), fileno(stream));
}

StreamToFile::~StreamToFile()
{
    EXPECT_EQ(std::fflush(m_stream), 0) << "the redirected output is not all in its file";
    dup2(m_saved, fileno(m_stream));
    close(m_saved);
    std::clearerr(m_stream);  // a read to the file's end is not the end of the real stream
    if (m_file) {
        EXPECT_EQ(std::fclose(m_file), 0);
    }
}

#ifdef _WIN32
#include "windows/OwnedHandle.h"

namespace {

// Starts program with its standard output and error on the handles given, which the
// child inherits; creation flags as CreateProcessW takes them. Waits a minute at most.
int RunWithOutput(const std::string& program, const std::wstring& arguments, HANDLE out, HANDLE err,
                  DWORD flags)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring line = L"\"" + std::wstring(program.begin(), program.end()) + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                          &startup, &process))
        return -1;
    ::WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 99;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

}  // namespace

int RunRedirected(const std::string& program, const std::wstring& arguments,
                  const std::string& outFile, const std::string& errFile)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // Ours are closed when the child has ended, so nothing of this process holds the
    // files when the test reads them.
    const OwnedHandle out(::CreateFileA(outFile.c_str(), GENERIC_WRITE, share, &inherit,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    const OwnedHandle err(::CreateFileA(errFile.c_str(), GENERIC_WRITE, share, &inherit,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return RunWithOutput(program, arguments, out.Get(), err.Get(), CREATE_NO_WINDOW);
}

int RunOnConsole(const std::string& program, const std::wstring& arguments, void* console)
{
    // No CREATE_NO_WINDOW: the child shares this process's console, as a program started
    // from a command prompt does.
    return RunWithOutput(program, arguments, console, console, 0);
}
#else
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>

int InChild(const std::function<int()>& body)
{
    // So that the child does not write the parent's buffered output again; nothing is
    // lost if this fails.
    static_cast<void>(std::fflush(nullptr));
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 90;
        try {
            status = body();
        } catch (...) {
            // The parent only sees the status; 90 stands for whatever went wrong here.
        }
        ::_exit(status);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

SecondUser::SecondUser(const std::string& purpose)
    : m_name("tvk-" + purpose + "-" + std::to_string(::getpid()))
{
    if (::geteuid() != 0)
        return;
    // useradd waits for nobody: while another run edits /etc/passwd it fails, so a few
    // tries a second apart.
    const std::string add = "useradd --system --no-create-home --shell /usr/sbin/nologin " +
                            ShellQuote(m_name) + " >/dev/null 2>&1";
    for (int attempt = 0; attempt < 10 && RunCommand(add) != 0; ++attempt)
        ::sleep(1);
    const passwd* entry = ::getpwnam(m_name.c_str());
    if (!entry)
        return;
    m_uid = entry->pw_uid;
    m_gid = entry->pw_gid;
    m_made = true;
}

SecondUser::~SecondUser()
{
    if (!m_made)
        return;
    const std::string remove = "userdel " + ShellQuote(m_name) + " >/dev/null 2>&1";
    for (int attempt = 0; attempt < 10 && RunCommand(remove) != 0; ++attempt)
        ::sleep(1);
}

bool SecondUser::Become() const
{
    return m_made && ::setgroups(0, nullptr) == 0 && ::setgid(m_gid) == 0 && ::setuid(m_uid) == 0;
}

bool GiveUpRoot()
{
    const uid_t nobody = 65534;
    return ::geteuid() != 0 ||
           (::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0);
}

long PeakKilobytesOf(const std::string& command, int& status)
{
    // GNU time's child is forked from time itself: a child forked from this test
    // process would count the test's own memory, which the child had until its exec.
    const std::string file =
        fs::temp_directory_path() / ("tarvik-peak-" + std::to_string(::getpid()));
    status = RunCommand("/usr/bin/time -f %M -o " + ShellQuote(file) + " sh -c " +
                        ShellQuote(command) + " >/dev/null 2>&1");
    // The figure is the last line: time writes "Command exited with non-zero status N"
    // before it.
    std::ifstream in(file);
    long kilobytes = -1;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            kilobytes = std::stol(line);
    std::error_code ignored;  // a file left in the temporary folder harms nothing
    fs::remove(file, ignored);
    return kilobytes;
}

int RunCommand(const std::string& command, std::string* out)
{
    FILE* pipe = ::popen(command.c_str(), "r");  // NOLINT(cert-env33-c): runs the tools under test
    if (!pipe)
        return -1;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        if (out)
            out->append(chunk, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuote(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ProgramPath(const std::string& name)
{
    return std::string(TARVIK_BIN_DIR) + "/" + name;
}
#endif
