/*
 * Reads the system's wall clock and time zone as local time. Each call asks the system afresh, so
 * the one shared clock object holds no state.
 */
#include "platform/Clock.h"

#include <sys/time.h>
#include <time.h>

namespace platform {

namespace {

class PosixClock final : public Clock {
public:
    base::TDateTime Now() const override {
        timeval tv{};
        gettimeofday(&tv, nullptr);
        tm local{};
        localtime_r(&tv.tv_sec, &local);
        // tm counts years from 1900 and months from 0.
        const base::TDateTime date = base::EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        // Second 60 is folded into 59 to stay within an ordinary minute.
        const int second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
        return date + base::EncodeTime(local.tm_hour, local.tm_min, second, static_cast<int>(tv.tv_usec / 1000));
    }

    TimeZoneInfo TimeZone() const override {
        const time_t now = time(nullptr);
        tm local{};
        if (localtime_r(&now, &local) == nullptr) return TimeZoneInfo{0, 0, 0, TimeZoneState::Invalid};
        // The zone's offset now; Linux gives it whole, so the base bias carries it.
        TimeZoneInfo info;
        // The bias is what must be added to local time to reach UTC, the opposite sign of
        // tm_gmtoff: one hour east gives 3600 and so -60. Any daylight hour is already included,
        // hence the zero biases below.
        info.Bias = static_cast<int>(-local.tm_gmtoff / 60);
        info.StandardBias = 0;
        info.DaylightBias = 0;
        info.State = local.tm_isdst > 0 ? TimeZoneState::Daylight
                     : local.tm_isdst == 0 ? TimeZoneState::Standard
                                           : TimeZoneState::Unknown;
        return info;
    }
};

}  // namespace

const Clock& SystemClock() {
    static const PosixClock clock;
    return clock;
}

}  // namespace platform
