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
        built = true;
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale icuLocale(locale.identifier().c_str());
        auto f = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                         icuLocale, status);
        if (U_FAILURE(status)) {
            LOG_ERROR("bad date pattern '{}': {}", pattern, u_errorName(status));
            return nullptr;
        }
        auto calendar =
            std::make_unique<icu::GregorianCalendar>(makeIcuZone(zone), icuLocale, status);
        if (U_FAILURE(status)) {
            LOG_ERROR("no calendar for {}: {}", locale.identifier(), u_errorName(status));
            return nullptr;
        }
        f->adoptCalendar(calendar.release());
        f->setLenient(false);
        for (auto attr :
             {UDAT_PARSE_ALLOW_WHITESPACE, UDAT_PARSE_ALLOW_NUMERIC,
              UDAT_PARSE_PARTIAL_LITERAL_MATCH, UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH}) {
            f->setBooleanAttribute(attr, false, status);
        }
        icuFormat = std::move(f);
        return icuFormat.get();
    }

    void invalidate() {
        built = false;
        icuFormat.reset();
    }

    mutable std::mutex mutex;
    std::string pattern;
    Locale locale;
    TimeZone zone;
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
    std::lock_guard lock(impl_->mutex);
    return impl_->pattern;
}

void DateFormatter::setDateFormat(std::string pattern) {
    std::lock_guard lock(impl_->mutex);
    if (pattern == impl_->pattern) return;
    impl_->pattern = std::move(pattern);
    impl_->invalidate();
}

Locale DateFormatter::locale() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->locale;
}

void DateFormatter::setLocale(const Locale& locale) {
    std::lock_guard lock(impl_->mutex);
    if (locale == impl_->locale) return;
    impl_->locale = locale;
    impl_->invalidate();
}

TimeZone DateFormatter::timeZone() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->zone;
}

void DateFormatter::setTimeZone(const TimeZone& zone) {
    std::lock_guard lock(impl_->mutex);
    if (zone == impl_->zone) return;
    impl_->zone = zone;
    impl_->invalidate();
}

std::string DateFormatter::format(Time time) const {
    std::lock_guard lock(impl_->mutex);
    icu::SimpleDateFormat* f = impl_->formatter();
    if (!f) return {};
    icu::UnicodeString out;
    f->format(std::floor(time.seconds() * 1000.0), out);
    return toUtf8(out);
}

std::optional<Time> DateFormatter::parse(std::string_view text) const {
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
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != in.length()) return std::nullopt;
    return Time::fromSeconds(d / 1000.0);
}

std::vector<std::string> DateFormatter::monthSymbols(const Locale& locale, Context context,
                                                     Width width) {
    std::vector<std::string> out;
    auto symbols = symbolsFor(locale);
    if (!symbols) return out;
    int32_t count = 0;
    const icu::UnicodeString* names =
        symbols->getMonths(count, icuContext(context), icuWidth(width));
    for (int32_t i = 0; i < count && i < 12; ++i) out.push_back(toUtf8(names[i]));
    return out;
}

std::vector<std::string> DateFormatter::weekdaySymbols(const Locale& locale, Context context,
                                                       Width width) {
    std::vector<std::string> out;
    auto symbols = symbolsFor(locale);
    if (!symbols) return out;
    int32_t count = 0;
    const icu::UnicodeString* names =
        symbols->getWeekdays(count, icuContext(context), icuWidth(width));
    // ICU's list starts with an empty entry so that UCAL_SUNDAY (1) indexes Sunday.
    for (int32_t i = 1; i < count; ++i) out.push_back(toUtf8(names[i]));
    return out;
}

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
