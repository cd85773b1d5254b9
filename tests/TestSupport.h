#pragma once
// Helpers shared by the tests: a fresh folder to work in, and whole-file reads and writes.

#include "MessageOwner.h"
#include "text/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Each test runs in a new, empty folder of its own, which is the current folder for
// the test's length (the label code names its files relative to it) and is removed
// afterwards.
class InTempFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::string m_previous;
};

void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);  // "" and a test failure if unreadable
bool FileExists(const std::string& path);
// Names in the folder, sorted, "." and ".." left out.
std::vector<std::string> ListFolder(const std::string& folder);

// Sends one of this process's standard streams (stdin, stdout, stderr) to a file, or
// takes it from one, for the length of a scope: mode "wb" or "rb".
class StreamToFile {
public:
    StreamToFile(std::FILE* stream, const char* path, const char* mode);
    ~StreamToFile();
    StreamToFile(const StreamToFile&) = delete;
    StreamToFile& operator=(const StreamToFile&) = delete;

private:
    std::FILE* m_stream;
    int m_saved;        // a copy of the stream's own descriptor, put back at the end
    std::FILE* m_file;  // the file the descriptor points to meanwhile
};

// Sets the ANSI code page for one scope and puts the previous one back.
class CodePageScope {
public:
    explicit CodePageScope(unsigned number) : m_previous(CCodePage::Ansi().Number())
    {
        CCodePage::SetAnsi(number);
    }
    ~CodePageScope() { CCodePage::SetAnsi(m_previous); }
    CodePageScope(const CodePageScope&) = delete;
    CodePageScope& operator=(const CodePageScope&) = delete;

private:
    unsigned m_previous;
};

// An owner that records the messages it is asked to show.
class RecordingOwner : public IMessageOwner {
public:
    struct Message {
        std::string text;
        bool captionGiven;
        unsigned type;
    };
    int MessageBox(const char* text, const char* caption, unsigned type) override
    {
        messages.push_back(Message{text ? text : "", caption != nullptr, type});
        return 1;
    }
    std::vector<Message> messages;
};

#ifdef _WIN32
// Runs program (a path) with arguments after its quoted name on the system's UTF-16
// command line, its standard output and error going to new files outFile and errFile
// in the current folder; waits for it (a minute at most). Returns its exit status, or
// -1 when it did not start.
int RunRedirected(const std::string& program, const std::wstring& arguments,
                  const std::string& outFile, const std::string& errFile);
// The same with standard output and error on this process's console: console is an
// inheritable handle to its output (a HANDLE).
int RunOnConsole(const std::string& program, const std::wstring& arguments, void* console);
#else
// Runs a shell command; returns its exit status (-1 if it did not run normally) and,
// when out is given, what it wrote on standard output.
int RunCommand(const std::string& command, std::string* out = nullptr);
// Runs a shell command with standard output and error to /dev/null, under GNU time
// (/usr/bin/time, scripts/setup installs it), and returns the largest resident set it
// and its children reached (kilobytes), -1 when it did not run; its exit status in
// status. For bounds on memory: a read that holds a whole file shows it here.
long PeakKilobytesOf(const std::string& command, int& status);
// Quotes a word for the shell.
std::string ShellQuote(const std::string& word);
// The path of one of our programs in the build tree.
std::string ProgramPath(const std::string& name);

// Runs body in a child process and returns the child's exit status: body's result, 90
// when it raised, -1 when the child did not exit normally. The child leaves by _exit,
// so nothing of the test program runs twice.
int InChild(const std::function<int()>& body);

// A second, unprivileged user of the system for one test suite, made with useradd under
// a name unique to the run and removed with userdel at the end: the other user who
// writes a station folder. Only root can make one (Made() false otherwise).
class SecondUser {
public:
    explicit SecondUser(const std::string& purpose);  // a few letters, part of the name
    ~SecondUser();
    SecondUser(const SecondUser&) = delete;
    SecondUser& operator=(const SecondUser&) = delete;
    bool Made() const { return m_made; }
    unsigned Uid() const { return m_uid; }
    unsigned Gid() const { return m_gid; }
    // In a child process: becomes this user, supplementary groups dropped.
    bool Become() const;

private:
    std::string m_name;
    bool m_made = false;
    unsigned m_uid = 0;
    unsigned m_gid = 0;
};

// Root is not held back by permission bits: a child of a suite run as root becomes
// "nobody", so that the bits mean what they mean on a station. False when it cannot.
bool GiveUpRoot();
#endif
