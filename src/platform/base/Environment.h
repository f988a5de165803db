#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// A variable of the process environment; set but empty counts as not set.
std::optional<std::string> environmentValue(const char* name);
// The variable's value, or `fallback` when it is not set.
std::string environmentValue(const char* name, std::string_view fallback);

}  // namespace base
