#pragma once
// Repeating counts on the user-interface event loop; the desktop view gives the real ones,
// tests a virtual clock.
#include <functional>
#include <memory>

namespace platform {

// One repeating count. Ticks arrive on the event loop one at a time: a tick that falls due while
// a handler runs is delivered after it returns (modal boxes dispatch meanwhile), and a count has
// at most one tick pending.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    // Starts the count afresh; intervalMs > 0.
    virtual void Start(int intervalMs) = 0;
    // No tick comes after Stop, a pending one included.
    virtual void Stop() = 0;
};

class TimerService {
public:
    virtual ~TimerService() = default;
    // The count is stopped until Start; onTick runs once per expiry.
    virtual std::unique_ptr<TimerHandle> CreateTimer(std::function<void()> onTick) = 0;
};

}  // namespace platform
