// When the Show action runs, given the read script of its cycle: at once when the script
// has ended or was never watched, else not before it ends, and never later than the grace
// past the show timer's fixed delay.

#include "ReadScriptWait.h"

#include <gtest/gtest.h>

TEST(ReadScriptWait, WaitsForARunningScriptOnlyWithinTheGrace)
{
    struct Case {
        const char* what;
        bool running;
        std::uint64_t waitedMs;
        ShowStep expected;
    };
    const Case cases[] = {
        {"ended by the fixed delay: at once, as without a wait", false, 0, ShowStep::show},
        {"no process to watch (not started, or none given): at once", false, 0, ShowStep::show},
        {"still running when the delay falls due", true, 0, ShowStep::wait},
        {"still running, one poll later", true, kReadScriptPollMs, ShowStep::wait},
        {"ended after some polls", false, 2000, ShowStep::show},
        {"still running just inside the grace", true, kReadScriptGraceMs - 1, ShowStep::wait},
        {"still running when the grace is over: shown regardless", true, kReadScriptGraceMs,
         ShowStep::show},
        {"a timer that came very late", true, 3 * kReadScriptGraceMs, ShowStep::show},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextShowStep(c.running, c.waitedMs), c.expected) << c.what;
}

TEST(ReadScriptWait, PollsOftenAndGivesUpAfterTenSeconds)
{
    // The operator's Enter is answered within a poll of the script's end, and a hanging
    // script holds the station up for ten seconds at most.
    EXPECT_EQ(kReadScriptPollMs, 50u);
    EXPECT_EQ(kReadScriptGraceMs, 10000u);
}
