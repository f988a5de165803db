#pragma once

#include <string>

namespace base::text {

// The language's plural category of the count, by ICU's plural rules: "zero", "one", "two",
// "few", "many" or "other" ("one" for 1 in English, "few" for 3 and "many" for 5 in Russian).
// "other" when the locale has no rules. Strings tables hold a counted text's forms as
// "<key>.<category>".
std::string pluralCategory(double count, const std::string& locale);

}  // namespace base::text
