#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Locale.h"
#include "platform/base/Time.h"
#include "platform/base/TimeZone.h"

namespace base {

// Formats and parses times with ICU date patterns ("yyyy-MM-dd", "d MMM", "EEE, d MMM yyyy 'at'
// HH", "mm:ss") in a locale and a time zone, on the Gregorian calendar. The ICU objects are built
// on first use and kept until the pattern, locale or zone changes. Thread-safe.
class DateFormatter {
  public:
    enum class Context { Format, Standalone };  // "января" (in a date) vs "январь" (alone)
    enum class Width { Wide, Abbreviated, Narrow };

    DateFormatter();  // no pattern, the current locale and the default time zone
    explicit DateFormatter(std::string pattern);
    DateFormatter(std::string pattern, const Locale& locale, const TimeZone& zone);
    DateFormatter(const DateFormatter& other);
    DateFormatter& operator=(const DateFormatter& other);
    ~DateFormatter();

    std::string dateFormat() const;
    void setDateFormat(std::string pattern);
    Locale locale() const;
    void setLocale(const Locale& locale);
    TimeZone timeZone() const;
    void setTimeZone(const TimeZone& zone);

    // Empty text when the pattern is invalid.
    std::string format(Time time) const;
    // Strict: the whole text must match the pattern with valid field values, else nothing.
    // Fields the pattern lacks come from 1970-01-01 00:00:00 in the formatter's zone.
    std::optional<Time> parse(std::string_view text) const;

    std::string stringFromDate(Time time) const { return format(time); }
    std::optional<Time> dateFromString(std::string_view text) const { return parse(text); }

    // The locale's medium date style as a pattern ("MMM d, y" in en_US).
    static std::string mediumDatePattern(const Locale& locale);
    // The locale's pattern for a medium date, a short time of day, or both ("MMM d, y, h:mm a"
    // in en_US); the medium date when neither is asked for.
    static std::string stylePattern(const Locale& locale, bool withDate, bool withTime);

    // Localized names: twelve months from January, seven weekdays from Sunday.
    static std::vector<std::string> monthSymbols(const Locale& locale, Context context,
                                                 Width width);
    static std::vector<std::string> weekdaySymbols(const Locale& locale, Context context,
                                                   Width width);

    std::vector<std::string> monthSymbols() const;              // format, wide
    std::vector<std::string> shortMonthSymbols() const;         // format, abbreviated
    std::vector<std::string> standaloneMonthSymbols() const;    // standalone, wide
    std::vector<std::string> weekdaySymbols() const;            // format, wide
    std::vector<std::string> shortWeekdaySymbols() const;       // format, abbreviated
    std::vector<std::string> standaloneWeekdaySymbols() const;  // standalone, wide

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace base
