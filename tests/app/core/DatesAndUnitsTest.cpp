/*
 * Pins the duration, date, number and unit conversions of GeneralUtils, largely as pairs of input
 * and expected result. The fixture sets the default time zone to Berlin and at() builds times from
 * calendar fields, so day boundaries and the spring clock change fall at known places. Tests whose
 * text depends on the language choose a locale and put the default back at the end. Both settings
 * are shared, which is why they are restored.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/core/GeneralUtils.h"
#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/Locale.h"
#include "platform/base/TimeZone.h"

namespace {
class DatesAndUnits : public ::testing::Test {
  protected:
    void SetUp() override { base::TimeZone::setDefault(base::TimeZone::named("Europe/Berlin")); }
    void TearDown() override { base::TimeZone::setDefault(std::nullopt); }
    // Omitted hours and minutes give midnight. The calendar is created on each call, after SetUp
    // has chosen the zone.
    static base::Time at(int y, int mo, int d, int h = 0, int mi = 0) {
        base::DateComponents c;
        c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi;
        return base::Calendar().date(c);
    }
};
}  // namespace

TEST_F(DatesAndUnits, Durations) {
    struct Case {
        std::uint64_t seconds;
        const char* text;
    };
    // The hour part appears from 3600 seconds on: 3599 is still "59:59", while 3725 is 3600 + 2 *
    // 60 + 5 and gives "01:02:05".
    for (const Case& c : {Case{59, "00:59"}, Case{61, "01:01"}, Case{3599, "59:59"},
                          Case{3600, "01:00:00"}, Case{3725, "01:02:05"}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(GeneralUtils::timeToString(c.seconds), c.text);
    }
    EXPECT_EQ(GeneralUtils::timeToStringWithHours(5), "00:00:05");
    // Whole days are left out: 90000 - 86400 = 3600 seconds, shown as one hour.
    EXPECT_EQ(GeneralUtils::timeToStringWithHours(90000), "01:00:00");
    EXPECT_EQ(GeneralUtils::timeToMinutes(125), "2");
    // The result is the minute within the hour, not the total, so a full hour gives 0 rather than
    // 60.
    EXPECT_EQ(GeneralUtils::timeToMinutes(3600), "0");
}

TEST_F(DatesAndUnits, DayDifferencesCountCalendarDays) {
    // Almost 24 hours apart but on one date, so 0; the next pair is two minutes apart across
    // midnight and counts as 1.
    EXPECT_EQ(GeneralUtils::daysFrom(at(2026, 1, 15, 0, 5), at(2026, 1, 15, 23, 50)), 0);
    EXPECT_EQ(GeneralUtils::daysFrom(at(2026, 1, 15, 23, 59), at(2026, 1, 16, 0, 1)), 1);
    EXPECT_EQ(GeneralUtils::daysFrom(at(2026, 1, 20), at(2026, 1, 15)), -5);
    // Across the spring change (29 March 2026 has 23 hours in Berlin).
    EXPECT_EQ(GeneralUtils::daysFrom(at(2026, 3, 28, 12), at(2026, 3, 30, 0, 30)), 2);
    // Moving by days keeps the clock time at noon, although 47 hours pass instead of 48.
    EXPECT_EQ(GeneralUtils::dateForDay(2, at(2026, 3, 28, 12)), at(2026, 3, 30, 12));
    EXPECT_EQ(GeneralUtils::minutesFrom(at(2026, 1, 15, 10, 0), at(2026, 1, 15, 11, 30)), 90);
    // Counts completed months: two months after 31 January would be 31 March, which 1 March has
    // not reached.
    EXPECT_EQ(GeneralUtils::monthFrom(at(2026, 1, 31), at(2026, 3, 1)), 1);
    EXPECT_EQ(GeneralUtils::weeksFrom(at(2026, 1, 1), at(2026, 1, 15)), 2);
}

TEST_F(DatesAndUnits, DateTexts) {
    auto server = GeneralUtils::stringToServerDate("2026.03.28");
    ASSERT_TRUE(server);
    // The result is the start of the day after the one named in the text: 28 March gives 29 March.
    EXPECT_EQ(*server, at(2026, 3, 29));
    // This parser wants dots between the parts, while stringToDate() below reads dashes.
    EXPECT_FALSE(GeneralUtils::stringToServerDate("2026-03-28"));
    EXPECT_EQ(GeneralUtils::stringToDate("2026-01-15"), at(2026, 1, 15));
    EXPECT_EQ(GeneralUtils::dateToString(at(2026, 1, 15, 9, 5)), "2026-01-15 09:05");
    // The test clock stands at 2026-01-15 11:00 in Berlin.
    EXPECT_TRUE(GeneralUtils::dateInFuture(at(2026, 1, 15, 0, 1)));
    EXPECT_FALSE(GeneralUtils::dateInFuture(at(2026, 1, 14, 23, 59)));
    EXPECT_TRUE(GeneralUtils::isDateIsToday(at(2026, 1, 15, 23, 0)));
    EXPECT_FALSE(NSDateAdditions::isToday(at(2026, 1, 16, 0, 0)));
}

TEST_F(DatesAndUnits, NumbersAndUnits) {
    struct Case {
        float value;
        const char* text;
    };
    // One decimal is kept and a trailing ".0" dropped, so 3.0 gives "3". -0.04 rounds to zero but
    // keeps its sign, hence "-0".
    for (const Case& c : {Case{0, "0"}, Case{10, "10"}, Case{2.5f, "2.5"}, Case{3.0f, "3"},
                          Case{0.04f, "0"}, Case{-0.04f, "-0"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(GeneralUtils::floatToString(c.value), c.text);
    }
    // With false the number is rounded to a whole one: 2.7 goes up to 3 and 3.4 goes down to 3.
    EXPECT_EQ(GeneralUtils::floatToString(2.7f, false), "3");
    EXPECT_EQ(GeneralUtils::floatToString(3.4f, false), "3");
    EXPECT_EQ(GeneralUtils::floatToString(12.5f, true), "12.5");
    EXPECT_EQ(GeneralUtils::floatToString(100.0f, true), "100");
    // The integer forms cut the fraction: 10 pounds are about 4.54 kg and give 4, where rounding
    // would give 5.
    EXPECT_EQ(GeneralUtils::funtsToKg(10), 4u);
    EXPECT_EQ(GeneralUtils::inchToCm(10), 25u);
    EXPECT_EQ(GeneralUtils::funtsToKilos("10"), "4.5");
    // Feet and inches are separated by U+2019, not an ASCII apostrophe. 5 feet 10 is 70 inches,
    // and 70 * 2.54 = 177.8 becomes 178. Without an inch part, 5 feet are 60 inches, or 152.4,
    // giving 152.
    EXPECT_EQ(GeneralUtils::returnRightMetric("5\u201910", "inches"), "178");
    EXPECT_EQ(GeneralUtils::returnRightMetric("5", "inches"), "152");
    EXPECT_EQ(GeneralUtils::returnRightMetric("180", "cm"), "5\u201910");
    EXPECT_EQ(GeneralUtils::returnRightMetric("30", "cm"), "0\u201912");
    EXPECT_FALSE(GeneralUtils::returnRightMetric("180", "feet"));
}

TEST_F(DatesAndUnits, DigitsFollowTheLocaleAndReadBackWhole) {
    struct Case {
        const char* locale;
        unsigned digits;
        float value;
        const char* text;
        float number;
    };
    // The digit count is an upper limit, so 3.0 with two digits stays "3". German text uses a
    // decimal comma and no thousands separator, as in "1234,25".
    for (const Case& c : {Case{"en_US", 1, 3.5f, "3.5", 3.5f}, Case{"de_DE", 1, 3.5f, "3,5", 3.5f},
                          Case{"de_DE", 2, 1234.25f, "1234,25", 1234.25f},
                          Case{"fr_FR", 0, 2.4f, "2", 2.0f}, Case{"en_US", 2, 3.0f, "3", 3.0f}}) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        base::Locale::setCurrent(base::Locale(c.locale));
        EXPECT_EQ(GeneralUtils::floatToStrWithDigits(c.digits, c.value), c.text);
        // Reading back must understand the same locale's separator; stopping at the comma would
        // turn "3,5" into 3.
        EXPECT_FLOAT_EQ(GeneralUtils::floatToNumberWithDigits(c.digits, c.value), c.number);
    }
    base::Locale::setCurrent(std::nullopt);
}

TEST_F(DatesAndUnits, UnitTextsAndShortDates) {
    EXPECT_EQ(GeneralUtils::kilosToFunts("10"), "22");
    EXPECT_EQ(GeneralUtils::kilosToFunts("0"), "0");
    EXPECT_EQ(GeneralUtils::inchToCentim("10"), "25.4");
    EXPECT_EQ(GeneralUtils::centimToInch("100"), "39.37");
    base::Locale::setCurrent(base::Locale("en_US"));
    // The flag puts the day before the month; without it the month comes first.
    EXPECT_EQ(GeneralUtils::dateToStringSimple(at(2026, 3, 7), true), "7 Mar");
    EXPECT_EQ(GeneralUtils::dateToStringSimple(at(2026, 3, 7), false), "Mar 7");
    // The hour is cut, not rounded: 09:45 still reads "09".
    EXPECT_EQ(GeneralUtils::dateToStringWithoutMinutes(at(2026, 3, 7, 9, 45)),
              "Sat, 7 Mar 2026 at 09");
    base::Locale::setCurrent(std::nullopt);
}
