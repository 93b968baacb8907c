#include <windows.h>

#include <gtest/gtest.h>

#include "Win32TestSupport.h"
#include "view/win32/Win32TimerService.h"

namespace {

using win32test::Pump;
using win32test::PumpUntil;

TEST(Win32TimerService, TicksUntilStoppedAndRestartsItsCount) {
    win32view::Win32TimerService service;
    int ticks = 0;
    auto timer = service.CreateTimer([&] { ++ticks; });
    EXPECT_FALSE(PumpUntil([&] { return ticks > 0; }, 150));  // created stopped

    timer->Start(50);
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }, 3000));
    timer->Stop();
    const int stopped = ticks;
    EXPECT_FALSE(PumpUntil([&] { return ticks != stopped; }, 200));

    // A start counts afresh: a long interval given after a short one does not tick soon.
    timer->Start(60000);
    EXPECT_FALSE(PumpUntil([&] { return ticks != stopped; }, 200));
}

// A tick that falls due while its own handler waits in a modal loop comes once, after the
// handler has returned; it does not run inside it.
TEST(Win32TimerService, ATickDueDuringItsHandlerComesOnceAfterIt) {
    win32view::Win32TimerService service;
    int depth = 0, deepest = 0, ticks = 0;
    std::unique_ptr<platform::TimerHandle> timer;
    timer = service.CreateTimer([&] {
        ++ticks;
        ++depth;
        deepest = std::max(deepest, depth);
        if (ticks == 1) Pump(300);  // as a message box would: messages go on meanwhile
        --depth;
        if (ticks == 2) timer->Stop();
    });
    timer->Start(40);
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 2; }, 3000));
    EXPECT_FALSE(PumpUntil([&] { return ticks > 2; }, 200));
    EXPECT_EQ(deepest, 1);
}

TEST(Win32TimerService, NoTickAfterStopEvenWhenOneWasDue) {
    win32view::Win32TimerService service;
    int ticks = 0;
    auto timer = service.CreateTimer([&] { ++ticks; });
    timer->Start(10);
    Sleep(100);  // the expiry is due, not yet delivered
    timer->Stop();
    EXPECT_FALSE(PumpUntil([&] { return ticks > 0; }, 150));
}

}  // namespace
