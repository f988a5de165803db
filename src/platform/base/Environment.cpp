/*
 * Copies a variable's text out of the storage getenv points to, which a later change to the
 * environment may overwrite.
 */
#include "platform/base/Environment.h"

#include <cstdlib>

namespace base {

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::string environmentValue(const char* name, std::string_view fallback) {
    return environmentValue(name).value_or(std::string(fallback));
}

}  // namespace base
