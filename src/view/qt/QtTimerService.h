#pragma once
// Timers of the window models on the Qt event loop.
#include <memory>

#include "platform/Timers.h"

namespace qtview {

// Each count is a precise QTimer: a coarse one may drift by a twentieth of the interval,
// which for the five-minute poll is fifteen seconds.
class QtTimerService final : public platform::TimerService {
public:
    std::unique_ptr<platform::TimerHandle> CreateTimer(std::function<void()> onTick) override;
};

}  // namespace qtview
