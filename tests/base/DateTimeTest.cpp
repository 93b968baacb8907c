/*
 * Checks the day-number form of dates, in which whole days count from 30 December 1899 and the
 * fraction is the time of day, along with the text helpers that use positions starting at 1.
 */
#include "base/DateTime.h"

#include <gtest/gtest.h>

#include "base/Exception.h"
#include "base/TextUtil.h"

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

TEST(TextUtil, TrimCaseCopyAndPos) {
    EXPECT_EQ(base::Trim(" \t\r\nabc \x01"), "abc");
    // Bytes above 0x7F must not count as blanks, as they would if compared as signed characters.
    EXPECT_EQ(base::Trim("\xC0 "), "\xC0");
    EXPECT_EQ(base::UpperCase("abc\xE0z"), "ABC\xE0Z");
    EXPECT_EQ(base::Copy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(base::Copy("abc", 3, 10), "c");
    EXPECT_EQ(base::Copy("abc", 4, 1), "");
    // Position 0 lies before the text and uses up one of the two characters asked for.
    EXPECT_EQ(base::Copy("abc", 0, 2), "a");
    EXPECT_EQ(base::Pos("c", "abcabc"), 3);
    EXPECT_EQ(base::PosFrom("c", "abcabc", 4), 6);
    EXPECT_EQ(base::Pos("", "abc"), 0);
}
