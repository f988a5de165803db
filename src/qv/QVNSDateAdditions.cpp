/*
 * Derives dates, counts and texts from a point in time. Most helpers split the time into calendar
 * fields with parts, change some and rebuild it with make, where a field not passed becomes zero.
 * Working on fields instead of adding seconds keeps the local hour right across days of 23 or 25
 * hours. The remaining helpers format text or work on plain seconds.
 */
#include "qv/QVNSDateAdditions.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/Locale.h"

namespace {

base::DateComponents parts(base::Time t) {
    return base::Calendar().components(t);
}

// Callers pass fields outside their normal range and rely on the calendar to carry them: year
// 2024, month 13, day 1 means 1 January 2025.
base::Time make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    base::DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    return base::Calendar().date(c);
}

icu::DateFormat::EStyle icuStyle(QVNSDateAdditions::Style style) {
    switch (style) {
        case QVNSDateAdditions::Style::Short:
            return icu::DateFormat::kShort;
        case QVNSDateAdditions::Style::Medium:
            return icu::DateFormat::kMedium;
        case QVNSDateAdditions::Style::Long:
            return icu::DateFormat::kLong;
        case QVNSDateAdditions::Style::Full:
            return icu::DateFormat::kFull;
        case QVNSDateAdditions::Style::None:
            break;
    }
    return icu::DateFormat::kNone;
}

// The locale's pattern for a date or a time style, formatted through base::DateFormatter.
std::string formatWithStyle(base::Time date, QVNSDateAdditions::Style style, bool isDate) {
    // None means no text at all, so icuStyle is not reached with it from here.
    if (style == QVNSDateAdditions::Style::None) return {};
    auto locale = base::Locale::current();
    icu::Locale icuLocale(locale.identifier().c_str());
    std::unique_ptr<icu::DateFormat> format(
        isDate ? icu::DateFormat::createDateInstance(icuStyle(style), icuLocale)
               : icu::DateFormat::createTimeInstance(icuStyle(style), icuLocale));
    // Only SimpleDateFormat can give out its pattern. The cast also yields null when the factory
    // returned null, so both cases end in an empty string.
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple) return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    std::string utf8;
    pattern.toUTF8String(utf8);
    return base::DateFormatter(utf8).format(date);
}

}  // namespace

base::Time QVNSDateAdditions::dayDate(base::Time date) {
    auto c = parts(date);
    return make(c.year, c.month, c.day);
}

base::Time QVNSDateAdditions::weekDate(base::Time date) {
    base::Calendar calendar;
    auto c = calendar.components(date);
    // Days to step back to the week's first day; adding 7 keeps the remainder from going negative.
    // With weeks starting on Monday (2), a Sunday (1) gives (1 - 2 + 7) % 7 = 6. The resulting day
    // may be zero or less, which carries into the month before.
    int back = (c.weekday - calendar.firstWeekday() + 7) % 7;
    return make(c.year, c.month, c.day - back);
}

base::Time QVNSDateAdditions::weekDateFromDate(base::Time date, base::Time other) {
    // 604800 is seven days in seconds, so two equal times give 1970-01-08 00:00 UTC.
    return base::Time::fromSeconds(date - other + 604800);
}

std::string QVNSDateAdditions::weekStringDate(base::Time date) {
    return base::DateFormatter("w").format(date);
}

base::Time QVNSDateAdditions::dayDateByAddingNumberOfDays(base::Time date, int n) {
    auto c = parts(date);
    return make(c.year, c.month, c.day + n);
}

base::Time QVNSDateAdditions::dayDateByAddingNumberOfMonths(base::Time date, int n) {
    auto c = parts(date);
    // The day is not clamped to the shorter month: 31 January plus one month is 31 February, which
    // carries to 2 March in a leap year and 3 March otherwise.
    return make(c.year, c.month + n, c.day);
}

base::Time QVNSDateAdditions::dayDateByAddingNumberOfYears(base::Time date, int n) {
    auto c = parts(date);
    // 29 February moved to a common year carries to 1 March.
    return make(c.year + n, c.month, c.day);
}

base::Time QVNSDateAdditions::fullDateByAddingNumberOfDays(base::Time date, int n) {
    auto c = parts(date);
    return make(c.year, c.month, c.day + n, c.hour);
}

base::Time QVNSDateAdditions::dateByAddingNumberOfWeeks(base::Time date, int n) {
    auto start = parts(weekDate(date));
    // The weekday of the date is lost, only its hour survives. With weeks starting on Monday,
    // Wednesday 15 May 2024 10:30 and n = 1 give Monday 20 May 10:00.
    return make(start.year, start.month, start.day + 7 * n, parts(date).hour);
}

base::Time QVNSDateAdditions::timeDate(base::Time date) {
    auto c = parts(date);
    // Putting every result on the same day lets two of them be compared by time of day alone.
    return make(1, 1, 1, c.hour, c.minute);
}

base::Time QVNSDateAdditions::dateWithTime(base::Time date, base::Time time) {
    auto d = parts(date);
    auto t = parts(time);
    return make(d.year, d.month, d.day, t.hour, t.minute, t.second);
}

base::Time QVNSDateAdditions::dateWithSettedHour(base::Time date, int hour) {
    auto c = parts(date);
    return make(c.year, c.month, c.day, hour);
}

std::string QVNSDateAdditions::sqlDate(base::Time date) {
    return base::DateFormatter("yyyy-MM-dd HH:mm:ss").format(date);
}

std::string QVNSDateAdditions::dayStringWithStyle(base::Time date, Style style) {
    return formatWithStyle(date, style, true);
}

std::string QVNSDateAdditions::timeStringWithStyle(base::Time date, Style style) {
    return formatWithStyle(date, style, false);
}

std::string QVNSDateAdditions::durationString(base::Time date) {
    double t = date.seconds();
    if (!std::isfinite(t)) return "00:00";
    // Bounded so the integer conversion is defined for any date.
    double a = std::min(std::fabs(t), 9.0e15);
    // Works on the absolute value and takes the sign from t when printing. For 3900 seconds, hours
    // is 1 and minutes is (3900 - 3600) / 60 = 5, printed as "01:05"; leftover seconds are
    // dropped.
    auto total = static_cast<std::int64_t>(a);
    auto hours = total / 3600;
    auto minutes = (total - hours * 3600) / 60;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%s%lld:%s%lld", t < 0 ? "-" : "", hours <= 9 ? "0" : "",
                  static_cast<long long>(hours), minutes <= 9 ? "0" : "",
                  static_cast<long long>(minutes));
    return buffer;
}

int QVNSDateAdditions::yearsBeforeNow(base::Time date) {
    auto born = parts(date);
    auto now = parts(base::Clock::current()->now());
    // Starts one year short and adds it back once this year's anniversary is reached. Born 15 June
    // 1990, the result on 14 June 2020 is 2020 - 1 - 1990 = 29, and a day later 30.
    int years = now.year - 1 - born.year;
    if (now.month > born.month || (now.month == born.month && now.day >= born.day)) ++years;
    return years;
}

int QVNSDateAdditions::numberOfDaysSinceDate(base::Time date, base::Time other) {
    // Both times are cut to midnight first, so 23:00 to 01:00 on the next day counts as one day
    // although only two hours passed. The result is negative when date lies on an earlier day.
    double seconds = dayDate(date) - dayDate(other);
    return static_cast<int>(std::trunc(seconds / 60 / 60 / 24));
}

int QVNSDateAdditions::weekDayNumber(base::Time date) {
    int weekday = parts(date).weekday;  // 1 = Sunday
    // Shifts the count from Sunday first to Monday first: Sunday 1 gives 6 % 7 + 1 = 7, and Monday
    // 2 gives 7 % 7 + 1 = 1.
    return (weekday + 5) % 7 + 1;
}

int QVNSDateAdditions::numberOfDay(base::Time date) {
    return parts(date).day;
}

int QVNSDateAdditions::numberOfDaysInMonth(base::Time date) {
    auto c = parts(date);
    // Counts from the first of this month to the first of the next, so leap years need no special
    // case: February 2024 gives 29. December asks for month 13, which carries to January.
    return base::Calendar().daysBetween(make(c.year, c.month, 1), make(c.year, c.month + 1, 1));
}

base::Time QVNSDateAdditions::dateFromComponentsDayPartAndTimePart(base::Time dayPart,
                                                                   base::Time timePart) {
    auto d = parts(dayPart);
    auto t = parts(timePart);
    return make(d.year, d.month, d.day, t.hour, t.minute);
}
