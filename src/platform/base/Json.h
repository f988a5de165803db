#pragma once

#include <string>
#include <string_view>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

namespace base {

// Parses JSON text (any value at the top, as with fragments allowed). Integers stay integers
// (unsigned ones beyond the int64 range become doubles), numbers with a fraction or an exponent
// are doubles. Malformed, over-deep or non-UTF-8 input gives kMalformedJsonError and a log line.
Result<Value> parseJson(std::string_view text);

// Writes JSON. Data becomes a base64 string, a date its seconds since 1970 (a double),
// objects and non-finite doubles null; invalid UTF-8 in strings is replaced by U+FFFD.
// `pretty` indents by two spaces.
std::string toJson(const Value& value, bool pretty = false);

// How deep arrays and dictionaries may nest in parsed input.
constexpr int kMaxJsonDepth = 512;

}  // namespace base
