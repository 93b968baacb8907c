// The Windows test programs run with LANG=ru_RU.UTF-8 and TZ=Europe/Moscow, which Wine turns into a
// Russian Windows locale and the Moscow zone.
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/win32/LocaleForms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

// The program's forms write months with m and minutes with n, where Windows tells them apart by
// case. So MM turns into mm in a date, and mm into nn in a time.
TEST(Win32Locale, WindowsFormsBecomeTheProgramsForms) {
    struct Case {
        const char* windows;
        const char* program;
    };
    // Text in quotes passes through untouched. The era mark gg is dropped but the space before it
    // stays, which is why "dd/MM/yy gg" ends in a space.
    for (const Case& c : {Case{"dd.MM.yyyy", "dd.mm.yyyy"}, Case{"M/d/yyyy", "m/d/yyyy"}, Case{"yyyy-MM-dd", "yyyy-mm-dd"},
                          Case{"d MMMM yyyy 'г.'", "d mmmm yyyy 'г.'"}, Case{"dd/MM/yy gg", "dd/mm/yy "}})
        EXPECT_EQ(platform::ShortDateFormOf(c.windows), c.program) << c.windows;
    // Both H and h become h, so the 24-hour and 12-hour clocks are told apart by AMPM alone, which
    // takes the place of tt.
    for (const Case& c : {Case{"HH:mm:ss", "hh:nn:ss"}, Case{"H:mm:ss", "h:nn:ss"}, Case{"h:mm:ss tt", "h:nn:ss AMPM"},
                          Case{"hh'h'mm", "hh'h'nn"}})
        EXPECT_EQ(platform::LongTimeFormOf(c.windows), c.program) << c.windows;
}

TEST(Win32Locale, ARussianSystemGivesItsLanguageCodePageAndForms) {
    const platform::LocaleInfo locale = platform::SystemLocale();
    EXPECT_EQ(locale.PrimaryLanguage, platform::lang::Russian);
    EXPECT_EQ(locale.CodePage, 1251);
    EXPECT_EQ(locale.ShortDateFormat, "dd.mm.yyyy");
    EXPECT_EQ(locale.DateSeparator, '.');
    EXPECT_EQ(locale.LongTimeFormat, "hh:nn:ss");
    EXPECT_EQ(locale.TimeSeparator, ':');
}

TEST(Win32Clock, MoscowIsThreeHoursAheadAndTheLocalTimeSaysSo) {
    const platform::TimeZoneInfo zone = platform::SystemClock().TimeZone();
    // The bias is the minutes to add to local time to reach UTC, so a zone three hours ahead has a
    // negative one.
    EXPECT_EQ(zone.Bias, -180);
    EXPECT_NE(zone.State, platform::TimeZoneState::Invalid);

    // The local time against UTC from the C library, in days since 1899-12-30.
    const double utcDays = static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
    const double localDays = platform::SystemClock().Now();
    // Three hours are 0.125 of a day, and times 24 and 60 that is 180 minutes. The minute of
    // tolerance covers the whole seconds of time() and the moment between the two readings.
    EXPECT_NEAR((localDays - utcDays) * 24.0 * 60.0, 180.0, 1.0);
}

}  // namespace
