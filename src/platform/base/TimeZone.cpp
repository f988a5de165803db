#include "platform/base/TimeZone.h"

#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/base/IcuZone.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"

namespace base {

// The ICU zone never changes after creation, and its const queries are thread-safe.
struct TimeZone::Impl {
    std::string identifier;
    std::unique_ptr<icu::TimeZone> zone;
};

namespace {

constexpr const char* kLocalZoneFile = "/etc/localtime";

// The one `setDefault` chose; empty when the host's zone is the default.
SharedSlot<TimeZone>& chosenZone() {
    static SharedSlot<TimeZone> slot(nullptr);
    return slot;
}

// The names of UTC in the zone database. UTC is made without the database: loading its data
// is most of a later launch's first use of ICU, and a zone of offset 0 without daylight saving
// is all UTC is, whatever its name.
bool isUtcName(std::string_view identifier) {
    for (std::string_view name :
         {"UTC", "Etc/UTC", "Etc/UCT", "UCT", "Etc/Universal", "Universal", "Etc/Zulu", "Zulu"})
        if (identifier == name) return true;
    return false;
}

std::unique_ptr<icu::TimeZone> createZone(std::string_view identifier) {
    if (identifier.empty()) return nullptr;
    if (isUtcName(identifier))
        return std::make_unique<icu::SimpleTimeZone>(
            0,
            icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(), identifier.size())));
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

// The zone file's state: its identity, time and size, and what it links to.
struct ZoneFile {
    std::string state;
    std::optional<std::string> target;
};

ZoneFile zoneFile() {
    ZoneFile file;
    struct stat st {};
    if (::lstat(kLocalZoneFile, &st) != 0) return file;
    file.state = std::to_string(st.st_ino) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
                 std::to_string(st.st_mtim.tv_nsec) + ':' + std::to_string(st.st_size) + ':';
    if (S_ISLNK(st.st_mode)) {
        char target[PATH_MAX];
        if (ssize_t n = ::readlink(kLocalZoneFile, target, sizeof target); n > 0) {
            file.target.emplace(target, std::size_t(n));
            file.state += *file.target;
        }
    }
    return file;
}

TimeZone detectLocal(const ZoneFile& file) {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        if (auto zone = TimeZone::named(zoneFromTzVariable(tz))) return *zone;
        LOG_WARNING("unknown time zone in TZ: {}", tz);
    }
    // A host in UTC (servers, containers, CI) links its zone file to UTC in the zone database:
    // that zone needs none of ICU's zone data, which detecting it would load.
    if (file.target) {
        const std::string name = zoneFromTzVariable(*file.target);
        if (isUtcName(name)) return *TimeZone::named(name);
    }
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    if (host && *host != icu::TimeZone::getUnknown()) {
        icu::UnicodeString id;
        host->getID(id);
        std::string utf8;
        id.toUTF8String(utf8);
        if (auto zone = TimeZone::named(utf8)) return *zone;
    }
    return TimeZone::utc();
}

}  // namespace

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
    auto zone = createZone(identifier);
    if (!zone) return std::nullopt;
    return TimeZone(std::make_shared<Impl>(Impl{std::string(identifier), std::move(zone)}));
}

const icu::TimeZone& IcuZoneAccess::zone(const TimeZone& zone) {
    return *zone.impl_->zone;
}

bool IcuZoneAccess::isUtc(const TimeZone& zone) {
    return isUtcName(zone.impl_->identifier);
}

TimeZone TimeZone::utc() {
    static const TimeZone zone = *named("UTC");
    return zone;
}

TimeZone TimeZone::local() {
    // Detecting the host's zone asks ICU to make one, a few hundred microseconds; the zone found
    // is kept while what it came from, TZ and the zone file, stays the same. The file is looked at
    // once a second at most: a launch asks for the zone several times.
    constexpr auto kFileLookedAtFor = std::chrono::seconds(1);
    static std::mutex mutex;
    static std::optional<TimeZone> cached;
    static std::string cachedTz;
    static ZoneFile file;
    static std::chrono::steady_clock::time_point fileLookedAt;
    const char* tz = std::getenv("TZ");
    std::lock_guard lock(mutex);
    const auto now = std::chrono::steady_clock::now();
    const std::string previousState = file.state;
    if (!cached || now - fileLookedAt >= kFileLookedAtFor) {
        file = zoneFile();
        fileLookedAt = now;
    }
    if (!cached || cachedTz != (tz ? tz : "") || file.state != previousState) {
        cached = detectLocal(file);
        cachedTz = tz ? tz : "";
    }
    return *cached;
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
