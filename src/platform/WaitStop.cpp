#include "platform/WaitStop.h"

#include <chrono>
#include <utility>

namespace platform {
namespace {

thread_local std::stop_token current;

}  // namespace

WaitStopScope::WaitStopScope(std::stop_token stop) : previous_(std::exchange(current, std::move(stop))) {}

WaitStopScope::~WaitStopScope() { current = std::move(previous_); }

bool WaitStopPossible() { return current.stop_possible(); }

bool WaitStopRequested() { return current.stop_requested(); }

int WaitInSlices(int limitMs, const std::function<int(int ms)>& wait, const std::function<int()>& stopped) {
    if (!WaitStopPossible()) return wait(limitMs);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs < 0 ? 0 : limitMs);
    for (;;) {
        if (WaitStopRequested()) return stopped();
        int slice = WaitStopSliceMs;
        if (limitMs >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return 0;
            if (left < slice) slice = static_cast<int>(left);
        }
        if (const int rc = wait(slice); rc != 0) return rc;
    }
}

}  // namespace platform
