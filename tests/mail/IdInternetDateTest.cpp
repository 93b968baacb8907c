/*
 * Checks the two steps behind a Date field: LocalOffsetFromUtc turns a time zone record into an
 * offset, and InternetDateText writes a date with the offset of the clock it is given. Offsets are
 * compared as text through ZoneOffsetText, which covers sign, hours and minutes at once.
 * MailTestClock supplies the zone, so results do not depend on the machine.
 */
#include "mail/IdInternetDate.h"

#include <gtest/gtest.h>

#include "MailTestClock.h"
#include "mail/IdMessageException.h"

namespace {

using platform::TimeZoneInfo;
using platform::TimeZoneState;

struct OffsetCase {
    TimeZoneInfo Zone;
    const char* Text;
};

TEST(LocalOffsetFromUtc, AddsTheBiasOfTheSeasonInForce) {
    // A bias counts minutes the other way round from the text: -180 gives +0300. The bias of the
    // season is added first: -120 - 60 = -180 in daylight time, -120 + 10 = -110, so +0150, in
    // standard time.
    const OffsetCase cases[] = {
        {{-180, 0, 0, TimeZoneState::Standard}, "+0300"},
        {{300, 0, 0, TimeZoneState::Standard}, "-0500"},
        {{0, 0, 0, TimeZoneState::Unknown}, "+0000"},
        {{-330, 0, 0, TimeZoneState::Standard}, "+0530"},
        {{30, 0, 0, TimeZoneState::Standard}, "-0030"},
        {{-120, 0, -60, TimeZoneState::Daylight}, "+0300"},
        {{-120, 10, -60, TimeZoneState::Standard}, "+0150"},
        // Without knowing the season only the base bias counts.
        {{-120, 10, -60, TimeZoneState::Unknown}, "+0200"},
    };
    for (const OffsetCase& c : cases) {
        EXPECT_EQ(ZoneOffsetText(LocalOffsetFromUtc(c.Zone)), c.Text) << "bias " << c.Zone.Bias;
    }
}

TEST(LocalOffsetFromUtc, AnUnreadableZoneFails) {
    const TimeZoneInfo zone{-180, 0, 0, TimeZoneState::Invalid};
    try {
        LocalOffsetFromUtc(zone);
        FAIL() << "no error";
    } catch (const EIdFailedToRetreiveTimeZoneInfo& e) {
        EXPECT_EQ(e.Message(), "Failed attempting to retrieve time zone information.");
    }
}

TEST(InternetDateText, FixedNamesTwoDigitTimeAndTheZone) {
    struct Case {
        base::DateParts Date;
        base::TimeParts Time;
        int Offset;
        const char* Text;
    };
    const Case cases[] = {
        {{2026, 1, 5}, {9, 7, 3, 0}, 180, "Mon, 5 Jan 2026 09:07:03 +0300"},
        {{2010, 6, 19}, {0, 0, 0, 0}, 240, "Sat, 19 Jun 2010 00:00:00 +0400"},
        {{2026, 12, 20}, {23, 59, 59, 999}, -300, "Sun, 20 Dec 2026 23:59:59 -0500"},
        {{2024, 2, 29}, {12, 0, 0, 0}, 0, "Thu, 29 Feb 2024 12:00:00 +0000"},
    };
    for (const Case& c : cases) {
        // The clock takes its offset in minutes ahead of UTC, the opposite sign of Bias: 180 gives
        // +0300.
        const MailTestClock clock(0, c.Offset);
        EXPECT_EQ(InternetDateText(base::EncodeDateTime(c.Date, c.Time), clock), c.Text);
    }
}

// The zone of the moment of building, not of the date's own season.
TEST(InternetDateText, UsesTheCurrentOffsetForAnyDate) {
    MailTestClock clock(0, 0);
    // Daylight time is in force while the date is in January: -120 - 60 gives +0300, not +0200.
    clock.Zone = {-120, 0, -60, TimeZoneState::Daylight};
    EXPECT_EQ(InternetDateText(base::EncodeDate(2026, 1, 15), clock), "Thu, 15 Jan 2026 00:00:00 +0300");
}

}  // namespace
