#pragma once

// The one header that brings in nlohmann::json, for libraries that work with it directly.
// Include it only from .cpp files.

#include <nlohmann/json.hpp>

#include "platform/base/Value.h"

namespace base {

// The same mapping as toJson / parseJson.
nlohmann::json toNlohmann(const Value& value);
// Nesting deeper than kMaxJsonDepth is cut off (null) with a log line.
Value fromNlohmann(const nlohmann::json& json);

}  // namespace base
