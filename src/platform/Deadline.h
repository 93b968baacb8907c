#pragma once
// The moment a wait must be over by, and what is left of it in the milliseconds the system's
// waits take.
#include <algorithm>
#include <chrono>
#include <climits>

namespace platform {

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    // A negative limit: no deadline.
    explicit Deadline(int limitMs)
        : endless_(limitMs < 0), end_(Clock::now() + std::chrono::milliseconds(limitMs < 0 ? 0 : limitMs)) {}
    explicit Deadline(Clock::time_point end) : end_(end) {}

    // What is left in whole milliseconds, rounded up so that a wait never ends before the
    // deadline; 0 once it has passed, -1 without a deadline (as poll takes it).
    int LeftMs() const {
        if (endless_) return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()).count();
        return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
    }
    bool Passed() const { return LeftMs() == 0; }

private:
    bool endless_ = false;
    Clock::time_point end_;
};

}  // namespace platform
