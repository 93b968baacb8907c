#include "platform/WaitStop.h"

#include <chrono>
#include <utility>

namespace platform {
namespace {

// A plain pointer to the scope's own token: with mingw's emulated thread-locals a thread-local
// that needs a destructor is destroyed after its storage is freed at thread exit, which corrupts
// the heap.
thread_local const std::stop_token* current = nullptr;

}  // namespace

WaitStopScope::WaitStopScope(std::stop_token stop) : stop_(std::move(stop)), previous_(std::exchange(current, &stop_)) {}

WaitStopScope::~WaitStopScope() { current = previous_; }

bool WaitStopPossible() { return current != nullptr && current->stop_possible(); }

bool WaitStopRequested() { return current != nullptr && current->stop_requested(); }

Result<bool> WaitInSlices(int limitMs, const std::function<Result<bool>(int ms)>& wait,
                          const std::function<Result<bool>()>& stopped) {
    if (!WaitStopPossible()) return wait(limitMs);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs < 0 ? 0 : limitMs);
    for (;;) {
        if (WaitStopRequested()) return stopped();
        int slice = WaitStopSliceMs;
        if (limitMs >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            if (left < slice) slice = static_cast<int>(left);
        }
        Result<bool> ready = wait(slice);
        if (!ready.Ok() || ready.Value()) return ready;
    }
}

}  // namespace platform
