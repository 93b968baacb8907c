#include "base/DateTime.h"

#include <gtest/gtest.h>

#include "base/Exception.h"

TEST(DateTime, DayCountsFromTheEpochBothWays) {
    struct Case {
        int y, m, d;
        double days;
        int dayOfWeek;
    };
    // Weekdays run from 1 for Sunday to 7 for Saturday, also for the negative day before the
    // epoch.
    const Case cases[] = {
        {1899, 12, 30, 0, 7}, {1900, 1, 1, 2, 2}, {2010, 6, 19, 40348, 7},
        {2000, 2, 29, 36585, 3}, {1899, 12, 29, -1, 6}, {9999, 12, 31, 2958465, 6},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(base::EncodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        const base::DateParts p = base::DecodeDate(c.days);
        EXPECT_EQ(p.Year, c.y);
        EXPECT_EQ(p.Month, c.m);
        EXPECT_EQ(p.Day, c.d);
        EXPECT_EQ(base::DayOfWeek(c.days), c.dayOfWeek);
    }
    EXPECT_THROW(base::EncodeDate(2010, 2, 29), base::EConvertError);
}

// The last millisecond must not round up into the 22nd. 16:00 is two thirds of a day, which binary
// cannot hold exactly, so cutting off instead of rounding could give 15:59.
TEST(DateTime, TimeOfDayRoundsToTheMillisecond) {
    const base::TDateTime t = base::EncodeDate(2010, 6, 21) + base::EncodeTime(23, 59, 59, 999);
    const base::TimeParts p = base::DecodeTime(t);
    EXPECT_EQ(p.Hour, 23);
    EXPECT_EQ(p.Minute, 59);
    EXPECT_EQ(p.Second, 59);
    EXPECT_EQ(p.Millisecond, 999);
    EXPECT_EQ(base::DecodeDate(t).Day, 21);
    EXPECT_EQ(base::DecodeTime(base::EncodeTime(16, 0, 0, 0)).Hour, 16);
}
