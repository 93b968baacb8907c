#pragma once
// The locale's date and time forms as the text helpers take them.
#include "base/DateFormat.h"
#include "platform/Locale.h"

namespace platform {

inline base::TFormatSettings FormatSettingsOf(const LocaleInfo& locale) {
    base::TFormatSettings settings;
    settings.ShortDateFormat = locale.ShortDateFormat;
    settings.DateSeparator = locale.DateSeparator;
    settings.LongTimeFormat = locale.LongTimeFormat;
    settings.TimeSeparator = locale.TimeSeparator;
    return settings;
}

}  // namespace platform
