#pragma once
// System calls that a signal may interrupt. A signal is not the peer's doing: the call goes again,
// and a call under a limit goes again with what is left of that limit, never with the whole.
#include <cerrno>
#include <chrono>

namespace platform::posix {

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
        return left > 0 ? static_cast<int>(left) : 0;
    }

private:
    bool endless_ = false;
    Clock::time_point end_;
};

// call() again while it fails with EINTR; its last result otherwise, errno as it left it.
template <typename Call>
auto RetryInterrupted(Call&& call) -> decltype(call()) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

// call(leftMs) again while it fails with EINTR, each time with what is left before the deadline.
template <typename Call>
auto RetryInterrupted(const Deadline& deadline, Call&& call) -> decltype(call(0)) {
    for (;;) {
        const auto result = call(deadline.LeftMs());
        if (result >= 0 || errno != EINTR) return result;
    }
}

}  // namespace platform::posix
