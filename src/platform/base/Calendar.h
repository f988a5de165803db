#pragma once

#include <memory>

#include "platform/base/Locale.h"
#include "platform/base/Time.h"
#include "platform/base/TimeZone.h"

namespace base {

enum class CalendarUnit { Year, Month, Week, Day, Hour, Minute, Second };

// The fields of a moment on a calendar. For Calendar::date() the fields left as they are mean
// year 1, January 1, midnight, and values out of range roll over (month 13 is January of the
// next year, second 4000 is 01:06:40).
struct DateComponents {
    int year = 1;
    int month = 1;  // 1 = January
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0;     // read only: 1 = Sunday ... 7 = Saturday
    int weekOfYear = 0;  // read only: by the locale's first weekday and minimum days

    bool operator==(const DateComponents&) const = default;
};

// A Gregorian calendar in a locale (first weekday, week numbering) and a time zone. Copies
// share their state; all operations are thread-safe.
class Calendar {
  public:
    Calendar();  // the current locale and the default time zone
    Calendar(const Locale& locale, const TimeZone& zone);
    static Calendar current() { return Calendar(); }

    const Locale& locale() const;
    const TimeZone& timeZone() const;
    int firstWeekday() const;  // 1 = Sunday, 2 = Monday

    DateComponents components(Time time) const;
    Time date(const DateComponents& components) const;

    // Calendar units (years, months, weeks, days) keep the wall-clock time across daylight
    // saving changes; a day in a month too short for it is pinned to the month's last day.
    // Hours, minutes and seconds are elapsed time.
    Time add(Time time, CalendarUnit unit, int amount) const;
    Time startOfDay(Time time) const;
    // Calendar days from the day of `from` to the day of `to`; negative when `to` is earlier.
    int daysBetween(Time from, Time to) const;
    bool isSameDay(Time a, Time b) const;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace base
