#pragma once

// Internal to the store: the value rules that SQL functions and in-memory evaluation share, so
// a fetch gives the same answer whether it runs in SQLite or over unsaved objects.

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"
#include "platform/store/Entity.h"
#include "platform/store/Predicate.h"

namespace store::matching {

// The value converted to what an attribute of `type` holds; none when it cannot be.
std::optional<base::Value> coerce(const base::Value& value, AttributeType type);
// The same in place, without copying a value that fits as it is; false (value unchanged) when
// it cannot be converted.
bool coerceInPlace(base::Value& value, AttributeType type);
// Orders values as SQLite does: null, then numbers (booleans, dates), then text, then bytes.
int compare(const base::Value& a, const base::Value& b);
std::string fold(std::string_view s);
// BeginsWith / Contains / EndsWith over UTF-8 text.
bool textMatch(Predicate::Op op, std::string_view text, std::string_view pattern,
               bool caseInsensitive);
// `a op b` for Equal ... GreaterOrEqual; a null operand makes ordering comparisons false.
bool compareOp(Predicate::Op op, const base::Value& a, const base::Value& b, bool caseInsensitive);

// Transformable attributes: any Value as bytes and back (none for malformed bytes).
base::Data encodeValue(const base::Value& value);
std::optional<base::Value> decodeValue(const base::Data& bytes);

}  // namespace store::matching
