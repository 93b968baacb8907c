/*
 * Runs OnTimer from an event-loop timer that is restarted when the interval or the enabled flag
 * really changes. A timer may be enabled with interval 0 and stay still until it gets an interval.
 */
#include "app/Timer.h"

TTimer::TTimer(platform::TimerService& service, bool enabled, int intervalMs)
    : interval_(intervalMs), enabled_(enabled), handle_(service.CreateTimer([this] { Tick(); })) {
    Restart();
}

void TTimer::SetInterval(int intervalMs) {
    if (intervalMs == interval_) return;
    interval_ = intervalMs;
    Restart();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Restart();
}

void TTimer::Restart() {
    handle_->Stop();
    if (enabled_ && interval_ > 0) handle_->Start(interval_);
}

void TTimer::Tick() {
    // A tick that still arrives after disabling, or before a handler is set, is dropped.
    if (enabled_ && interval_ > 0 && OnTimer) OnTimer();
}
