#pragma once
// The local clock and the time-zone information; tests give their own.
#include "base/DateTime.h"

namespace platform {

enum class TimeZoneState { Unknown, Standard, Daylight, Invalid };

// Biases in minutes, UTC minus local time, as the system keeps them.
struct TimeZoneInfo {
    int Bias = 0;
    int StandardBias = 0;
    int DaylightBias = 0;
    TimeZoneState State = TimeZoneState::Unknown;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual base::TDateTime Now() const = 0;  // local date and time
    // Raises nothing; a failed query reports State Invalid.
    virtual TimeZoneInfo TimeZone() const = 0;
};

// The machine's clock and zone.
const Clock& SystemClock();

}  // namespace platform
