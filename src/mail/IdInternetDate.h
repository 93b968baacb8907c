#pragma once
// The internet date form of the "Date" header ("Sat, 19 Jun 2010 00:00:00 +0400") and the local zone offset.
#include <string>

#include "base/DateTime.h"
#include "platform/Clock.h"

// Minutes east of UTC from the zone information; raises EIdFailedToRetreiveTimeZoneInfo for an invalid state.
int LocalOffsetFromUtc(const platform::TimeZoneInfo& zone);
int LocalOffsetFromUtc(const platform::Clock& clock = platform::SystemClock());

// "+HHMM" or "-HHMM" for an offset in minutes east of UTC.
std::string ZoneOffsetText(int offsetMinutes);

// The date with the clock's current zone offset; names and digits never depend on the locale.
std::string InternetDateText(base::TDateTime value, const platform::Clock& clock = platform::SystemClock());
