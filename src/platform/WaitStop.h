#pragma once
// A stop that another thread may ask for while this thread waits on a socket: while a scope is
// alive, the socket waits (the TLS handshake's too) go in short slices and fail with Interrupted
// once the stop is asked for. Nothing but the waiting thread ever touches its socket.
#include <functional>
#include <stop_token>

#include "platform/SysError.h"

namespace platform {

class WaitStopScope {
public:
    explicit WaitStopScope(std::stop_token stop);
    ~WaitStopScope();
    WaitStopScope(const WaitStopScope&) = delete;
    WaitStopScope& operator=(const WaitStopScope&) = delete;

private:
    std::stop_token stop_;
    const std::stop_token* previous_;
};

bool WaitStopPossible();
bool WaitStopRequested();

// The longest slice of a wait, so a stop is seen within it.
constexpr int WaitStopSliceMs = 100;

// wait(ms) in slices until it is ready or fails (returned) or limitMs (negative: no limit) has
// passed (false); stopped() when the stop comes first, which may raise the caller's own error
// instead. Without a scope, wait(limitMs) once.
Result<bool> WaitInSlices(int limitMs, const std::function<Result<bool>(int ms)>& wait,
                          const std::function<Result<bool>()>& stopped);

}  // namespace platform
