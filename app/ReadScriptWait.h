#pragma once
// Whether the Show action may run yet, given the read started for its cycle: pure
// arithmetic, no window, so that the Linux suite checks it.
//
// The show timer's fixed delay (1000 ms at start-up, 500 ms after Enter) stays the least
// wait: nothing happens earlier than it. When it falls due while the read still runs
// (the script, or anything it started: its job is not empty), the Show action would read
// an Info.txt that is not written yet; while another program holds Info.txt (a scanner),
// the payload builder could not open it. So the dialog looks again every
// kReadScriptPollMs until the read has ended and the file is free, but for no more than
// kReadScriptGraceMs past the fixed delay: a read that hangs, or a hold that lasts, must
// not keep the station from its symbol, or from the message that there is none.

#include <cstdint>

// Period of the look at the read script while the Show action waits for it, in ms.
inline constexpr unsigned kReadScriptPollMs = 50;
// The longest wait for the read script past the show timer's fixed delay, in ms.
inline constexpr std::uint64_t kReadScriptGraceMs = 10000;

enum class ShowStep {
    show,  // run the Show action now
    wait,  // look again in kReadScriptPollMs
};

// scriptRunning: the read started for this cycle still has a process in its job, or
// another program holds Info.txt (false when the script could not be started).
// waitedMs: milliseconds since the show timer fell due.
inline ShowStep NextShowStep(bool scriptRunning, std::uint64_t waitedMs)
{
    return scriptRunning && waitedMs < kReadScriptGraceMs ? ShowStep::wait : ShowStep::show;
}
