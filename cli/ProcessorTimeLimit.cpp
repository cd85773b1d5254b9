#include "ProcessorTimeLimit.h"

#include "Terminal.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <ctime>
#endif

ProcessorTimeLimit::ProcessorTimeLimit(double seconds, std::string message)
    : m_message(std::move(message))
{
    const double until = ProcessSeconds() + seconds;
    m_watcher = std::thread([this, until] { Watch(until); });
}

ProcessorTimeLimit::~ProcessorTimeLimit()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_doneChanged.notify_one();
    m_watcher.join();
}

void ProcessorTimeLimit::Watch(double until)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A look every twentieth of a second: the processor time a scan may take is seconds.
    while (
        !m_doneChanged.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; })) {
        if (ProcessSeconds() < until)
            continue;
        // The lock stays held: the work cannot finish and print behind the message.
        Report(m_message);
#ifdef _WIN32
        // Not ExitProcess: that would let the C runtime's handlers run while the other
        // thread, stopped anywhere, may hold the heap's lock.
        ::TerminateProcess(::GetCurrentProcess(), 1);
        std::abort();  // not reached: a process can always end itself
#else
        std::_Exit(1);
#endif
    }
}

double ProcessorTimeLimit::ProcessSeconds()
{
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>(static_cast<unsigned long long>(t.dwHighDateTime) << 32 |
                                   t.dwLowDateTime) /
               1e7;  // in units of 100 ns
    };
    return seconds(kernel) + seconds(user);
#else
    timespec now{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0)
        return 0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
#endif
}
