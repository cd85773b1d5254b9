#pragma once
// A bound on work that cannot be interrupted from outside, such as zbar's scan of a
// picture: once the process has spent a given processor time since the limit was set,
// the process ends with status 1 and one line on standard error. Processor time, not
// the clock's: a loaded machine slows a scan down, but does not make it fail.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class ProcessorTimeLimit {
public:
    // From now on, seconds of processor time (the process's, all threads) at most; then
    // "tarvik-label: " + message + LF on standard error and exit status 1, without
    // returning to the work or running any cleanup.
    ProcessorTimeLimit(double seconds, std::string message);
    // The work is done: the limit no longer applies.
    ~ProcessorTimeLimit();
    ProcessorTimeLimit(const ProcessorTimeLimit&) = delete;
    ProcessorTimeLimit& operator=(const ProcessorTimeLimit&) = delete;

    // Seconds of processor time this process has used.
    static double ProcessSeconds();

private:
    void Watch(double until);
    std::string m_message;
    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    bool m_done = false;  // under m_mutex
    std::thread m_watcher;
};
