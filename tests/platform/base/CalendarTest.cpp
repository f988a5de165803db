/*
 * Checks calendar arithmetic, time zones and locale identifiers. The Berlin tests use the two
 * clock changes of 2026 to tell wall time from elapsed time, and others compare calendars made for
 * different zones and locales. One long test holds the calendar's own UTC arithmetic against ICU.
 * The zone and locale tests work through environment variables and process-wide defaults, so the
 * order of setting, resetting and asking matters within them.
 */
#include "platform/base/Calendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/base/Bundle.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/Files.h"
#include "platform/base/UserDefaults.h"

namespace base {
namespace {

// An unknown zone is recorded as a failure, but the test goes on with UTC, so later mismatches in
// the same test may only follow from that.
TimeZone zone(const char* id) {
    auto z = TimeZone::named(id);
    EXPECT_TRUE(z.has_value()) << id;
    return z.value_or(TimeZone::utc());
}

// 2026-03-28 12:00 in Berlin is 11:00 UTC (CET, +1); the clocks go forward on 2026-03-29.
const Time kBerlinSaturdayNoon = Time::fromSeconds(1774695600);

class BerlinCalendar : public ::testing::Test {
  protected:
    Calendar cal{Locale("de_DE"), zone("Europe/Berlin")};
};

TEST_F(BerlinCalendar, AddingADayKeepsWallTimeAcrossSpringForward) {
    Time next = cal.add(kBerlinSaturdayNoon, CalendarUnit::Day, 1);
    DateComponents c = cal.components(next);
    // The last two fields are the weekday, 1 for Sunday, and the week of the year, 13.
    EXPECT_EQ((DateComponents{2026, 3, 29, 12, 0, 0, 1, 13}), c);
    // Noon on Saturday is 11:00 UTC and noon on Sunday, at +2, is 10:00 UTC, so the calendar day
    // is 23 hours long.
    EXPECT_DOUBLE_EQ(23 * 3600.0, next - kBerlinSaturdayNoon);
    // And back again.
    EXPECT_EQ(kBerlinSaturdayNoon, cal.add(next, CalendarUnit::Day, -1));
}

TEST_F(BerlinCalendar, AddingHoursIsElapsedTime) {
    // Hours count real time: 24 hours after 12:00 CET the clock shows 13:00 CEST.
    Time later = cal.add(kBerlinSaturdayNoon, CalendarUnit::Hour, 24);
    DateComponents c = cal.components(later);
    EXPECT_EQ(29, c.day);
    EXPECT_EQ(13, c.hour);
}

TEST_F(BerlinCalendar, AddingADayAcrossFallBackIs25Hours) {
    // The clocks go back on 2026-10-25. 9:30 is 7:30 UTC on Saturday and 8:30 UTC on Sunday, hence
    // 25 hours.
    Time saturday = cal.date({2026, 10, 24, 9, 30, 0});
    Time sunday = cal.add(saturday, CalendarUnit::Day, 1);
    EXPECT_DOUBLE_EQ(25 * 3600.0, sunday - saturday);
    EXPECT_EQ(9, cal.components(sunday).hour);
}

TEST_F(BerlinCalendar, UnitsOfTheCalendar) {
    struct Case {
        DateComponents from;
        CalendarUnit unit;
        int amount;
        DateComponents expected;  // year, month, day, hour, minute, second
    };
    // Units from a day upward keep the wall time, and a day the target month lacks becomes its
    // last day. Going back 13 months from May 2026 crosses a year and lands in April 2025.
    const Case cases[] = {
        {{2026, 1, 31, 8}, CalendarUnit::Month, 1, {2026, 2, 28, 8}},  // pinned to month end
        {{2024, 2, 29, 8}, CalendarUnit::Year, 1, {2025, 2, 28, 8}},
        {{2026, 12, 31, 23}, CalendarUnit::Day, 1, {2027, 1, 1, 23}},
        {{2026, 3, 22, 12}, CalendarUnit::Week, 1, {2026, 3, 29, 12}},  // across the change
        {{2026, 3, 1, 0, 59, 30}, CalendarUnit::Minute, 2, {2026, 3, 1, 1, 1, 30}},
        {{2026, 3, 1, 0, 0, 0}, CalendarUnit::Second, -1, {2026, 2, 28, 23, 59, 59}},
        {{2026, 5, 10}, CalendarUnit::Month, -13, {2025, 4, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from.year << "-" << c.from.month << "-" << c.from.day
                                          << " " << c.from.hour << ":" << c.from.minute << " + "
                                          << c.amount << " unit " << int(c.unit));
        // The fields are compared one by one because the expected rows leave weekday and week of
        // year unset, while components() fills them in.
        DateComponents got = cal.components(cal.add(cal.date(c.from), c.unit, c.amount));
        EXPECT_EQ(c.expected.year, got.year);
        EXPECT_EQ(c.expected.month, got.month);
        EXPECT_EQ(c.expected.day, got.day);
        EXPECT_EQ(c.expected.hour, got.hour);
        EXPECT_EQ(c.expected.minute, got.minute);
        EXPECT_EQ(c.expected.second, got.second);
    }
}

TEST_F(BerlinCalendar, ComponentsRollOver) {
    // Seconds alone, as a duration is turned into a time of day.
    DateComponents c = cal.components(cal.date({.second = 4000}));
    EXPECT_EQ(1, c.hour);
    EXPECT_EQ(6, c.minute);
    EXPECT_EQ(40, c.second);
    // Month 13 of 2026 is January 2027.
    EXPECT_EQ(cal.date({2027, 1, 5}), cal.date({2026, 13, 5}));
}

TEST_F(BerlinCalendar, FractionsOfASecondSurviveCalendarAddition) {
    Time t = kBerlinSaturdayNoon + 0.25;
    // Both sums cross the clock change, so only the quarter second may remain between them.
    EXPECT_DOUBLE_EQ(0.25, cal.add(t, CalendarUnit::Day, 1) -
                               cal.add(kBerlinSaturdayNoon, CalendarUnit::Day, 1));
}

TEST_F(BerlinCalendar, StartOfDayOnTheShortDay) {
    Time sunday = cal.add(kBerlinSaturdayNoon, CalendarUnit::Day, 1);
    Time start = cal.startOfDay(sunday);
    EXPECT_EQ((DateComponents{2026, 3, 29, 0, 0, 0, 1, 13}), cal.components(start));
    // The hour from 2:00 to 3:00 does not exist on this day, so noon comes 11 hours after
    // midnight.
    EXPECT_DOUBLE_EQ(11 * 3600.0, sunday - start);  // 00:00 CET to 12:00 CEST
}

TEST_F(BerlinCalendar, DaysBetweenCountsCalendarDays) {
    Time lateEvening = cal.date({2026, 3, 28, 23, 59});
    Time justAfterMidnight = cal.date({2026, 3, 29, 0, 1});
    // The two moments are two minutes apart but lie on different dates, so the distance is 1; the
    // sign follows the order of the arguments.
    EXPECT_EQ(1, cal.daysBetween(lateEvening, justAfterMidnight));
    EXPECT_EQ(-1, cal.daysBetween(justAfterMidnight, lateEvening));
    // Almost 24 hours within one date still count as 0.
    EXPECT_EQ(0, cal.daysBetween(cal.date({2026, 3, 28, 0, 0}), lateEvening));
    EXPECT_EQ(365, cal.daysBetween(cal.date({2026, 1, 1}), cal.date({2027, 1, 1})));
    EXPECT_FALSE(cal.isSameDay(lateEvening, justAfterMidnight));
    EXPECT_TRUE(cal.isSameDay(justAfterMidnight, cal.date({2026, 3, 29, 23, 59})));
}

TEST(Calendar, SameMomentIsADifferentDayInAnotherZone) {
    Calendar utc(Locale("en_US"), TimeZone::utc());
    Calendar tokyo(Locale("en_US"), zone("Asia/Tokyo"));
    // Tokyo is nine hours ahead, so 20:00 UTC on June 1 is 5:00 there on June 2.
    Time t = utc.date({2026, 6, 1, 20, 0});
    EXPECT_EQ(1, utc.components(t).day);
    EXPECT_EQ(2, tokyo.components(t).day);
    EXPECT_EQ(5, tokyo.components(t).hour);
}

// Calendars made one after another, for the same locale and zone or for another of either, each
// keep their own zone, week rules and state.
TEST(Calendar, CalendarsMadeAlikeWorkAlone) {
    Calendar utc(Locale("en_US"), TimeZone::utc());
    const Time t = utc.date({2026, 6, 1, 20, 0});
    Calendar first(Locale("en_US"), zone("Asia/Tokyo"));
    // Midnight of June 2 in Tokyo is 15:00 UTC on June 1. The call also leaves the first calendar
    // used before the second is made, so state shared between the two would show.
    EXPECT_EQ(first.startOfDay(t), utc.date({2026, 6, 1, 15, 0}));  // Tokyo's June 2
    Calendar second(Locale("en_US"), zone("Asia/Tokyo"));
    EXPECT_EQ(second.date({2026, 1, 1}), utc.date({2025, 12, 31, 15, 0}));
    // Asked again after the second calendar worked on another date, the first must still answer
    // for t.
    EXPECT_EQ(first.components(t).day, 2);
    EXPECT_EQ(second.components(t).hour, 5);
    // One calendar shares only the zone with the earlier ones and the other only the locale, so
    // reuse that looked at just one of the two would give a wrong week start or hour.
    Calendar german(Locale("de_DE"), zone("Asia/Tokyo"));
    Calendar berlin(Locale("en_US"), zone("Europe/Berlin"));
    EXPECT_EQ(german.firstWeekday(), 2);
    EXPECT_EQ(second.firstWeekday(), 1);
    // Berlin is at +2 in June, so 20:00 UTC is 22:00.
    EXPECT_EQ(berlin.components(t).hour, 22);
    EXPECT_EQ(second.components(t).hour, 5);
}

TEST(Calendar, WeekStartsByLocale) {
    struct Case {
        const char* locale;
        int firstWeekday;
        int weekOfYear;  // of Sunday 2026-01-04
    };
    // en_US: weeks from Sunday, week 1 holds January 1. Europe: ISO weeks from Monday.
    const Case cases[] = {{"en_US", 1, 2}, {"ru_RU", 2, 1}, {"de_DE", 2, 1}, {"sp_SP", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        Calendar cal(Locale(c.locale), TimeZone::utc());
        EXPECT_EQ(c.firstWeekday, cal.firstWeekday());
        DateComponents comps = cal.components(cal.date({2026, 1, 4, 12}));
        EXPECT_EQ(1, comps.weekday);  // Sunday whatever the locale
        EXPECT_EQ(c.weekOfYear, comps.weekOfYear);
    }
}

// In UTC a calendar does its own Gregorian arithmetic; ICU's "Etc/GMT" is the same zone worked out
// by ICU. Both must agree everywhere, including the Julian dates before 1582-10-15 and the far
// future, which the arithmetic hands back to ICU.
TEST(Calendar, UtcArithmeticAgreesWithIcu) {
    // The locales differ in their week rules. The last one carries an rg keyword, which asks for
    // British regional rules under en_US, so reading the country code alone would not be enough.
    const char* locales[] = {"en_US", "de_DE", "ru_RU", "ar_EG", "pt_BR",
                             "en",    "fr",    "sp_SP", "ja_JP", "en_US@rg=gbzzzz"};
    // A fixed seed gives the same times in each run, so a failure can be repeated.
    std::mt19937_64 random(20261216);
    // Seconds from before 1500 to after 10100, with fractions of a millisecond.
    std::uniform_real_distribution<double> anyTime(-14'500'000'000.0, 256'000'000'000.0);
    std::vector<Time> times;
    for (int i = 0; i < 400; ++i) times.push_back(Time::fromSeconds(anyTime(random)));
    for (std::int64_t year : {1582, 1583, 1600, 1900, 1970, 2000, 2026, 2027, 2100, 9999}) {
        // Days from 1970 to the New Year: 365 a year plus the leap days between. For 2000 that is
        // 30 * 365 + 31 / 4 - 99 / 100 + 399 / 400 = 10950 + 7 - 0 + 0 = 10957 with integer
        // division.
        const double newYear = double((year - 1970) * 365 + (year - 1969) / 4 -
                                      (year - 1901) / 100 + (year - 1601) / 400) *
                               86400.0;
        // Eight days to either side cover the turn of the year, where a date can belong to a week
        // of the neighbouring year. 45296.789 seconds make the time 12:34:56.789.
        for (int day = -8; day <= 8; ++day)
            times.push_back(Time::fromSeconds(newYear + day * 86400.0 + 45296.789));
    }
    times.push_back(Time::fromSeconds(-12219292800.0));  // 1582-10-15, the first Gregorian day
    // One millisecond earlier is still the Julian calendar, so the two entries stand on either
    // side of the switch.
    times.push_back(Time::fromSeconds(-12219292800.001));
    for (const char* id : locales) {
        SCOPED_TRACE(id);
        Calendar own(Locale(id), TimeZone::utc());
        Calendar icu(Locale(id), zone("Etc/GMT"));
        ASSERT_EQ(icu.firstWeekday(), own.firstWeekday());
        for (std::size_t i = 0; i < times.size(); ++i) {
            // Pairs each time with another one from the list in a fixed way. There are 400 + 10 *
            // 17 + 2 = 572 times, so index 0 goes with 3 and index 100 with 703 % 572 = 131; no
            // index meets itself.
            const Time t = times[i], other = times[(i * 7 + 3) % times.size()];
            SCOPED_TRACE(::testing::Message() << std::fixed << t.seconds());
            // These checks stop the test at the first difference, since one wrong rule would
            // otherwise fail many thousands of times.
            ASSERT_EQ(icu.components(t), own.components(t));
            ASSERT_EQ(icu.startOfDay(t), own.startOfDay(t));
            ASSERT_EQ(icu.daysBetween(t, other), own.daysBetween(t, other));
            // The large amounts carry a sum over the borders of the calendar's own arithmetic: 400
            // years back from 1970 is 1570, before the switch, and 1000 years on from 9999 is far
            // beyond the four-digit years.
            for (CalendarUnit unit :
                 {CalendarUnit::Year, CalendarUnit::Month, CalendarUnit::Week, CalendarUnit::Day})
                for (int amount : {-400, -13, -1, 1, 12, 1000})
                    ASSERT_EQ(icu.add(t, unit, amount), own.add(t, unit, amount))
                        << int(unit) << " " << amount;
        }
    }
    Calendar own(Locale("en_US"), TimeZone::utc());
    Calendar icu(Locale("en_US"), zone("Etc/GMT"));
    // These fields need carrying or lie at a border. Day 0 of March is the last day of February.
    // Month 0 with day 31 and 25:61:61 starts from December 31, 2025 and comes to January 1, 2026,
    // 2:02:01. October 14, 1582 falls among the dates skipped by the switch. The values of two
    // billion are near the limit of a 32-bit int, where products of days or seconds need a wider
    // type.
    const DateComponents fields[] = {{2026, 13, 5},
                                     {2026, 3, 0},
                                     {2026, 0, 31, 25, 61, 61},
                                     {2024, 2, 30},
                                     {1, 1, 1, 0, 0, 4000},
                                     {1582, 10, 14, 240},
                                     {1582, 10, 15},
                                     {1582, 10, 4},
                                     {1581, 30, 1},
                                     {9999, 12, 31, 23, 59, 59},
                                     {10000, 1, 1},
                                     {2026, -30, -400, -5},
                                     {-44, 3, 15},
                                     {2'000'000'000, 1, 1},
                                     {2026, 1, 1, 2'000'000'000}};
    for (const DateComponents& c : fields) {
        SCOPED_TRACE(::testing::Message() << c.year << "-" << c.month << "-" << c.day << " "
                                          << c.hour << ":" << c.minute << ":" << c.second);
        // Only agreement with ICU is asked for, not a particular moment, so ICU's handling of odd
        // fields is the rule here.
        EXPECT_EQ(icu.date(c), own.date(c));
    }
}

TEST(TimeZone, NamedAndUnknown) {
    auto berlin = TimeZone::named("Europe/Berlin");
    ASSERT_TRUE(berlin);
    EXPECT_EQ("Europe/Berlin", berlin->identifier());
    EXPECT_EQ(3600, berlin->secondsFromGMT(Time::fromSeconds(1767225600)));  // January
    EXPECT_EQ(7200, berlin->secondsFromGMT(Time::fromSeconds(1782864000)));  // July
    EXPECT_TRUE(berlin->isDaylightSavingTime(Time::fromSeconds(1782864000)));
    EXPECT_EQ(0, TimeZone::utc().secondsFromGMT(Time::fromSeconds(1782864000)));
    // An unknown or malformed name must give no zone at all, not quietly GMT or UTC.
    for (const char* bad : {"", "Mars/Olympus", "Europe/Berlin; DROP", "../../etc/passwd"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TimeZone::named(bad));
    }
}

// UTC is made without ICU's zone data under each of its names; it must answer as a zone of the
// database with offset 0 and no daylight saving does.
TEST(TimeZone, UtcUnderEachNameIsUtc) {
    // Abidjan has offset 0 and no summer time but none of the UTC names, so it serves as the
    // reference.
    const TimeZone abidjan = zone("Africa/Abidjan");
    const Time winter = Time::fromSeconds(1767225600), summer = Time::fromSeconds(1782864000);
    for (const char* name :
         {"UTC", "Etc/UTC", "Etc/UCT", "UCT", "Etc/Universal", "Universal", "Etc/Zulu", "Zulu"}) {
        SCOPED_TRACE(name);
        auto utc = TimeZone::named(name);
        ASSERT_TRUE(utc);
        // The zone keeps the name it was asked for and is not renamed to UTC.
        EXPECT_EQ(name, utc->identifier());
        for (Time t : {winter, summer}) {
            EXPECT_EQ(0, utc->secondsFromGMT(t));
            EXPECT_FALSE(utc->isDaylightSavingTime(t));
        }
        Calendar inUtc(Locale("en_US"), *utc), reference(Locale("en_US"), abidjan);
        // London's clocks skip 1:30 on this date, so a zone that followed British summer time
        // would differ here.
        const DateComponents at{2026, 3, 29, 1, 30};
        EXPECT_EQ(reference.date(at), inUtc.date(at));
        EXPECT_EQ(reference.add(summer, CalendarUnit::Day, 40),
                  inUtc.add(summer, CalendarUnit::Day, 40));
        EXPECT_EQ(reference.components(summer).hour, inUtc.components(summer).hour);
    }
    // The leading colon is part of the TZ syntax, not of the zone's name. TZ belongs to the whole
    // process, so it is removed again below.
    setenv("TZ", ":Etc/UTC", 1);
    EXPECT_EQ("Etc/UTC", TimeZone::local().identifier());
    unsetenv("TZ");
}

TEST(TimeZone, LocalFollowsTzAndDefaultCanBeSet) {
    setenv("TZ", ":America/New_York", 1);
    EXPECT_EQ("America/New_York", TimeZone::local().identifier());
    // The host's zone when TZ goes, and each change of TZ seen after it.
    unsetenv("TZ");
    // The host's zone differs from machine to machine, so the test remembers it and compares with
    // it later instead of naming one.
    const std::string host = TimeZone::local().identifier();
    EXPECT_FALSE(host.empty());
    setenv("TZ", ":America/New_York", 1);
    EXPECT_EQ("America/New_York", TimeZone::local().identifier());
    unsetenv("TZ");
    EXPECT_EQ(host, TimeZone::local().identifier());
    // TZ may also hold a path into the zone database; the identifier is the part after zoneinfo.
    setenv("TZ", "/usr/share/zoneinfo/Asia/Tokyo", 1);
    EXPECT_EQ("Asia/Tokyo", TimeZone::local().identifier());
    // With no default set, the default follows the local zone.
    EXPECT_EQ("Asia/Tokyo", TimeZone::defaultTimeZone().identifier());

    TimeZone::setDefault(zone("Europe/Moscow"));
    EXPECT_EQ("Europe/Moscow", TimeZone::defaultTimeZone().identifier());
    // A calendar made without arguments takes the default zone, not the one in TZ.
    EXPECT_EQ("Europe/Moscow", Calendar().timeZone().identifier());
    // Clearing the default brings back the zone from TZ, which still names Tokyo.
    TimeZone::setDefault(std::nullopt);
    EXPECT_EQ("Asia/Tokyo", TimeZone::defaultTimeZone().identifier());
}

TEST(Locale, IdentifiersAreTidied) {
    // Hyphens become underscores, the case is put right, and what follows a dot or an @ is
    // dropped. The C locale and an empty name become en_US, and sp is read as es, in the region as
    // well.
    const std::pair<const char*, const char*> cases[] = {
        {"en_US", "en_US"},
        {"ru-RU", "ru_RU"},
        {"ru_RU.UTF-8", "ru_RU"},
        {"sp_SP", "es_ES"},
        {"sp", "es"},
        {"C", "en_US"},
        {"", "en_US"},
        {"de_DE@euro", "de_DE"},
        {"FR_fr", "fr_FR"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(out, Locale(in).identifier());
    }
    EXPECT_EQ("es", Locale("sp_SP").languageCode());
    EXPECT_EQ("ES", Locale("sp_SP").countryCode());
}

// The current locale speaks the application's language (the package's preferred localization,
// from LANGUAGE or the language chosen in the application) in the environment's region; a locale
// set for the application wins.
TEST(Locale, CurrentSpeaksTheApplicationsLanguageInTheEnvironmentsRegion) {
    const std::string package = files::join(files::tmpPath(), "App");
    for (const char* language : {"en", "de", "ru"})
        ASSERT_TRUE(
            files::createDirectories(files::join(package, std::string(language) + ".lproj")));
    // The package has only de, en and ru, and the current locale's language can come only from
    // these, so this must be in place before the first row.
    Bundle::setMain(Bundle::atPath(package));
    struct Case {
        const char* language;  // LANGUAGE, none when null
        const char* lang;      // LANG, none when null
        const char* chosen;    // the preferred-language list the application wrote, none when null
        const char* identifier;
        const char* may;  // the fifth month, standing alone
    };
    // The language and the region are settled apart. German with LANG en_US gives de_US, and
    // without LANG the region is US. A list chosen in the application beats LANGUAGE: ru over en,
    // with GB still from LANG. Japanese is not in the package, so the language becomes en,
    // although de sorts first, while the region stays JP.
    const Case cases[] = {
        {nullptr, "ru_RU.UTF-8", nullptr, "ru_RU", "май"},
        {"de", "en_US.UTF-8", nullptr, "de_US", "Mai"},
        {"de", nullptr, nullptr, "de_US", "Mai"},
        {"en", "de_DE.UTF-8", nullptr, "en_DE", "May"},
        {"en", "en_GB.UTF-8", "ru", "ru_GB", "май"},
        {"ja", "ja_JP.UTF-8", nullptr, "en_JP", "May"},  // a language the package lacks
        {nullptr, nullptr, nullptr, "en_US", "May"},
    };
    // These variables can override LANG, so values from the machine running the test would spoil
    // the rows.
    unsetenv("LC_ALL");
    unsetenv("LC_TIME");
    unsetenv("LC_MESSAGES");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        c.language ? setenv("LANGUAGE", c.language, 1) : unsetenv("LANGUAGE");
        c.lang ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
        UserDefaults::resetStandard();  // the system's languages are read when it is made
        // Rows without a chosen list must remove the stored one, or the ru written for the fifth
        // row would win in the rows after it.
        if (c.chosen)
            (void)UserDefaults::standard()->set(UserDefaults::kAppleLanguagesKey,
                                                Value::array({c.chosen}));
        else
            UserDefaults::standard()->remove(UserDefaults::kAppleLanguagesKey);
        EXPECT_EQ(c.identifier, Locale::current().identifier());
        // Index 4 is May, counting from zero. The standalone form matters in Russian, where the
        // month inside a date would be "мая" and not "май".
        EXPECT_EQ(c.may,
                  DateFormatter::monthSymbols(Locale::current(), DateFormatter::Context::Standalone,
                                              DateFormatter::Width::Wide)[4]);
    }
    Locale::setCurrent(Locale("it_IT"));
    EXPECT_EQ("it_IT", Locale::current().identifier());
    // Clearing the override goes back to the package and the environment, which the last row left
    // without LANGUAGE and LANG, hence en_US.
    Locale::setCurrent(std::nullopt);
    EXPECT_EQ("en_US", Locale::current().identifier());
}

}  // namespace
}  // namespace base
