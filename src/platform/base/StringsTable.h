#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/base/Error.h"

// Strings tables: `"key" = "value";` entries with /* */ and // comments, the escapes \" \\ \n \t
// \r \UXXXX \uXXXX, unquoted simple keys and values, and `"key";` (the value is the key). Text
// is UTF-8 or UTF-16 with a byte-order mark. A malformed table gives an error naming the line;
// no entry of it is used.
namespace base {

constexpr const char* kStringsErrorDomain = "base.strings";

using StringsTable = std::map<std::string, std::string>;

Result<StringsTable> parseStrings(std::string_view text);
Result<StringsTable> loadStringsFile(const std::string& path);

}  // namespace base
