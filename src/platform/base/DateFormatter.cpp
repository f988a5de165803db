/*
 * Turns times into text and back through ICU, and hands out a locale's date patterns and its month
 * and weekday names. Impl keeps the pattern, locale and zone beside the ICU formatter made from
 * them, under one mutex. The setters go through change(), which drops the formatter when a value
 * really differs; format() and parse() take the lock first and then ask formatter(), which builds
 * it again if needed. The static functions use no Impl and ask ICU afresh for the locale they are
 * given.
 */
#include "platform/base/DateFormatter.h"

#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>

#include <cctype>
#include <cmath>
#include <mutex>

#include "platform/base/IcuZone.h"
#include "platform/base/Log.h"

namespace base {

struct DateFormatter::Impl {
    Impl(std::string p, Locale l, TimeZone z)
        : pattern(std::move(p)), locale(std::move(l)), zone(std::move(z)) {}

    // Builds the ICU formatter when missing; nullptr when the pattern is invalid. Holds mutex.
    icu::SimpleDateFormat* formatter() {
        if (built) return icuFormat.get();
        // Set before the attempt, so a failure is remembered too: a bad pattern is logged once,
        // not on every format() or parse(), until a setter changes something.
        built = true;
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale icuLocale(locale.identifier().c_str());
        auto f = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                         icuLocale, status);
        if (U_FAILURE(status)) {
            LOG_ERROR("bad date pattern '{}': {}", pattern, u_errorName(status));
            return nullptr;
        }
        // An explicit Gregorian calendar, since ICU would otherwise take the locale's own: th_TH,
        // for one, counts Buddhist years.
        auto calendar =
            std::make_unique<icu::GregorianCalendar>(makeIcuZone(zone), icuLocale, status);
        if (U_FAILURE(status)) {
            LOG_ERROR("no calendar for {}: {}", locale.identifier(), u_errorName(status));
            return nullptr;
        }
        // The formatter now owns the calendar, hence release(). This comes before setLenient(),
        // which also acts on the calendar held at that moment; a calendar adopted later would stay
        // lenient and read 2024-02-30 as 1 March.
        f->adoptCalendar(calendar.release());
        f->setLenient(false);
        for (auto attr :
             {UDAT_PARSE_ALLOW_WHITESPACE, UDAT_PARSE_ALLOW_NUMERIC,
              UDAT_PARSE_PARTIAL_LITERAL_MATCH, UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH}) {
            f->setBooleanAttribute(attr, false, status);
        }
        // Stored only once fully set up, so a failure above leaves icuFormat null.
        icuFormat = std::move(f);
        return icuFormat.get();
    }

    // The caller holds mutex. Clearing `built` as well lets a pattern that failed before be
    // replaced by one that works.
    void invalidate() {
        built = false;
        icuFormat.reset();
    }

    // Sets one of the fields the formatter is built from; a change rebuilds it on next use.
    template <class T>
    void change(T Impl::*field, T value) {
        std::lock_guard lock(mutex);
        // Setting an equal value keeps the formatter already built.
        if (this->*field == value) return;
        this->*field = std::move(value);
        invalidate();
    }

    // Gives a copy, as a reference would be read after the lock is gone.
    template <class T>
    T read(T Impl::*field) const {
        std::lock_guard lock(mutex);
        return this->*field;
    }

    mutable std::mutex mutex;
    std::string pattern;
    Locale locale;
    TimeZone zone;
    // True with a null icuFormat means that the last build failed.
    bool built = false;
    std::unique_ptr<icu::SimpleDateFormat> icuFormat;
};

namespace {

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

icu::DateFormatSymbols::DtContextType icuContext(DateFormatter::Context c) {
    return c == DateFormatter::Context::Format ? icu::DateFormatSymbols::FORMAT
                                               : icu::DateFormatSymbols::STANDALONE;
}

icu::DateFormatSymbols::DtWidthType icuWidth(DateFormatter::Width w) {
    switch (w) {
        case DateFormatter::Width::Wide:
            return icu::DateFormatSymbols::WIDE;
        case DateFormatter::Width::Abbreviated:
            return icu::DateFormatSymbols::ABBREVIATED;
        case DateFormatter::Width::Narrow:
            return icu::DateFormatSymbols::NARROW;
    }
    return icu::DateFormatSymbols::WIDE;
}

// Asks for the Gregorian names whatever calendar the locale prefers; nullptr, after a log line,
// when ICU has none.
std::unique_ptr<icu::DateFormatSymbols> symbolsFor(const Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto symbols = std::make_unique<icu::DateFormatSymbols>(
        icu::Locale(locale.identifier().c_str()), "gregorian", status);
    if (U_FAILURE(status)) {
        LOG_ERROR("no date symbols for {}: {}", locale.identifier(), u_errorName(status));
        return nullptr;
    }
    return symbols;
}

// At most `most` names from ICU's list of the locale (months or weekdays), from index `first`.
template <class List>
std::vector<std::string> symbolNames(const Locale& locale, int32_t first, std::size_t most,
                                     List list) {
    std::vector<std::string> out;
    auto symbols = symbolsFor(locale);
    if (!symbols) return out;
    int32_t count = 0;
    const icu::UnicodeString* names = list(*symbols, count);
    // The names belong to `symbols`, so they are copied out as UTF-8 before it goes. For weekdays,
    // `first` 1 and `most` 7 take entries 1 to 7 of ICU's eight.
    for (int32_t i = first; i < count && out.size() < most; ++i) out.push_back(toUtf8(names[i]));
    return out;
}

}  // namespace

DateFormatter::DateFormatter() : DateFormatter(std::string()) {}

DateFormatter::DateFormatter(std::string pattern)
    : DateFormatter(std::move(pattern), Locale::current(), TimeZone::defaultTimeZone()) {}

DateFormatter::DateFormatter(std::string pattern, const Locale& locale, const TimeZone& zone)
    : impl_(std::make_unique<Impl>(std::move(pattern), locale, zone)) {}

DateFormatter::DateFormatter(const DateFormatter& other)
    : impl_(std::make_unique<Impl>(other.dateFormat(), other.locale(), other.timeZone())) {}

DateFormatter& DateFormatter::operator=(const DateFormatter& other) {
    if (this != &other)
        impl_ = std::make_unique<Impl>(other.dateFormat(), other.locale(), other.timeZone());
    return *this;
}

DateFormatter::~DateFormatter() = default;

std::string DateFormatter::dateFormat() const {
    return impl_->read(&Impl::pattern);
}

void DateFormatter::setDateFormat(std::string pattern) {
    impl_->change(&Impl::pattern, std::move(pattern));
}

Locale DateFormatter::locale() const {
    return impl_->read(&Impl::locale);
}

void DateFormatter::setLocale(const Locale& locale) {
    impl_->change(&Impl::locale, locale);
}

TimeZone DateFormatter::timeZone() const {
    return impl_->read(&Impl::zone);
}

void DateFormatter::setTimeZone(const TimeZone& zone) {
    impl_->change(&Impl::zone, zone);
}

std::string DateFormatter::format(Time time) const {
    // Held until the text is made: a setter on another thread could otherwise destroy the
    // formatter in use.
    std::lock_guard lock(impl_->mutex);
    icu::SimpleDateFormat* f = impl_->formatter();
    if (!f) return {};
    icu::UnicodeString out;
    // ICU takes milliseconds. Rounding down keeps a time within its second: 1.9999 s becomes 1999
    // ms, and "mm:ss" shows 00:01. Times before 1970 also go to the earlier millisecond: -0.0004 s
    // becomes -1 ms.
    f->format(std::floor(time.seconds() * 1000.0), out);
    return toUtf8(out);
}

std::optional<Time> DateFormatter::parse(std::string_view text) const {
    // Empty text is refused even under an empty pattern, where there would be nothing left over to
    // object to.
    if (text.empty()) return std::nullopt;
    std::lock_guard lock(impl_->mutex);
    // ICU skips leading spaces before a number even when strict; the pattern decides here.
    if (std::isspace(static_cast<unsigned char>(text.front())) &&
        (impl_->pattern.empty() ||
         !std::isspace(static_cast<unsigned char>(impl_->pattern.front()))))
        return std::nullopt;
    icu::SimpleDateFormat* f = impl_->formatter();
    if (!f) return std::nullopt;
    icu::UnicodeString in =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    icu::ParsePosition pos(0);
    UDate d = f->parse(in, pos);
    // ICU is content with a matching start, so the end is checked too: under "yyyy-MM-dd",
    // "2024-01-05x" stops at 10 of 11. Both numbers count UTF-16 units, not the bytes of `text`:
    // "5 мая" is 5 units but 8 bytes.
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != in.length()) return std::nullopt;
    return Time::fromSeconds(d / 1000.0);
}

std::string DateFormatter::mediumDatePattern(const Locale& locale) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(
        icu::DateFormat::kMedium, icu::Locale(locale.identifier().c_str())));
    // Only SimpleDateFormat can give its pattern. The cast also yields null when ICU made no
    // format at all, so one check covers both cases.
    auto simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple) return "MMM d, y";
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    std::string out;
    pattern.toUTF8String(out);
    return out;
}

std::string DateFormatter::stylePattern(const Locale& locale, bool withDate, bool withTime) {
    // From here on a time is wanted, so `withDate` alone chooses between date with time and time
    // only.
    if (!withTime) return mediumDatePattern(locale);
    const icu::Locale icuLocale(locale.identifier().c_str());
    std::unique_ptr<icu::DateFormat> format(
        withDate ? icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium,
                                                           icu::DateFormat::kShort, icuLocale)
                 : icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icuLocale));
    auto simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple) return withDate ? "MMM d, y, HH:mm" : "HH:mm";
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    std::string out;
    pattern.toUTF8String(out);
    return out;
}

std::vector<std::string> DateFormatter::monthSymbols(const Locale& locale, Context context,
                                                     Width width) {
    return symbolNames(locale, 0, 12, [&](const icu::DateFormatSymbols& s, int32_t& count) {
        return s.getMonths(count, icuContext(context), icuWidth(width));
    });
}

std::vector<std::string> DateFormatter::weekdaySymbols(const Locale& locale, Context context,
                                                       Width width) {
    // ICU's list starts with an empty entry so that UCAL_SUNDAY (1) indexes Sunday.
    return symbolNames(locale, 1, 7, [&](const icu::DateFormatSymbols& s, int32_t& count) {
        return s.getWeekdays(count, icuContext(context), icuWidth(width));
    });
}

// These overloads copy the formatter's locale under the lock and look the names up after releasing
// it; the pattern and zone play no part.
std::vector<std::string> DateFormatter::monthSymbols() const {
    return monthSymbols(locale(), Context::Format, Width::Wide);
}
std::vector<std::string> DateFormatter::shortMonthSymbols() const {
    return monthSymbols(locale(), Context::Format, Width::Abbreviated);
}
std::vector<std::string> DateFormatter::standaloneMonthSymbols() const {
    return monthSymbols(locale(), Context::Standalone, Width::Wide);
}
std::vector<std::string> DateFormatter::weekdaySymbols() const {
    return weekdaySymbols(locale(), Context::Format, Width::Wide);
}
std::vector<std::string> DateFormatter::shortWeekdaySymbols() const {
    return weekdaySymbols(locale(), Context::Format, Width::Abbreviated);
}
std::vector<std::string> DateFormatter::standaloneWeekdaySymbols() const {
    return weekdaySymbols(locale(), Context::Standalone, Width::Wide);
}

}  // namespace base
