#pragma once

#include <string>

#include "platform/base/Value.h"

// NSString(Social): the short text of how long ago a server timestamp was.
class QVSSocialString {
  public:
    // Seconds since 1970 -> "3h", "2d", "1w", "5m" in the social texts' language (count and unit
    // text, "%d%@"); "" for none, less than a minute ago, or the future.
    static std::string timeElapsedString(const base::Value& secondsSince1970);
};
