#pragma once
// A window timer: an interval in milliseconds and an enabled flag over a count of the event loop.
#include <functional>
#include <memory>

#include "platform/Timers.h"

class TTimer {
public:
    TTimer(platform::TimerService& service, bool enabled, int intervalMs);
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    int Interval() const noexcept { return interval_; }
    // A different interval restarts the count of an enabled timer; the same one changes nothing.
    void SetInterval(int intervalMs);
    bool Enabled() const noexcept { return enabled_; }
    // Enabling restarts the count; a timer ticks only while enabled with a non-zero interval.
    void SetEnabled(bool enabled);

    std::function<void()> OnTimer;

private:
    void Restart();
    void Tick();

    int interval_;
    bool enabled_;
    std::unique_ptr<platform::TimerHandle> handle_;
};
