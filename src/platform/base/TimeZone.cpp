#include "platform/base/TimeZone.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>

#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"

namespace base {

// The ICU zone never changes after creation, and its const queries are thread-safe.
struct TimeZone::Impl {
    std::string identifier;
    std::unique_ptr<icu::TimeZone> zone;
};

namespace {

// The one `setDefault` chose; empty when the host's zone is the default.
SharedSlot<TimeZone>& chosenZone() {
    static SharedSlot<TimeZone> slot(nullptr);
    return slot;
}

std::unique_ptr<icu::TimeZone> createZone(std::string_view identifier) {
    if (identifier.empty()) return nullptr;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(), identifier.size()))));
    if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
    return zone;
}

// TZ may be ":Europe/Berlin" or a path into the zone database.
std::string zoneFromTzVariable(std::string_view tz) {
    if (!tz.empty() && tz.front() == ':') tz.remove_prefix(1);
    if (auto pos = tz.find("zoneinfo/"); pos != std::string_view::npos) tz.remove_prefix(pos + 9);
    return std::string(tz);
}

}  // namespace

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
    auto zone = createZone(identifier);
    if (!zone) return std::nullopt;
    return TimeZone(std::make_shared<Impl>(Impl{std::string(identifier), std::move(zone)}));
}

TimeZone TimeZone::utc() {
    static const TimeZone zone = *named("UTC");
    return zone;
}

TimeZone TimeZone::local() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        if (auto zone = named(zoneFromTzVariable(tz))) return *zone;
        LOG_WARNING("unknown time zone in TZ: {}", tz);
    }
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    if (host && *host != icu::TimeZone::getUnknown()) {
        icu::UnicodeString id;
        host->getID(id);
        std::string utf8;
        id.toUTF8String(utf8);
        if (auto zone = named(utf8)) return *zone;
    }
    return utc();
}

TimeZone TimeZone::defaultTimeZone() {
    if (auto zone = chosenZone().peek()) return *zone;
    return local();
}

void TimeZone::setDefault(std::optional<TimeZone> zone) {
    chosenZone().set(zone ? std::make_shared<TimeZone>(std::move(*zone)) : nullptr);
}

const std::string& TimeZone::identifier() const {
    return impl_->identifier;
}

int TimeZone::secondsFromGMT(Time at) const {
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    impl_->zone->getOffset(at.seconds() * 1000.0, false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    return (raw + dst) / 1000;
}

bool TimeZone::isDaylightSavingTime(Time at) const {
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    impl_->zone->getOffset(at.seconds() * 1000.0, false, raw, dst, status);
    return U_SUCCESS(status) && dst != 0;
}

}  // namespace base
