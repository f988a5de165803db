#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

namespace base::detail {

// The "bplist00" format, read and written straight from and to the value tree.

// Writes a value as a binary property list ("bplist00") straight from the value tree.
Result<Data> writeBinaryPlist(const Value& value);

// A record's dictionary without its null values, with `className` under `classKey` when given.
Result<Data> writeBinaryPlistRecord(const Dictionary& record, std::string_view classKey,
                                    const std::string& className);

// How deep the containers of a property list that is read may nest.
constexpr int kMaxPlistDepth = 512;

// Reads a binary property list; containers nest at most `maxDepth` deep.
Result<Value> readBinaryPlist(std::string_view bytes, int maxDepth);

// The same, but of a root dictionary only the entries named in `fields` are read whole; the
// others are given in outline (`outlineValue`). With `checkOthers` they are checked as a whole
// read would read them, so that it refuses exactly what readBinaryPlist refuses; without, only
// as far as their outline needs. Any other root is read whole.
Result<Value> readBinaryPlistFields(std::string_view bytes, int maxDepth,
                                    std::span<const std::string_view> fields, bool checkOthers);

// A value in outline: an array as as many nulls as it has items, a dictionary empty, any other
// value null.
void outlineValue(Value& value);

// The error for input that is not a readable property list (logged).
Error malformedPlist(const std::string& why);

// The error for a value a property list cannot hold, naming its key path.
Error unsupportedPlistValue(const std::string& path, const std::string& what);

}  // namespace base::detail
