#pragma once
// A clock and timer service on virtual time: the test moves time forward and every count that
// falls due ticks at its own moment, so a schedule of hours runs in microseconds.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "base/DateTime.h"
#include "platform/Clock.h"
#include "platform/Timers.h"

namespace support {

class VirtualTime final : public platform::TimerService, public platform::Clock {
public:
    explicit VirtualTime(base::TDateTime start);
    ~VirtualTime() override;

    std::unique_ptr<platform::TimerHandle> CreateTimer(std::function<void()> onTick) override;
    base::TDateTime Now() const override;
    platform::TimeZoneInfo TimeZone() const override { return {}; }

    // Moves time forward by ms, delivering each due tick in order at its moment; a handler may
    // advance time itself (a modal box dispatches while it is open).
    void Advance(std::int64_t ms);
    // Time that passes while a handler blocks the loop: ticks falling due wait until the next
    // Advance, at most one per count.
    void Block(std::int64_t ms);
    std::int64_t ElapsedMs() const noexcept { return now_; }
    // Counts that would tick at some point (started and not stopped).
    int RunningCounts() const;

private:
    struct Count {
        std::function<void()> onTick;
        bool running = false;
        bool pending = false;
        int interval = 0;
        std::int64_t due = 0;
    };
    class Handle;

    // The running count due first at or before limit (creation order breaks ties), or 0.
    int NextDue(std::int64_t limit) const;
    void Fire(int id);

    base::TDateTime start_;
    std::int64_t now_ = 0;
    int nextId_ = 1;
    std::map<int, Count> counts_;
    std::shared_ptr<bool> alive_;
};

}  // namespace support
