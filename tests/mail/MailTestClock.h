#pragma once
// A clock and zone that a test sets by hand.
#include "base/DateTime.h"
#include "platform/Clock.h"

class MailTestClock final : public platform::Clock {
public:
    MailTestClock() = default;
    MailTestClock(base::TDateTime now, int offsetMinutesEast) : NowValue(now) { Zone.Bias = -offsetMinutesEast; }

    base::TDateTime Now() const override { return NowValue; }
    platform::TimeZoneInfo TimeZone() const override { return Zone; }

    base::TDateTime NowValue = 0;
    platform::TimeZoneInfo Zone;
};
