#include "platform/base/Calendar.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>

#include <cmath>
#include <map>
#include <mutex>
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

}  // namespace

struct Calendar::Impl {
    Impl(const Locale& l, const TimeZone& z) : locale(l), zone(z), calendar(icuCalendar(l, z)) {}

    Locale locale;
    TimeZone zone;
    std::mutex mutex;  // icu::Calendar keeps state between set and get
    std::unique_ptr<icu::GregorianCalendar> calendar;
};

namespace {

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

}  // namespace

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
    return impl_->calendar->getFirstDayOfWeek();
}

DateComponents Calendar::components(Time time) const {
    std::lock_guard lock(impl_->mutex);
    auto& cal = *impl_->calendar;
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
    auto& cal = *impl_->calendar;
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
    auto& cal = *impl_->calendar;
    Millis ms(time);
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
    auto& cal = *impl_->calendar;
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
    auto& cal = *impl_->calendar;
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
