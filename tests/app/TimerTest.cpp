/*
 * Runs TTimer on virtual time, so each tick falls on an exact millisecond and the tests need no
 * real waiting. The tests record elapsed time in the tick handlers, then move the clock and
 * compare the list.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/Timer.h"
#include "support/VirtualTime.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The timer is built on the clock, so time must be declared before it. The handler keeps a pointer
// to this bench, which therefore must not be copied or moved.
struct TimerBench {
    support::VirtualTime time{base::EncodeDate(2010, 6, 21)};
    TTimer timer;
    std::vector<std::int64_t> ticks;

    TimerBench(bool enabled, int interval) : timer(time, enabled, interval) {
        timer.OnTimer = [this] { ticks.push_back(time.ElapsedMs()); };
    }
};

TEST(Timer, TicksOnlyWhileEnabledWithAnInterval) {
    TimerBench zero(true, 0);
    zero.time.Advance(10000);
    EXPECT_THAT(zero.ticks, IsEmpty());

    TimerBench disabled(false, 100);
    disabled.time.Advance(1000);
    disabled.timer.SetInterval(50);  // only stored
    disabled.time.Advance(1000);
    EXPECT_THAT(disabled.ticks, IsEmpty());

    TimerBench running(true, 100);
    running.time.Advance(350);
    // Disabling at 350 drops the 50 ms already counted towards a tick at 400.
    running.timer.SetEnabled(false);
    running.time.Advance(1000);
    EXPECT_THAT(running.ticks, ElementsAre(100, 200, 300));
}

// The changed interval set at 100 makes the next tick due at 400. The clock then reaches 450, the
// timer is off until 500, and 500 + 300 gives 800.
TEST(Timer, NewIntervalOrEnablingRestartsTheCountButTheSameIntervalDoesNot) {
    TimerBench bench(true, 100);
    bench.time.Advance(60);
    bench.timer.SetInterval(100);  // unchanged: the tick stays at 100
    bench.time.Advance(40);
    bench.timer.SetInterval(300);  // restart at 100
    bench.time.Advance(350);
    bench.timer.SetEnabled(false);
    bench.time.Advance(50);
    bench.timer.SetEnabled(true);  // restart at 500
    bench.time.Advance(300);
    EXPECT_THAT(bench.ticks, ElementsAre(100, 400, 800));
}

// Both timers are due at 1000 and the slow one runs first. The fast ticks missed up to 1550 shrink
// to a single one at 1550, and the next still comes at 1600, not 1650.
TEST(Timer, TickDueDuringABlockingHandlerComesAfterItOnlyOnce) {
    support::VirtualTime time{base::EncodeDate(2010, 6, 21)};
    TTimer slow(time, true, 1000);
    TTimer fast(time, true, 100);
    std::vector<std::string> events;
    slow.OnTimer = [&] {
        events.push_back("slow " + std::to_string(time.ElapsedMs()));
        time.Block(550);  // the handler blocks the loop; five fast ticks fall due meanwhile
        events.push_back("slow end " + std::to_string(time.ElapsedMs()));
    };
    fast.OnTimer = [&] {
        if (time.ElapsedMs() >= 900) events.push_back("fast " + std::to_string(time.ElapsedMs()));
    };
    time.Advance(1700);
    EXPECT_THAT(events, ElementsAre("fast 900", "slow 1000", "slow end 1550", "fast 1550", "fast 1600", "fast 1700"));
}

}  // namespace
