/*
 * Converts calendar parts to a day count and back, counting from 0001-01-01 and shifting by
 * kDeltaDays. The encoders check their ranges and raise; the decoders go through Split, which
 * rounds to whole milliseconds first, so date, time and weekday agree on one value. Below zero the
 * sign belongs to the day part only and the fraction still counts forward from midnight, a rule
 * that EncodeDateTime and Split must share.
 */
#include "base/DateTime.h"

#include <cmath>
#include <cstdint>

#include "base/Exception.h"

namespace base {

namespace {
// Days from 0001-01-01 (day 1) to 1899-12-30.
constexpr std::int64_t kDeltaDays = 693594;

// Counts the leap days of the completed years only. For 1900 it gives 693135 + 474 - 18 + 4 =
// 693595, the day number of 1899-12-31.
std::int64_t DaysBeforeYear(int year) {
    const std::int64_t y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400;
}

// Milliseconds since 1899-12-30 00:00, rounded, so that 0.9999999 of a day is never 23:59:59.999.
std::int64_t TotalMilliseconds(TDateTime value) {
    return static_cast<std::int64_t>(std::llround(value * MSecsPerDay));
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // Division in C++ cuts toward zero, so a negative inexact quotient is lowered by one:
    // FloorDiv(-7, 2) gives -4.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeapYear(year)) return 29;
    return days[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    // The month must be tested before DaysInMonth, which indexes its table unchecked.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

TDateTime EncodeDate(int year, int month, int day) {
    if (!IsValidDate(year, month, day)) throw EConvertError("Invalid argument to date encode");
    std::int64_t days = DaysBeforeYear(year);
    for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
    days += day;
    // For 1900-01-01 this is 693595 + 1 - 693594 = 2.
    return static_cast<TDateTime>(days - kDeltaDays);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999) {
        throw EConvertError("Invalid argument to time encode");
    }
    const double ms = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond;
    return ms / MSecsPerDay;
}

TDateTime EncodeDateTime(const DateParts& date, const TimeParts& time) {
    const TDateTime d = EncodeDate(date.Year, date.Month, date.Day);
    const TDateTime t = EncodeTime(time.Hour, time.Minute, time.Second, time.Millisecond);
    // 06:00 on day -1 is -1.25. Adding would give -0.75, which decodes as 18:00 on day 0.
    return d >= 0 ? d + t : d - t;
}

namespace {
// Whole days and milliseconds of the day; negative values keep their time as a positive fraction.
void Split(TDateTime value, std::int64_t& days, std::int64_t& msOfDay) {
    // Rounding comes before the split, so a time that rounds up to midnight carries into the day
    // count instead of giving hour 24.
    const std::int64_t total = TotalMilliseconds(std::fabs(value));
    days = total / 86400000;
    msOfDay = total % 86400000;
    if (value < 0) days = -days;
}
}  // namespace

DateParts DecodeDate(TDateTime value) {
    std::int64_t days = 0, ms = 0;
    Split(value, days, ms);
    std::int64_t n = days + kDeltaDays;  // day number from 0001-01-01 = 1
    // Values before year 1 give the default parts, 1899-12-30, without an error.
    if (n <= 0) return DateParts{};
    // A first estimate from 146097 days in 400 years; the two loops then settle on the year whose
    // day range holds n.
    int year = static_cast<int>(FloorDiv((n - 1) * 400, 146097)) + 1;
    while (DaysBeforeYear(year) >= n) --year;
    while (DaysBeforeYear(year + 1) < n) ++year;
    std::int64_t dayOfYear = n - DaysBeforeYear(year);
    int month = 1;
    while (dayOfYear > DaysInMonth(year, month)) {
        dayOfYear -= DaysInMonth(year, month);
        ++month;
    }
    return DateParts{year, month, static_cast<int>(dayOfYear)};
}

TimeParts DecodeTime(TDateTime value) {
    std::int64_t days = 0, ms = 0;
    Split(value, days, ms);
    TimeParts t;
    t.Hour = static_cast<int>(ms / 3600000);
    t.Minute = static_cast<int>(ms / 60000 % 60);
    t.Second = static_cast<int>(ms / 1000 % 60);
    t.Millisecond = static_cast<int>(ms % 1000);
    return t;
}

// Day 0 gives w = 6 and the result 7. The second remainder keeps days before it in range: day -7
// gives -1, then 6, and again 7.
int DayOfWeek(TDateTime value) {
    std::int64_t days = 0, ms = 0;
    Split(value, days, ms);
    // 1899-12-30 was a Saturday (7).
    const std::int64_t w = ((days + 6) % 7 + 7) % 7;  // 0 = Sunday
    return static_cast<int>(w) + 1;
}

TDateTime DateOf(TDateTime value) {
    std::int64_t days = 0, ms = 0;
    Split(value, days, ms);
    return static_cast<TDateTime>(days);
}

// The result is not negative even when value is: -1.25 splits into -1 from DateOf and 0.25 here,
// so the two do not add up to it again.
TDateTime TimeOf(TDateTime value) {
    std::int64_t days = 0, ms = 0;
    Split(value, days, ms);
    return static_cast<double>(ms) / MSecsPerDay;
}

}  // namespace base
