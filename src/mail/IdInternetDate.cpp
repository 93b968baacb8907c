/*
 * Turns a date value into mail header text by splitting it into parts and appending the zone
 * offset of the given clock. The offset is first worked out in minutes, then formatted by a
 * separate function.
 */
#include "mail/IdInternetDate.h"

#include <cstdio>
#include <cstdlib>

#include "mail/IdMessageException.h"

namespace {

const char* const kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

int LocalOffsetFromUtc(const platform::TimeZoneInfo& zone) {
    int bias = zone.Bias;
    switch (zone.State) {
        case platform::TimeZoneState::Standard: bias += zone.StandardBias; break;
        case platform::TimeZoneState::Daylight: bias += zone.DaylightBias; break;
        case platform::TimeZoneState::Unknown: break;
        default:
            throw EIdFailedToRetreiveTimeZoneInfo("Failed attempting to retrieve time zone information.");
    }
    // The bias leads from local time to UTC, so its sign is turned: -180 with a daylight bias of
    // -60 gives 240, shown as "+0400".
    return -bias;
}

int LocalOffsetFromUtc(const platform::Clock& clock) { return LocalOffsetFromUtc(clock.TimeZone()); }

std::string ZoneOffsetText(int offsetMinutes) {
    // Division and remainder use the magnitude, since a negative remainder would put a second sign
    // into the text; -210 gives "-0330".
    const int magnitude = std::abs(offsetMinutes);
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d%02d", offsetMinutes >= 0 ? '+' : '-', magnitude / 60, magnitude % 60);
    return text;
}

std::string InternetDateText(base::TDateTime value, const platform::Clock& clock) {
    const base::DateParts date = base::DecodeDate(value);
    const base::TimeParts time = base::DecodeTime(value);
    const int offset = LocalOffsetFromUtc(clock);
    char text[64];
    // DayOfWeek counts from 1 for Sunday and Month from 1 for January, hence the - 1 on both table
    // indexes.
    std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d ", kDayNames[base::DayOfWeek(value) - 1], date.Day,
                  kMonthNames[date.Month - 1], date.Year, time.Hour, time.Minute, time.Second);
    return text + ZoneOffsetText(offset);
}
