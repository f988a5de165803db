#pragma once

#include <string>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

namespace base::detail {

// Writes a value as a binary property list ("bplist00") straight from the value tree.
Result<Data> writeBinaryPlist(const Value& value);

// The error for a value a property list cannot hold, naming its key path.
Error unsupportedPlistValue(const std::string& path, const std::string& what);

}  // namespace base::detail
