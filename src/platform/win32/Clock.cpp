/*
 * Reads the local wall clock and the Windows time zone settings through one shared object that
 * keeps no state. A moment is the sum of a date part and a time part.
 */
#include "platform/Clock.h"

#include <windows.h>

namespace platform {

namespace {

class WindowsClock final : public Clock {
public:
    base::TDateTime Now() const override {
        SYSTEMTIME t{};
        // One call fills date and time together, so a reading taken at midnight cannot mix two
        // days.
        GetLocalTime(&t);
        return base::EncodeDate(t.wYear, t.wMonth, t.wDay) +
               base::EncodeTime(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    }

    TimeZoneInfo TimeZone() const override {
        TIME_ZONE_INFORMATION zone{};
        const DWORD state = GetTimeZoneInformation(&zone);
        TimeZoneInfo info;
        info.Bias = static_cast<int>(zone.Bias);
        info.StandardBias = static_cast<int>(zone.StandardBias);
        info.DaylightBias = static_cast<int>(zone.DaylightBias);
        switch (state) {
            case TIME_ZONE_ID_STANDARD: info.State = TimeZoneState::Standard; break;
            case TIME_ZONE_ID_DAYLIGHT: info.State = TimeZoneState::Daylight; break;
            case TIME_ZONE_ID_UNKNOWN: info.State = TimeZoneState::Unknown; break;
            // On failure the biases already copied are dropped too, so an invalid zone carries
            // zeros.
            default: info = TimeZoneInfo{0, 0, 0, TimeZoneState::Invalid}; break;
        }
        return info;
    }
};

}  // namespace

const Clock& SystemClock() {
    static const WindowsClock clock;
    return clock;
}

}  // namespace platform
