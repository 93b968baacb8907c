#include "base/DateFormat.h"

#include <gtest/gtest.h>

#include "base/Exception.h"

#include <clocale>
#include <string>

namespace {

base::TFormatSettings Russian() { return {}; }

base::TFormatSettings English() {
    base::TFormatSettings s;
    s.ShortDateFormat = "M/d/yyyy";
    s.DateSeparator = '/';
    s.LongTimeFormat = "h:nn:ss AMPM";
    return s;
}

TEST(DateFormat, ShortDateLongTimeAndTheirJoin) {
    const base::TDateTime morning = base::EncodeDate(2010, 6, 1) + base::EncodeTime(9, 5, 7, 0);
    const base::TDateTime evening = base::EncodeDate(2010, 12, 21) + base::EncodeTime(16, 0, 1, 0);
    const base::TDateTime midnight = base::EncodeDate(2010, 6, 22);
    EXPECT_EQ(base::DateToStr(morning, Russian()), "01.06.2010");
    EXPECT_EQ(base::TimeToStr(morning, Russian()), "9:05:07");
    EXPECT_EQ(base::DateTimeToStr(evening, Russian()), "21.12.2010 16:00:01");
    // A time of exactly midnight is left out of the joined text. One millisecond later it is back
    // as "0:00:00", so the choice depends on the value and not on the digits shown.
    EXPECT_EQ(base::DateTimeToStr(midnight, Russian()), "22.06.2010");
    EXPECT_EQ(base::DateTimeToStr(midnight + base::EncodeTime(0, 0, 0, 1), Russian()), "22.06.2010 0:00:00");
    EXPECT_EQ(base::DateTimeToStr(morning, English()), "6/1/2010 9:05:07 AM");
    // AMPM switches h to the twelve-hour clock, so 16 becomes 4.
    EXPECT_EQ(base::TimeToStr(evening, English()), "4:00:01 PM");
    EXPECT_EQ(base::FormatDateTime("yy-mm-dd hh:nn:ss.zzz 'd'", morning, Russian()), "10-06-01 09:05:07.000 d");
    base::TFormatSettings dashed = Russian();
    dashed.DateSeparator = '-';
    // The slash in a format stands for DateSeparator, so it comes out as a dash here.
    EXPECT_EQ(base::FormatDateTime("dd/mm/yyyy", morning, dashed), "01-06-2010");
}

// A desktop program runs under the user's C library locale (Qt sets it); in a Cyrillic single-byte
// one, "Д" and "д" are one letter in two cases, but to a format they are two plain characters.
class CyrillicCLocale {
public:
    CyrillicCLocale() {
        const char* old = std::setlocale(LC_CTYPE, nullptr);
        old_ = old ? old : "C";
        for (const char* name : {"ru_RU.CP1251", "Russian_Russia.1251"})
            if (std::setlocale(LC_CTYPE, name)) {
                set_ = true;
                break;
            }
    }
    ~CyrillicCLocale() { std::setlocale(LC_CTYPE, old_.c_str()); }
    bool IsSet() const { return set_; }

private:
    std::string old_;
    bool set_ = false;
};

TEST(DateFormat, FormatLettersAreAsciiWhateverTheLocale) {
    const CyrillicCLocale locale;
    if (!locale.IsSet()) GTEST_SKIP() << "no Cyrillic single-byte C library locale (scripts/install-deps makes ru_RU.CP1251)";
    const base::TDateTime day = base::EncodeDate(2010, 6, 1);
    EXPECT_EQ(base::FormatDateTime("\xC4\xE4 d", day, Russian()), "\xC4\xE4 1");  // "Дд d"
    EXPECT_EQ(base::FormatDateTime("\xE4\xE4.mm", day, Russian()), "\xE4\xE4.06");
}

TEST(DateFormat, TextToDateInTheOrderOfTheShortDateFormat) {
    EXPECT_EQ(base::StrToDate("21.06.2010", Russian()), base::EncodeDate(2010, 6, 21));
    EXPECT_EQ(base::StrToDate("1.6.2010", Russian()), base::EncodeDate(2010, 6, 1));
    EXPECT_EQ(base::StrToDate("6/21/2010", English()), base::EncodeDate(2010, 6, 21));
    EXPECT_EQ(base::StrToDate("21.06.10", Russian()), base::EncodeDate(2010, 6, 21));
    // These cover empty text, a missing year, a day June lacks, a wrong separator, trailing text
    // and letters.
    for (const char* bad : {"", "21.06", "31.06.2010", "21/06/2010", "21.06.2010x", "a.b.c", "6/21/2010"}) {
        try {
            base::StrToDate(bad, Russian());
            ADD_FAILURE() << bad;
        } catch (const base::EConvertError& error) {
            EXPECT_EQ(error.Message(), "'" + std::string(bad) + "' is not a valid date");
        }
    }
}

TEST(DateFormat, ShortDateTextIsExactlyWhatTheFormatWrites) {
    EXPECT_TRUE(base::IsShortDateText("21.06.2010", Russian()));
    // StrToDate accepts this text, but the format would write "01.06.2010".
    EXPECT_FALSE(base::IsShortDateText("1.6.2010", Russian()));
    EXPECT_FALSE(base::IsShortDateText("2010", Russian()));
    EXPECT_TRUE(base::IsShortDateText("6/1/2010", English()));
}

}  // namespace
