#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/Time.h"

// Dates, durations, number texts and body-measure units. Stateless class operations on the
// user's current calendar, locale and zone. Main thread.
class GeneralUtils {
  public:
    // Dates.
    static std::optional<base::Time> stringToDate(const std::string& text);  // "yyyy-MM-dd"
    static std::optional<base::Time> stringToServerDate(
        const std::string& text);                      // "yyyy.MM.dd", next day
    static std::string dateToString(base::Time date);  // "yyyy-MM-dd HH:mm"
    static std::string dateToStringSimple(base::Time date,
                                          bool useRussianStyle);     // "d MMM" / "MMM d"
    static std::string dateToStringWithoutMinutes(base::Time date);  // "EEE, d MMM yyyy 'at' HH"
    // YES when the date's calendar day is today or later.
    static bool dateInFuture(base::Time date);
    static bool isEqualToDateIgnoringTime(base::Time date);
    static bool isDateIsToday(base::Time date) { return isEqualToDateIgnoringTime(date); }
    // n calendar days after the date (the same wall time across daylight saving changes).
    static base::Time dateForDay(std::uint64_t days, base::Time date);
    // Signed whole units between the two dates, each first cut to its day (minutes: its minute).
    static long daysFrom(base::Time from, base::Time to);
    static long weeksFrom(base::Time from, base::Time to);
    static long monthFrom(base::Time from, base::Time to);
    static long minutesFrom(base::Time from, base::Time to);

    // Durations in whole seconds.
    static std::string timeToString(std::uint64_t seconds);  // "mm:ss", from an hour "HH:mm:ss"
    static std::string timeToStringWithHours(std::uint64_t seconds);  // "HH:mm:ss"
    static std::string timeToMinutes(std::uint64_t seconds);          // "m"

    // Numbers.
    static std::string floatToStrWithDigits(unsigned digits, float value);
    static float floatToNumberWithDigits(unsigned digits, float value);
    // "0" for exactly 0; else "%.1f" with trailing zeros and a trailing point removed.
    static std::string floatToString(float value);
    // The same without the shortcut for 0 (the instance form).
    static std::string floatToStringNoShortcut(float value);
    // NO: "%.f"; YES: "%f" with trailing zeros removed.
    static std::string floatToString(float value, bool removeZero);

    // Units.
    static std::string funtsToKilos(const std::string& pounds);
    static std::string kilosToFunts(const std::string& kilos);
    static std::uint64_t funtsToKg(std::uint64_t pounds);
    static std::string inchToCentim(const std::string& inches);
    static std::uint64_t inchToCm(std::uint64_t inches);
    static std::string centimToInch(const std::string& centimetres);
    // "inches": feet’inches -> whole centimetres; "cm": centimetres -> feet’inches; else none.
    static std::optional<std::string> returnRightMetric(const std::string& height,
                                                        const std::string& unit);
};

// The date additions: a same-day-as-today test and the current date.
class NSDateAdditions {
  public:
    static bool isToday(base::Time date);
    static base::Time ServerDate();
};
