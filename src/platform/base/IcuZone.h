#pragma once

// Internal to the base library: included by .cpp files that hand time zones to ICU.

#include <unicode/timezone.h>

#include "platform/base/TimeZone.h"

namespace base {

// The ICU zone behind a TimeZone.
struct IcuZoneAccess {
    static const icu::TimeZone& zone(const TimeZone& zone);
    // Offset 0 and no daylight saving, made without ICU's zone data.
    static bool isUtc(const TimeZone& zone);
};

// A fresh ICU zone for a calendar or formatter to own: a copy of the one behind `zone`.
inline icu::TimeZone* makeIcuZone(const TimeZone& zone) {
    return IcuZoneAccess::zone(zone).clone();
}

}  // namespace base
