#pragma once

#include <string>
#include <string_view>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

namespace base {

// Property lists, XML or binary. Dates are converted between the plist epoch (2001) and ours
// (1970). Integers are signed 64-bit; a binary "UID" reads as {"CF$UID": n}.

// Detects the kind from the bytes. Malformed input gives kMalformedPlistError and a log line.
Result<Value> parsePlist(const Data& bytes);
Result<Value> parsePlist(std::string_view bytes);

// Null and object values (and strings holding a NUL, dates outside what a plist date holds)
// cannot go into a plist: kUnsupportedValueError, naming the key path ("items[2].name").
Result<std::string> toXmlPlist(const Value& value);
Result<Data> toBinaryPlist(const Value& value);

// Plist dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr double kPlistEpochSince1970 = 978307200.0;

}  // namespace base
