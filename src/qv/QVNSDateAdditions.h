#pragma once

#include <string>

#include "platform/base/Time.h"

// The utility library's date helpers, on the Gregorian calendar in the device's locale and time
// zone (base::Calendar()). Stateless and thread-safe.
class QVNSDateAdditions {
  public:
    enum class Style { None, Short, Medium, Long, Full };

    static base::Time dayDate(base::Time date);  // that day at 00:00
    // The first day (by the locale's first weekday) of the date's week, at 00:00.
    static base::Time weekDate(base::Time date);
    // (date - other + 604800) seconds after 1970-01-01 00:00 UTC.
    static base::Time weekDateFromDate(base::Time date, base::Time other);
    static std::string weekStringDate(base::Time date);  // the week of the year, pattern "w"
    // dayDate with n added to its day, month or year; overflow carries into the larger fields.
    static base::Time dayDateByAddingNumberOfDays(base::Time date, int n);
    static base::Time dayDateByAddingNumberOfMonths(base::Time date, int n);
    static base::Time dayDateByAddingNumberOfYears(base::Time date, int n);
    // The date's year, month, day + n and hour; minutes and seconds dropped.
    static base::Time fullDateByAddingNumberOfDays(base::Time date, int n);
    // weekDate moved by n weeks, at the date's hour.
    static base::Time dateByAddingNumberOfWeeks(base::Time date, int n);
    static base::Time timeDate(base::Time date);  // only the hour and minute (on 0001-01-01)
    static base::Time dateWithTime(base::Time date, base::Time time);  // date's day, time's h:m:s
    static base::Time dateWithSettedHour(base::Time date, int hour);   // that day at hour:00
    static std::string sqlDate(base::Time date);                       // "yyyy-MM-dd HH:mm:ss"
    static std::string dayStringWithStyle(base::Time date, Style style);
    static std::string timeStringWithStyle(base::Time date, Style style);
    // The date read as a duration since 1970: "-00:30", "01:05", "10:00".
    static std::string durationString(base::Time date);
    // Whole years from the date to now: an age.
    static int yearsBeforeNow(base::Time date);
    // Days from other's dayDate to date's dayDate (elapsed seconds / 86400, toward zero).
    static int numberOfDaysSinceDate(base::Time date, base::Time other);
    static int weekDayNumber(base::Time date);  // 1 Monday ... 7 Sunday
    static int numberOfDay(base::Time date);    // day of the month
    static int numberOfDaysInMonth(base::Time date);
    // dayPart's year, month and day with timePart's hour and minute, seconds 0.
    static base::Time dateFromComponentsDayPartAndTimePart(base::Time dayPart, base::Time timePart);
};
