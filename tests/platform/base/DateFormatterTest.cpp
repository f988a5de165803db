/*
 * Formats and parses dates through patterns, locales and time zones, and reads the localized month
 * and weekday names. Nearly all cases pass locale and zone explicitly, so results don't depend on
 * the machine's settings; one test changes the process-wide defaults and resets them. Further
 * cases cover setters that must take effect after a formatter has been used, copies that must stay
 * independent, and one formatter shared by several threads.
 */
#include "platform/base/DateFormatter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/base/Calendar.h"

namespace base {
namespace {

// Thursday 2026-03-05 07:08:09 UTC.
const Time kThursday = Time::fromSeconds(1772694489);

// An unknown zone falls back to UTC rather than failing here; the tests then show it through wrong
// hours, such as 07:08 where Tokyo expects 16:08.
TimeZone namedZone(const char* id) {
    return TimeZone::named(id).value_or(TimeZone::utc());
}

// Text in single quotes is copied literally. Russian shows why MMMM and LLLL differ: beside a day
// number the month is in the genitive ("марта"), standing alone it is nominative ("март").
TEST(DateFormatter, PatternsByLocale) {
    struct Case {
        const char* locale;
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"en_US", "yyyy-MM-dd", "2026-03-05"},
        {"en_US", "yyyy.MM.dd", "2026.03.05"},
        {"en_US", "d MMM", "5 Mar"},
        {"en_US", "MMM d", "Mar 5"},
        {"en_US", "EEE, d MMM yyyy 'at' HH", "Thu, 5 Mar 2026 at 07"},
        {"en_US", "dd MMMM yyyy", "05 March 2026"},
        {"en_US", "hh:mm:ss a", "07:08:09 AM"},
        {"ru_RU", "d MMM", "5 мар."},
        {"ru_RU", "dd MMMM yyyy", "05 марта 2026"},
        {"ru_RU", "LLLL", "март"},
        {"ru_RU", "EEEE", "четверг"},
        {"de_DE", "d MMMM", "5 März"},
        {"de_DE", "EEE, d MMM yyyy 'at' HH", "Do., 5 März 2026 at 07"},
        {"fr_FR", "d MMMM", "5 mars"},
        {"fr_FR", "EEEE", "jeudi"},
        {"it_IT", "d MMMM", "5 marzo"},
        {"it_IT", "EEEE", "giovedì"},
        {"sp_SP", "d MMMM", "5 marzo"},  // the system's code for Spanish
        {"sp_SP", "EEEE", "jueves"},
        {"es_ES", "d MMM", "5 mar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.locale << " " << c.pattern);
        DateFormatter f(c.pattern, Locale(c.locale), TimeZone::utc());
        EXPECT_EQ(c.expected, f.format(kThursday));
    }
}

TEST(DateFormatter, MediumDateStyleOfTheLocale) {
    struct Case {
        const char* locale;
        const char* expected;
    };
    for (const Case& c : {Case{"en_US", "Mar 5, 2026"}, Case{"de_DE", "05.03.2026"}}) {
        SCOPED_TRACE(c.locale);
        Locale locale(c.locale);
        DateFormatter f(DateFormatter::mediumDatePattern(locale), locale, TimeZone::utc());
        EXPECT_EQ(f.format(kThursday), c.expected);
    }
    // Every locale gives a pattern that formats.
    Locale russian("ru_RU");
    // Only the year is looked for, so the exact Russian layout is left open.
    DateFormatter f(DateFormatter::mediumDatePattern(russian), russian, TimeZone::utc());
    EXPECT_NE(f.format(kThursday).find("2026"), std::string::npos);
}

// A duration is formatted as an instant counted from 1970-01-01 00:00, which works only in UTC,
// where no offset is added. 3725 seconds is 1 h 2 min 5 s, so "mm:ss" shows 02:05 and drops the
// hour.
TEST(DateFormatter, DurationsAsTimesOfDay) {
    DateFormatter f("mm:ss", Locale("en_US"), TimeZone::utc());
    EXPECT_EQ("02:05", f.format(Time::fromSeconds(3725)));
    f.setDateFormat("HH:mm:ss");
    EXPECT_EQ("01:02:05", f.format(Time::fromSeconds(3725)));
    EXPECT_EQ("00:00:59", f.format(Time::fromSeconds(59.9)));  // never rounds up
}

TEST(DateFormatter, ZoneAndDaylightSaving) {
    // The same instant either side of the Berlin spring change.
    DateFormatter f("yyyy-MM-dd HH:mm zzz", Locale("en_US"), namedZone("Europe/Berlin"));
    // 1774745940 is 00:59 UTC, one minute before the change. Sixty seconds later the local clock
    // jumps from 01:59 to 03:00 and the offset from +1 to +2.
    EXPECT_EQ("2026-03-29 01:59 GMT+1", f.format(Time::fromSeconds(1774745940)));
    EXPECT_EQ("2026-03-29 03:00 GMT+2", f.format(Time::fromSeconds(1774746000)));
    f.setTimeZone(namedZone("Asia/Tokyo"));
    EXPECT_EQ("2026-03-05 16:08 GMT+9", f.format(kThursday));
}

// Each text is parsed to an instant and formatted back to the same text. Fields absent from the
// pattern take their 1970-01-01 00:00:00 values, so "02:05" as "mm:ss" gives 2 * 60 + 5 = 125, and
// a pattern ending in HH gives the full hour. Berlin midnight on 2026-03-29 is still at +1, 3600
// seconds before UTC midnight, while noon that day is already at +2.
TEST(DateFormatter, ParsesWhatItFormats) {
    struct Case {
        const char* locale;
        const char* zone;
        const char* pattern;
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"en_US", "UTC", "yyyy-MM-dd", "2026-03-05", 1772668800},
        {"en_US", "Europe/Berlin", "yyyy-MM-dd", "2026-03-29", 1774738800},
        {"en_US", "Europe/Berlin", "yyyy-MM-dd HH:mm", "2026-03-29 12:00", 1774778400},
        {"ru_RU", "UTC", "d MMMM yyyy", "5 марта 2026", 1772668800},
        {"de_DE", "UTC", "d. MMMM yyyy", "5. März 2026", 1772668800},
        {"en_US", "UTC", "mm:ss", "02:05", 125},
        {"en_US", "UTC", "EEE, d MMM yyyy 'at' HH", "Thu, 5 Mar 2026 at 07", 1772694000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DateFormatter f(c.pattern, Locale(c.locale), namedZone(c.zone));
        auto t = f.parse(c.text);
        // Stops before the empty optional would be dereferenced.
        ASSERT_TRUE(t);
        EXPECT_DOUBLE_EQ(c.expected, t->seconds());
        EXPECT_EQ(c.text, f.format(*t));
    }
}

// The whole text must match the pattern, with nothing before or after it. Out-of-range fields are
// refused rather than carried over: 2026-02-30 doesn't become 2 March, nor 61:00 an hour and a
// minute.
TEST(DateFormatter, ParseIsStrict) {
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy-MM-dd", ""},
        {"yyyy-MM-dd", "garbage"},
        {"yyyy-MM-dd", "2026-13-01"},
        {"yyyy-MM-dd", "2026-02-30"},
        {"yyyy-MM-dd", "2026-03-05 trailing"},
        {"yyyy-MM-dd", "2026/03/05"},
        {"yyyy-MM-dd", " 2026-03-05"},
        {"yyyy-MM-dd", "2026-03"},
        {"mm:ss", "61:00"},
        {"HH:mm:ss", "25:00:00"},
        {"d MMMM yyyy", "5 Brumaire 2026"},
        {"yyyy-MM-dd", "\xff\xfe\xfd"},  // not UTF-8
    };
    for (const auto& [pattern, text] : cases) {
        SCOPED_TRACE(::testing::Message() << pattern << " / " << text);
        DateFormatter f(pattern, Locale("en_US"), TimeZone::utc());
        EXPECT_FALSE(f.parse(text));
    }
}

TEST(DateFormatter, NoPatternGivesEmptyText) {
    DateFormatter f("", Locale("en_US"), TimeZone::utc());
    EXPECT_EQ("", f.format(kThursday));
    EXPECT_FALSE(f.parse("2026"));
}

// Formatting before each setter call makes sure there is a formatter already in use, so a setter
// that left the old one in place would show up as text in the previous language or pattern.
TEST(DateFormatter, SettingsRebuildTheCachedFormatter) {
    DateFormatter f("d MMMM", Locale("en_US"), TimeZone::utc());
    EXPECT_EQ("5 March", f.format(kThursday));
    f.setLocale(Locale("ru_RU"));
    EXPECT_EQ("5 марта", f.format(kThursday));
    f.setDateFormat("LLLL");
    EXPECT_EQ("март", f.format(kThursday));
    // Copied while set to Russian and LLLL; the later switch to French must reach only the
    // original.
    DateFormatter copy = f;
    f.setLocale(Locale("fr_FR"));
    EXPECT_EQ("mars", f.format(kThursday));
    EXPECT_EQ("март", copy.format(kThursday));
}

// One formatter names the current locale and zone explicitly, the other leaves them out, and both
// must agree. 07:08 UTC is 16:08 in Tokyo, hence the 16.
TEST(DateFormatter, DefaultsComeFromCurrentLocaleAndDefaultZone) {
    Locale::setCurrent(Locale("it_IT"));
    TimeZone::setDefault(namedZone("Asia/Tokyo"));
    DateFormatter f("d MMMM HH", Locale::current(), TimeZone::defaultTimeZone());
    DateFormatter g("d MMMM HH");
    EXPECT_EQ("5 marzo 16", g.format(kThursday));
    EXPECT_EQ(f.format(kThursday), g.format(kThursday));
    // Both settings are process-wide, so they are cleared for later tests. The checks above use
    // EXPECT, which lets a failing run still get here.
    Locale::setCurrent(std::nullopt);
    TimeZone::setDefault(std::nullopt);
}

TEST(DateFormatter, SharedAcrossThreads) {
    DateFormatter f("yyyy-MM-dd HH:mm:ss", Locale("en_US"), TimeZone::utc());
    std::vector<std::thread> threads;
    // One counter per thread, sized up front, so the threads write to separate elements and need
    // no lock.
    std::vector<int> wrong(4, 0);
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs.
        threads.emplace_back([&, i] {
            for (int n = 0; n < 200; ++n) {
                // Each thread works on its own day, so a result leaking from another thread is off
                // by at least 86400 seconds and gets counted.
                Time t = kThursday + 86400.0 * i;
                auto back = f.parse(f.format(t));
                if (!back || back->seconds() != 1772694489 + 86400.0 * i) ++wrong[i];
            }
        });
    }
    // The counters may be read only after every thread has finished.
    for (auto& t : threads) t.join();
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), wrong);
}

// Names come in calendar order from January at index 0, so May is index 4. Russian separates the
// form used inside a date ("мая") from the one standing alone ("май").
TEST(DateFormatter, MonthSymbols) {
    using C = DateFormatter::Context;
    using W = DateFormatter::Width;
    struct Case {
        const char* locale;
        C context;
        W width;
        const char* january;
        const char* may;
    };
    const Case cases[] = {
        {"en_US", C::Format, W::Wide, "January", "May"},
        {"en_US", C::Format, W::Abbreviated, "Jan", "May"},
        {"ru_RU", C::Format, W::Wide, "января", "мая"},
        {"ru_RU", C::Standalone, W::Wide, "январь", "май"},
        {"ru_RU", C::Standalone, W::Abbreviated, "янв.", "май"},
        {"de_DE", C::Format, W::Wide, "Januar", "Mai"},
        {"fr_FR", C::Format, W::Wide, "janvier", "mai"},
        {"it_IT", C::Standalone, W::Wide, "gennaio", "maggio"},
        {"sp_SP", C::Format, W::Wide, "enero", "mayo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.locale << " context " << int(c.context) << " width " << int(c.width));
        auto months = DateFormatter::monthSymbols(Locale(c.locale), c.context, c.width);
        // Guards the fixed indexes below against a short list.
        ASSERT_EQ(12u, months.size());
        EXPECT_EQ(c.january, months[0]);
        EXPECT_EQ(c.may, months[4]);
    }
    // The symbol getters depend on the locale, not the pattern, so an empty pattern will do.
    // Without arguments they give the wide names; index 2 is March.
    DateFormatter ru("", Locale("ru_RU"), TimeZone::utc());
    EXPECT_EQ("марта", ru.monthSymbols()[2]);
    EXPECT_EQ("март", ru.standaloneMonthSymbols()[2]);
}

// Index 0 is Sunday whatever the locale's own first day of the week, so Monday is 1 and Saturday
// 6, even in French, where calendars start on Monday.
TEST(DateFormatter, WeekdaySymbolsStartOnSunday) {
    using C = DateFormatter::Context;
    using W = DateFormatter::Width;
    struct Case {
        const char* locale;
        C context;
        W width;
        const char* sunday;
        const char* monday;
    };
    const Case cases[] = {
        {"en_US", C::Format, W::Wide, "Sunday", "Monday"},
        {"en_US", C::Format, W::Abbreviated, "Sun", "Mon"},
        {"ru_RU", C::Format, W::Wide, "воскресенье", "понедельник"},
        {"ru_RU", C::Standalone, W::Abbreviated, "вс", "пн"},
        {"de_DE", C::Format, W::Wide, "Sonntag", "Montag"},
        {"sp_SP", C::Format, W::Wide, "domingo", "lunes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.locale << " context " << int(c.context) << " width " << int(c.width));
        auto days = DateFormatter::weekdaySymbols(Locale(c.locale), c.context, c.width);
        ASSERT_EQ(7u, days.size());
        EXPECT_EQ(c.sunday, days[0]);
        EXPECT_EQ(c.monday, days[1]);
    }
    DateFormatter fr("", Locale("fr_FR"), TimeZone::utc());
    EXPECT_EQ("samedi", fr.weekdaySymbols()[6]);
    EXPECT_EQ("sam.", fr.shortWeekdaySymbols()[6]);
}

}  // namespace
}  // namespace base
