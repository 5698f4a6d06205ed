// The SDL backend's frame pacer on a clock the test moves: absolute deadlines at the display's
// refresh, caught up after a frame a little late, started afresh after a long stall, never a burst.
#include "sdl/pacer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using plat::sdl::Pacer;
using namespace std::chrono_literals;
using Time = Pacer::Clock::time_point;

// The program's side of a frame: `work` after the last wait, then the wait the pacer asks for.
struct Loop {
    Pacer pacer;
    Time now = Time{} + 1000s;  // a clock that does not start at its own zero
    int bursts = 0;             // frames let through with no wait at all

    Time Frame(std::chrono::nanoseconds work)
    {
        now += work;
        const Time until = pacer.Deadline(now);
        EXPECT_GE(until, now) << "a deadline in the past";
        if (until == now) ++bursts;
        now = until;
        return until;
    }
};

TEST(Pacer, TenThousandFramesAt60HzKeepTheirDeadlinesWithoutDrift)
{
    Loop loop;
    loop.pacer.SetRefresh(60);
    const auto period = loop.pacer.Period();
    EXPECT_EQ(period, std::chrono::nanoseconds(1'000'000'000 / 60));
    const Time first = loop.Frame(0ns);
    for (int n = 1; n <= 10000; ++n) {
        // Frames of varying length, each well inside the period.
        const Time at = loop.Frame(std::chrono::microseconds(1000 + (n * 7919) % 12000));
        ASSERT_EQ(at - first, n * period) << "frame " << n;
    }
    EXPECT_EQ(loop.bursts, 1) << "only the first frame goes at once";
}

TEST(Pacer, AFrameALittleLateIsCaughtUpWithoutABurst)
{
    Loop loop;
    loop.pacer.SetRefresh(60);
    const auto period = loop.pacer.Period();
    const Time first = loop.Frame(0ns);
    for (int n = 1; n <= 10; ++n) loop.Frame(2ms);
    loop.bursts = 0;
    // Late by half a period: it goes at once, and the next is back on the old grid.
    const Time late = loop.Frame(period + period / 2);
    EXPECT_EQ(late - first, 10 * period + period + period / 2);
    const Time next = loop.Frame(1ms);
    EXPECT_EQ(next - first, 12 * period);
    EXPECT_EQ(loop.bursts, 1);
}

TEST(Pacer, AfterALongStallThePaceStartsAfreshInsteadOfRushing)
{
    Loop loop;
    loop.pacer.SetRefresh(60);
    const auto period = loop.pacer.Period();
    loop.Frame(0ns);
    for (int n = 0; n < 10; ++n) loop.Frame(2ms);
    loop.bursts = 0;
    const Time stalled = loop.Frame(500ms);  // thirty periods behind
    for (int n = 1; n <= 30; ++n) EXPECT_EQ(loop.Frame(1ms) - stalled, n * period) << "frame " << n << " after";
    EXPECT_EQ(loop.bursts, 1) << "one frame at once, then the display's pace again";
}

TEST(Pacer, UnchangedFramesStillWaitAndTheDisplaysOwnWaitSetsTheNextDeadline)
{
    Loop loop;
    loop.pacer.SetRefresh(50);
    const auto period = loop.pacer.Period();
    EXPECT_EQ(period, 20ms);
    // Frames that cost nothing (nothing changed) still go out one period apart.
    const Time first = loop.Frame(0ns);
    for (int n = 1; n <= 100; ++n) EXPECT_EQ(loop.Frame(0ns) - first, n * period);
    // The display waited for its refresh itself: the next unchanged frame waits a whole period from then.
    loop.now += 3ms;
    loop.pacer.Refreshed(loop.now);
    const Time refreshed = loop.now;
    EXPECT_EQ(loop.Frame(0ns), refreshed + period);
    // A refresh rate the display does not give is taken as 60 Hz.
    Pacer unknown;
    unknown.SetRefresh(0);
    EXPECT_EQ(unknown.Period(), std::chrono::nanoseconds(1'000'000'000 / 60));
}

}  // namespace
