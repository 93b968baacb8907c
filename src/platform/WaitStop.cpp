#include "platform/WaitStop.h"

#include <algorithm>
#include <utility>

#include "platform/Deadline.h"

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
    const Deadline deadline(limitMs);
    for (;;) {
        if (WaitStopRequested()) return stopped();
        int slice = WaitStopSliceMs;
        if (const int left = deadline.LeftMs(); left >= 0) {
            if (left == 0) return false;
            slice = std::min(slice, left);
        }
        Result<bool> ready = wait(slice);
        if (!ready.Ok() || ready.Value()) return ready;
    }
}

}  // namespace platform
