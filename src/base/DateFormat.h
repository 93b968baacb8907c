#pragma once
// Dates and times as text, in the forms of the user's locale.
#include <string>
#include <string_view>

#include "base/DateTime.h"

namespace base {

// Forms in the letters d, m, y (date), h, n, s, z (time) and AMPM or am/pm; "/" stands for the date
// separator, ":" for the time separator, text in quotes and any other character is taken as it is.
struct TFormatSettings {
    std::string ShortDateFormat = "dd.mm.yyyy";
    char DateSeparator = '.';
    std::string LongTimeFormat = "h:nn:ss";
    char TimeSeparator = ':';
};

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings);
std::string DateToStr(TDateTime value, const TFormatSettings& settings);  // the short date
std::string TimeToStr(TDateTime value, const TFormatSettings& settings);  // the long time
// The short date, a blank and the long time; the time is left out at exactly midnight.
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings);

// The day, month and year in the order of the short date format, split by the date separator.
// Raises EConvertError "'<text>' is not a valid date".
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings);
// Whether text is exactly what DateToStr writes for some date.
bool IsShortDateText(std::string_view text, const TFormatSettings& settings);

}  // namespace base
