#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Time.h"

namespace base {

// A time zone by IANA identifier ("Europe/Berlin"), with its offsets and daylight saving rules.
class TimeZone {
  public:
    // Nothing for an identifier the zone database does not know.
    static std::optional<TimeZone> named(std::string_view identifier);
    static TimeZone utc();
    // The system's zone: TZ when it names a zone, else the host's setting, else UTC.
    static TimeZone local();
    // The process default that calendars and formatters use: the one set, else local().
    static TimeZone defaultTimeZone();
    static void setDefault(std::optional<TimeZone> zone);  // nullopt: back to local()

    const std::string& identifier() const;
    int secondsFromGMT(Time at) const;  // including daylight saving
    bool isDaylightSavingTime(Time at) const;

    bool operator==(const TimeZone& o) const { return identifier() == o.identifier(); }

  private:
    struct Impl;
    friend struct IcuZoneAccess;
    explicit TimeZone(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

}  // namespace base
