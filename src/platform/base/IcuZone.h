#pragma once

// Internal to the base library: included by .cpp files that hand time zones to ICU.

#include <unicode/timezone.h>

#include "platform/base/TimeZone.h"

namespace base {

// A fresh ICU zone for a calendar or formatter to own; identifiers were checked on creation.
inline icu::TimeZone* makeIcuZone(const TimeZone& zone) {
    return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.identifier()));
}

}  // namespace base
