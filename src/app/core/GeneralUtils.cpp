/*
 * Converts dates, durations, weights and lengths to and from text, and counts the days, weeks,
 * months or minutes between two times. Most date work goes through one shared formatter, whose
 * pattern is set again before each use. Date differences first cut both ends to the precision they
 * need, by formatting and parsing back. Number texts are printed with a fixed count of decimals
 * and, in several methods, lose their trailing zeros afterwards.
 */
#include "app/core/GeneralUtils.h"

#include <cmath>
#include <cstdio>

#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/Locale.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"

namespace {
// The formatter keeps the pattern of its last user, so set the pattern before formatting or
// parsing with it.
base::DateFormatter& sharedFormatter() {
    static base::SharedSlot<base::DateFormatter> formatter;
    return *formatter.get();
}

std::string formatWith(const std::string& pattern, base::Time date) {
    auto& f = sharedFormatter();
    f.setDateFormat(pattern);
    return f.format(date);
}

std::optional<base::Time> parseWith(const std::string& pattern, const std::string& text) {
    auto& f = sharedFormatter();
    f.setDateFormat(pattern);
    return f.parse(text);
}

// Formatting and parsing back drops whatever the pattern does not carry: with "yyyy-MM-dd", 14:35
// becomes the start of that day. If the text does not parse, the date is returned uncut.
base::Time normalised(base::Time date, const char* pattern) {
    return parseWith(pattern, formatWith(pattern, date)).value_or(date);
}

base::Time now() {
    return base::Clock::current()->now();
}

// Longer output would be cut at 127 characters. The largest float has 39 digits before the point,
// so even with 15 decimals it fits.
std::string printf1(const char* format, double value) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Removes zeros after the decimal point from the end, then a point left at the end.
std::string trimZeros(std::string s) {
    auto point = s.find('.');
    // Text without a point returns here, so "100" keeps its zeros; "2.500000" becomes "2.5" and
    // "3.000000" becomes "3".
    if (point == std::string::npos) return s;
    while (s.size() > point + 1 && s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string twoDigits(std::uint64_t n) {
    return printf1("%02.0f", static_cast<double>(n));
}

// Rounds half away from zero.
long roundHalfAway(double v) {
    // 2.5 gives 3 and -2.5 gives -3; a plain floor(v + 0.5) would turn -2.5 into -2.
    return static_cast<long>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}
}  // namespace

std::optional<base::Time> GeneralUtils::stringToDate(const std::string& text) {
    return parseWith("yyyy-MM-dd", text);
}

std::optional<base::Time> GeneralUtils::stringToServerDate(const std::string& text) {
    auto date = parseWith("yyyy.MM.dd", text);
    if (!date) return std::nullopt;
    // The result is the day after the one written: "31 January" in the text comes back as 1
    // February.
    return base::Calendar().add(*date, base::CalendarUnit::Day, 1);
}

std::string GeneralUtils::dateToString(base::Time date) {
    return formatWith("yyyy-MM-dd HH:mm", date);
}

std::string GeneralUtils::dateToStringSimple(base::Time date, bool useRussianStyle) {
    return formatWith(useRussianStyle ? "d MMM" : "MMM d", date);
}

std::string GeneralUtils::dateToStringWithoutMinutes(base::Time date) {
    // Uses a formatter of its own, so the shared one keeps its pattern.
    return base::DateFormatter("EEE, d MMM yyyy 'at' HH").format(date);
}

bool GeneralUtils::dateInFuture(base::Time date) {
    base::Calendar calendar;
    // The limit is the start of the day after the date, so a date earlier today still counts as
    // future and one from yesterday does not.
    return now() < calendar.add(calendar.startOfDay(date), base::CalendarUnit::Day, 1);
}

bool GeneralUtils::isEqualToDateIgnoringTime(base::Time date) {
    return base::Calendar().isSameDay(date, now());
}

base::Time GeneralUtils::dateForDay(std::uint64_t days, base::Time date) {
    // The count is narrowed to int, so it must fit one.
    return base::Calendar().add(date, base::CalendarUnit::Day, static_cast<int>(days));
}

long GeneralUtils::daysFrom(base::Time from, base::Time to) {
    // With the time of day cut off, 23:50 to 00:10 the next day counts as 1 day.
    return base::Calendar().daysBetween(normalised(from, "yyyy-MM-dd"),
                                        normalised(to, "yyyy-MM-dd"));
}

long GeneralUtils::weeksFrom(base::Time from, base::Time to) {
    // Division drops the remainder toward zero: 13 days are 1 week, and -6 days are 0.
    return daysFrom(from, to) / 7;
}

long GeneralUtils::monthFrom(base::Time from, base::Time to) {
    base::Calendar calendar;
    auto a = calendar.components(normalised(from, "yyyy-MM-dd"));
    auto b = calendar.components(normalised(to, "yyyy-MM-dd"));
    long months = (b.year - a.year) * 12L + (b.month - a.month);
    // An unfinished month is not counted: 31 January to 28 February gives 0. Going backwards, 15
    // March to 20 January starts at -2 and ends at -1.
    if (months > 0 && b.day < a.day) --months;
    if (months < 0 && b.day > a.day) ++months;
    return months;
}

long GeneralUtils::minutesFrom(base::Time from, base::Time to) {
    // Seconds are cut before subtracting, so 10:00:59 to 10:01:00 is 1 minute.
    double seconds = normalised(to, "yyyy-MM-dd HH:mm") - normalised(from, "yyyy-MM-dd HH:mm");
    return static_cast<long>(seconds / 60.0);
}

std::string GeneralUtils::timeToString(std::uint64_t n) {
    // 3599 gives "59:59"; from 3600 on the hours are added, giving "01:00:00".
    if (n < 3600) return twoDigits((n / 60) % 60) + ":" + twoDigits(n % 60);
    return timeToStringWithHours(n);
}

std::string GeneralUtils::timeToStringWithHours(std::uint64_t n) {
    // Hours restart after 23, so 86400 reads "00:00:00".
    return twoDigits((n / 3600) % 24) + ":" + twoDigits((n / 60) % 60) + ":" + twoDigits(n % 60);
}

std::string GeneralUtils::timeToMinutes(std::uint64_t n) {
    // Gives the minutes within the hour, not the total: 3700 gives "1".
    return std::to_string((n / 60) % 60);
}

std::string GeneralUtils::floatToStrWithDigits(unsigned digits, float value) {
    // The decimal separator follows the current locale, so this text is for display;
    // floatToNumberWithDigits avoids it for that reason.
    return base::text::localizedDecimal(value, static_cast<int>(std::min(digits, 15u)),
                                        base::Locale::current().identifier());
}

float GeneralUtils::floatToNumberWithDigits(unsigned digits, float value) {
    // Read back from the "." form: a locale's "," would cut "3,5" to 3.
    std::string s = printf1(("%." + std::to_string(std::min(digits, 15u)) + "f").c_str(), value);
    return base::text::floatValue(s);
}

std::string GeneralUtils::floatToString(float value) {
    // Also catches negative zero, which would otherwise print as "-0".
    if (value == 0.0f) return "0";
    return floatToStringNoShortcut(value);
}

std::string GeneralUtils::floatToStringNoShortcut(float value) {
    return trimZeros(printf1("%.1f", value));
}

std::string GeneralUtils::floatToString(float value, bool removeZero) {
    // Without removeZero the value is rounded to a whole number, so 12.7 gives "13"; with it up to
    // six decimals stay, giving "12.7".
    if (!removeZero) return printf1("%.f", value);
    return trimZeros(printf1("%f", value));
}

std::string GeneralUtils::funtsToKilos(const std::string& pounds) {
    // "100" gives "45.3". The factor is not the exact inverse of the one in kilosToFunts: "45.3"
    // converts back to "99.7".
    return floatToString(base::text::floatValue(pounds) * 0.453f);
}

std::string GeneralUtils::kilosToFunts(const std::string& kilos) {
    return floatToString(base::text::floatValue(kilos) * 2.2f);
}

std::uint64_t GeneralUtils::funtsToKg(std::uint64_t pounds) {
    // The fraction is cut, not rounded: 150 gives 67.
    return static_cast<std::uint64_t>(static_cast<float>(pounds) * 0.453f);
}

std::string GeneralUtils::inchToCentim(const std::string& inches) {
    return floatToString(base::text::floatValue(inches) * 2.54f, true);
}

std::uint64_t GeneralUtils::inchToCm(std::uint64_t inches) {
    return static_cast<std::uint64_t>(static_cast<float>(inches) * 2.54f);
}

std::string GeneralUtils::centimToInch(const std::string& centimetres) {
    // Two decimals are kept even when they are zeros: "100" gives "39.37".
    return printf1("%.2f", base::text::floatValue(centimetres) * 0.3937f);
}

// The unit names what the height is in now, and the result is in the other system; an unknown unit
// gives none.
std::optional<std::string> GeneralUtils::returnRightMetric(const std::string& height,
                                                           const std::string& unit) {
    std::optional<std::string> result;
    if (unit == "inches") {
        auto parts = base::text::split(height, "\u2019");
        long feet = parts.empty() ? 0 : base::text::intValue(parts[0]);
        // Without a second part the inches are 0. "5’11" is 71 inches, or 180.34 cm, and gives
        // "180".
        long inches = parts.size() == 2 ? base::text::intValue(parts[1]) : 0;
        float cm = static_cast<float>((feet * 12 + inches) * 2.54);
        double rounded = roundHalfAway(cm * 100.0) / 100.0;
        result = printf1("%.0f", rounded);
    } else if (unit == "cm") {
        double c = base::text::floatValue(height);
        float t = static_cast<float>(c / 2.54);
        char buffer[64];
        // Above 12 inches the inches are cut: 180 cm is 70.87 inches and gives "5’10". Up to 12
        // they are rounded: 20 cm is 7.87 inches and gives "0’8".
        if (t > 12)
            std::snprintf(buffer, sizeof buffer, "%i\u2019%i", static_cast<int>(std::floor(t / 12)),
                          static_cast<int>(t) % 12);
        else
            std::snprintf(buffer, sizeof buffer, "0\u2019%li", roundHalfAway(t));
        result = buffer;
    }
    LOG_INFO("result: {}", result.value_or("(null)"));
    return result;
}

bool NSDateAdditions::isToday(base::Time date) {
    return base::Calendar().isSameDay(date, now());
}

base::Time NSDateAdditions::ServerDate() {
    // Reads the same clock as the date checks above; no server is asked.
    return now();
}
