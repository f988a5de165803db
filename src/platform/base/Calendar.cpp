#include "platform/base/Calendar.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/ures.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/IcuZone.h"
#include "platform/base/Log.h"

namespace base {

namespace {

std::unique_ptr<icu::GregorianCalendar> makeIcuCalendar(const Locale& l, const TimeZone& z) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZone> tz(makeIcuZone(z));
    auto calendar = std::make_unique<icu::GregorianCalendar>(
        tz.release(), icu::Locale(l.identifier().c_str()), status);
    if (U_FAILURE(status)) {
        LOG_ERROR("cannot make a calendar for {}: {}", l.identifier(), u_errorName(status));
        status = U_ZERO_ERROR;
        calendar = std::make_unique<icu::GregorianCalendar>(makeIcuZone(z), status);
    }
    calendar->setLenient(true);
    return calendar;
}

// Making a calendar looks up the locale's week data and the zone's rules in ICU's resources;
// a copy of one already made for the same locale and zone skips that. Every operation sets the
// time it works on, so a copy behaves as a new calendar does.
std::unique_ptr<icu::GregorianCalendar> icuCalendar(const Locale& l, const TimeZone& z) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<icu::GregorianCalendar>, std::less<>> made;
    const std::string key = l.identifier() + '\n' + z.identifier();
    std::lock_guard lock(mutex);
    auto it = made.find(key);
    if (it == made.end()) it = made.emplace(key, makeIcuCalendar(l, z)).first;
    return std::unique_ptr<icu::GregorianCalendar>(it->second->clone());
}

// How a locale numbers its weeks.
struct WeekRules {
    int firstDay = 1;  // 1 = Sunday
    int minDays = 1;   // days of the new year the first week holds at least
};

// The week rules of the locale's region, read from ICU's supplemental data as its calendars do,
// without making one: that also loads the locale's own calendar data and likely subtags.
std::optional<WeekRules> readWeekRules(const Locale& locale) {
    icu::Locale icuLocale(locale.identifier().c_str());
    std::string region = icuLocale.getCountry();
    if (region.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        icuLocale.addLikelySubtags(status);
        if (U_SUCCESS(status)) region = icuLocale.getCountry();
    }
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle* data = ures_openDirect(nullptr, "supplementalData", &status);
    UResourceBundle* weekData = ures_getByKey(data, "weekData", nullptr, &status);
    UResourceBundle* rules = nullptr;
    if (U_SUCCESS(status) && !region.empty()) {
        rules = ures_getByKey(weekData, region.c_str(), nullptr, &status);
        if (status == U_MISSING_RESOURCE_ERROR) {  // a region of the world's default
            ures_close(rules);
            rules = nullptr;
            status = U_ZERO_ERROR;
        }
    }
    if (U_SUCCESS(status) && !rules) rules = ures_getByKey(weekData, "001", nullptr, &status);
    std::optional<WeekRules> found;
    int32_t length = 0;
    const int32_t* values =
        U_SUCCESS(status) ? ures_getIntVector(rules, &length, &status) : nullptr;
    if (U_SUCCESS(status) && values && length >= 2 && values[0] >= 1 && values[0] <= 7 &&
        values[1] >= 1 && values[1] <= 7)
        found = WeekRules{values[0], values[1]};
    ures_close(rules);
    ures_close(weekData);
    ures_close(data);
    return found;
}

// Kept per locale; a locale with keywords (a region or first day chosen apart) asks a calendar.
std::optional<WeekRules> weekRulesFor(const Locale& locale) {
    if (locale.identifier().find('@') != std::string::npos) return std::nullopt;
    static std::mutex mutex;
    static std::map<std::string, std::optional<WeekRules>, std::less<>> known;
    std::lock_guard lock(mutex);
    auto it = known.find(locale.identifier());
    if (it == known.end()) it = known.emplace(locale.identifier(), readWeekRules(locale)).first;
    return it->second;
}

// ICU works in whole milliseconds; the rest of a Time is carried over unchanged.
struct Millis {
    explicit Millis(Time t) {
        double ms = t.seconds() * 1000.0;
        whole = std::floor(ms);
        rest = ms - whole;
    }
    Time with(UDate udate) const { return Time::fromSeconds((udate + rest) / 1000.0); }
    UDate whole;
    double rest;
};

UCalendarDateFields fieldFor(CalendarUnit unit) {
    switch (unit) {
        case CalendarUnit::Year:
            return UCAL_YEAR;
        case CalendarUnit::Month:
            return UCAL_MONTH;
        default:
            return UCAL_DATE;
    }
}

// Gregorian arithmetic on milliseconds since 1970 in UTC. ICU's calendar is Julian before
// 1582-10-15 and counts the days and weeks of 1582 without the ten it skipped: moments before
// 1583, and far future ones, are left to it.
namespace utc {

constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kFirstDay = -141'349;  // 1583-01-01
constexpr std::int64_t kEndDay = 2'932'897;   // 10000-01-01

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool inRange(std::int64_t ms) {
    return ms >= kFirstDay * kDay && ms < kEndDay * kDay;
}
bool inRange(double ms) {
    return ms >= double(kFirstDay * kDay) && ms < double(kEndDay * kDay);
}

bool isLeap(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}
int daysInYear(std::int64_t year) {
    return isLeap(year) ? 366 : 365;
}
int daysInMonth(std::int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

struct Civil {
    std::int64_t year;
    int month;  // 1-12
    int day;    // 1-31
};

// Days since 1970-01-01 of a date whose month and day may run over (month 13, day 0).
std::int64_t daysFrom(std::int64_t year, std::int64_t month, std::int64_t day) {
    year += floorDiv(month - 1, 12);
    month -= 12 * floorDiv(month - 1, 12);
    // Years from March, so that February's leap day ends a year.
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468 + (day - 1);
}

Civil civil(std::int64_t days) {
    days += 719'468;
    const std::int64_t era = floorDiv(days, 146'097);
    const std::int64_t dayOfEra = days - era * 146'097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t m = (5 * dayOfYear + 2) / 153;  // from March
    const int day = int(dayOfYear - (153 * m + 2) / 5 + 1);
    const int month = int(m < 10 ? m + 3 : m - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

int weekday(std::int64_t days) {  // 1 = Sunday; 1970-01-01 was a Thursday
    return int(days + 4 - 7 * floorDiv(days + 4, 7)) + 1;
}

// The week of the year holding a day: week 1 is the first that holds at least minDays of the
// year; days before it belong to the previous year's last week, and the days of a year's end
// to week 1 when the week they start holds minDays of the next year.
int weekOfYear(std::int64_t year, int dayOfYear, int weekday, const WeekRules& rules) {
    const int intoWeek = (weekday - rules.firstDay + 7) % 7;  // days since the week began
    auto weekIn = [&](int day) {  // counted from the week holding January 1 of that year
        const int jan1IntoWeek = ((intoWeek - (day - 1)) % 7 + 7) % 7;
        return (day - 1 + jan1IntoWeek) / 7 + (7 - jan1IntoWeek >= rules.minDays ? 1 : 0);
    };
    const int week = weekIn(dayOfYear);
    if (week == 0) return weekIn(dayOfYear + daysInYear(year - 1));
    const int yearLength = daysInYear(year);
    const int daysToWeekEnd = 6 - intoWeek;
    const int intoNextYear = dayOfYear + daysToWeekEnd - yearLength;  // days of the week after it
    if (intoNextYear > 0 && intoNextYear >= rules.minDays) return 1;
    return week;
}

// The calendar's operations in UTC; nothing where ICU's Julian dates or range limits take over.

std::optional<std::int64_t> wholeMillis(Time time) {
    const Millis ms(time);
    if (!inRange(ms.whole)) return std::nullopt;
    return std::int64_t(ms.whole);
}

DateComponents components(std::int64_t ms, const WeekRules& rules) {
    const std::int64_t days = floorDiv(ms, kDay);
    const std::int64_t inDay = ms - days * kDay;
    const Civil date = civil(days);
    DateComponents c;
    c.year = int(date.year);
    c.month = date.month;
    c.day = date.day;
    c.hour = int(inDay / 3'600'000);
    c.minute = int(inDay / 60'000 % 60);
    c.second = int(inDay / 1000 % 60);
    c.weekday = weekday(days);
    const int dayOfYear = int(days - daysFrom(date.year, 1, 1)) + 1;
    c.weekOfYear = weekOfYear(date.year, dayOfYear, c.weekday, rules);
    return c;
}

std::optional<std::int64_t> date(const DateComponents& c) {
    const std::int64_t days = daysFrom(c.year, c.month, c.day);
    // ICU works out a day the fields name before 1583 by its own rules.
    if (days < kFirstDay || days >= kEndDay) return std::nullopt;
    const std::int64_t ms =
        days * kDay + ((std::int64_t(c.hour) * 60 + c.minute) * 60 + c.second) * 1000;
    if (!inRange(ms)) return std::nullopt;
    return ms;
}

// Months (or years as twelve of them) added, the day pinned to the new month's length.
std::optional<std::int64_t> addMonths(std::int64_t ms, std::int64_t months) {
    const std::int64_t days = floorDiv(ms, kDay);
    const Civil from = civil(days);
    const std::int64_t index = from.year * 12 + (from.month - 1) + months;
    const std::int64_t year = floorDiv(index, 12);
    if (year < 1583 || year >= 10000) return std::nullopt;
    const int month = int(index - year * 12) + 1;
    const int day = std::min(from.day, daysInMonth(year, month));
    const std::int64_t result = daysFrom(year, month, day) * kDay + (ms - days * kDay);
    if (!inRange(result)) return std::nullopt;
    return result;
}

std::optional<std::int64_t> add(std::int64_t ms, CalendarUnit unit, std::int64_t amount) {
    switch (unit) {
        case CalendarUnit::Year:
            return addMonths(ms, amount * 12);
        case CalendarUnit::Month:
            return addMonths(ms, amount);
        case CalendarUnit::Week:
            amount *= 7;
            [[fallthrough]];
        default: {
            const std::int64_t result = ms + amount * kDay;
            if (!inRange(result)) return std::nullopt;
            return result;
        }
    }
}

}  // namespace utc

}  // namespace

struct Calendar::Impl {
    Impl(const Locale& l, const TimeZone& z) : locale(l), zone(z), utc(IcuZoneAccess::isUtc(z)) {}

    // Under `mutex`: the ICU calendar, made on first use.
    icu::GregorianCalendar& icu() {
        if (!calendar) calendar = icuCalendar(locale, zone);
        return *calendar;
    }
    // Under `mutex`.
    const WeekRules& weekRules() {
        if (!rules) {
            if (auto known = weekRulesFor(locale)) {
                rules = *known;
            } else {
                rules = WeekRules{int(icu().getFirstDayOfWeek()),
                                  int(icu().getMinimalDaysInFirstWeek())};
            }
        }
        return *rules;
    }

    Locale locale;
    TimeZone zone;
    // In UTC the Gregorian dates of ICU's range are plain arithmetic, and a calendar that only
    // works on those never makes an ICU one.
    const bool utc;
    std::mutex mutex;  // icu::Calendar keeps state between set and get
    std::unique_ptr<icu::GregorianCalendar> calendar;
    std::optional<WeekRules> rules;
};

Calendar::Calendar() : Calendar(Locale::current(), TimeZone::defaultTimeZone()) {}

Calendar::Calendar(const Locale& locale, const TimeZone& zone)
    : impl_(std::make_shared<Impl>(locale, zone)) {}

const Locale& Calendar::locale() const {
    return impl_->locale;
}
const TimeZone& Calendar::timeZone() const {
    return impl_->zone;
}

int Calendar::firstWeekday() const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->utc) return impl_->weekRules().firstDay;
    return impl_->icu().getFirstDayOfWeek();
}

DateComponents Calendar::components(Time time) const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->utc) {
        if (auto ms = utc::wholeMillis(time)) return utc::components(*ms, impl_->weekRules());
    }
    auto& cal = impl_->icu();
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(Millis(time).whole, status);
    DateComponents c;
    // Before year 1 ICU counts years down in the BC era; give the astronomical year instead.
    c.year = cal.get(UCAL_EXTENDED_YEAR, status);
    c.month = cal.get(UCAL_MONTH, status) + 1;
    c.day = cal.get(UCAL_DATE, status);
    c.hour = cal.get(UCAL_HOUR_OF_DAY, status);
    c.minute = cal.get(UCAL_MINUTE, status);
    c.second = cal.get(UCAL_SECOND, status);
    c.weekday = cal.get(UCAL_DAY_OF_WEEK, status);
    c.weekOfYear = cal.get(UCAL_WEEK_OF_YEAR, status);
    if (U_FAILURE(status)) LOG_ERROR("calendar fields: {}", u_errorName(status));
    return c;
}

Time Calendar::date(const DateComponents& c) const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->utc) {
        if (auto ms = utc::date(c)) return Time::fromSeconds(double(*ms) / 1000.0);
    }
    auto& cal = impl_->icu();
    cal.clear();
    cal.set(UCAL_EXTENDED_YEAR, c.year);
    cal.set(UCAL_MONTH, c.month - 1);
    cal.set(UCAL_DATE, c.day);
    cal.set(UCAL_HOUR_OF_DAY, c.hour);
    cal.set(UCAL_MINUTE, c.minute);
    cal.set(UCAL_SECOND, c.second);
    cal.set(UCAL_MILLISECOND, 0);
    UErrorCode status = U_ZERO_ERROR;
    UDate d = cal.getTime(status);
    if (U_FAILURE(status)) {
        LOG_ERROR("no date for {}-{}-{}: {}", c.year, c.month, c.day, u_errorName(status));
        return Time();
    }
    return Time::fromSeconds(d / 1000.0);
}

Time Calendar::add(Time time, CalendarUnit unit, int amount) const {
    switch (unit) {
        case CalendarUnit::Hour:
            return time + 3600.0 * amount;
        case CalendarUnit::Minute:
            return time + 60.0 * amount;
        case CalendarUnit::Second:
            return time + double(amount);
        default:
            break;
    }
    std::lock_guard lock(impl_->mutex);
    Millis ms(time);
    if (impl_->utc) {
        if (auto from = utc::wholeMillis(time))
            if (auto to = utc::add(*from, unit, amount)) return ms.with(UDate(*to));
    }
    auto& cal = impl_->icu();
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(ms.whole, status);
    cal.add(fieldFor(unit), unit == CalendarUnit::Week ? amount * 7 : amount, status);
    UDate d = cal.getTime(status);
    if (U_FAILURE(status)) {
        LOG_ERROR("calendar addition failed: {}", u_errorName(status));
        return time;
    }
    return ms.with(d);
}

Time Calendar::startOfDay(Time time) const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->utc) {
        if (auto ms = utc::wholeMillis(time))
            return Time::fromSeconds(double(utc::floorDiv(*ms, utc::kDay) * utc::kDay) / 1000.0);
    }
    auto& cal = impl_->icu();
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(Millis(time).whole, status);
    cal.set(UCAL_HOUR_OF_DAY, 0);
    cal.set(UCAL_MINUTE, 0);
    cal.set(UCAL_SECOND, 0);
    cal.set(UCAL_MILLISECOND, 0);
    UDate d = cal.getTime(status);
    if (U_FAILURE(status)) return time;
    return Time::fromSeconds(d / 1000.0);
}

int Calendar::daysBetween(Time from, Time to) const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->utc) {
        auto a = utc::wholeMillis(from), b = utc::wholeMillis(to);
        if (a && b) return int(utc::floorDiv(*b, utc::kDay) - utc::floorDiv(*a, utc::kDay));
    }
    auto& cal = impl_->icu();
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(Millis(from).whole, status);
    int a = cal.get(UCAL_JULIAN_DAY, status);
    cal.setTime(Millis(to).whole, status);
    int b = cal.get(UCAL_JULIAN_DAY, status);
    if (U_FAILURE(status)) return 0;
    return b - a;
}

bool Calendar::isSameDay(Time a, Time b) const {
    return daysBetween(a, b) == 0;
}

}  // namespace base
