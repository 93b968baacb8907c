/*
 * Runs timers on a millisecond counter that moves only when the test moves it. Advance keeps
 * asking NextDue for the earliest tick, and Fire sets the clock to that moment and calls the
 * handler. Block moves the clock without calling handlers and leaves late ticks pending for the
 * next Advance. Handles find their entry in counts_ by id and share a flag that tells whether the
 * clock still exists.
 */
#include "support/VirtualTime.h"

#include <limits>

namespace support {

class VirtualTime::Handle final : public platform::TimerHandle {
public:
    Handle(VirtualTime& time, int id) : time_(time), id_(id), alive_(time.alive_) {}
    ~Handle() override {
        // A handle may outlive the clock; time_ then dangles and must not be touched.
        if (*alive_) time_.counts_.erase(id_);
    }
    void Start(int intervalMs) override {
        Count& count = time_.counts_.at(id_);
        count.running = true;
        // A restart drops a waiting tick and counts a full interval from now.
        count.pending = false;
        count.interval = intervalMs;
        count.due = time_.now_ + intervalMs;
    }
    void Stop() override {
        Count& count = time_.counts_.at(id_);
        count.running = false;
        count.pending = false;
    }

private:
    VirtualTime& time_;
    int id_;
    std::shared_ptr<bool> alive_;
};

VirtualTime::VirtualTime(base::TDateTime start) : start_(start), alive_(std::make_shared<bool>(true)) {}

VirtualTime::~VirtualTime() { *alive_ = false; }

std::unique_ptr<platform::TimerHandle> VirtualTime::CreateTimer(std::function<void()> onTick) {
    // Ids start at 1 because NextDue returns 0 for none.
    const int id = nextId_++;
    counts_[id].onTick = std::move(onTick);
    return std::make_unique<Handle>(*this, id);
}

base::TDateTime VirtualTime::Now() const { return start_ + static_cast<double>(now_) / base::MSecsPerDay; }

int VirtualTime::RunningCounts() const {
    int running = 0;
    for (const auto& [id, count] : counts_) running += count.running ? 1 : 0;
    return running;
}

int VirtualTime::NextDue(std::int64_t limit) const {
    int best = 0;
    std::int64_t bestDue = std::numeric_limits<std::int64_t>::max();
    for (const auto& [id, count] : counts_) {
        if (!count.running) continue;
        // A pending tick is due at once, so even Advance(0) delivers it.
        const std::int64_t due = count.pending ? now_ : count.due;
        if (due <= limit && due < bestDue) {
            best = id;
            bestDue = due;
        }
    }
    return best;
}

void VirtualTime::Fire(int id) {
    Count& count = counts_.at(id);
    if (count.pending) {
        count.pending = false;
    } else {
        now_ = count.due;
        // Counted from the due time and before the handler runs, so a nested Advance or Start
        // finds the entry up to date.
        count.due += count.interval;
    }
    // Copied: the handler may stop or free its own count.
    const std::function<void()> onTick = count.onTick;
    onTick();
}

void VirtualTime::Advance(std::int64_t ms) {
    const std::int64_t target = now_ + ms;
    while (const int id = NextDue(target)) Fire(id);
    if (now_ < target) now_ = target;  // a nested Advance may have gone further
}

void VirtualTime::Block(std::int64_t ms) {
    now_ += ms;
    for (auto& [id, count] : counts_) {
        if (!count.running || count.due > now_) continue;
        // With an interval of 100 due at 100, Block(350) from 0 leaves one pending tick and the
        // next due at 400.
        count.pending = true;
        while (count.due <= now_) count.due += count.interval;
    }
}

}  // namespace support
