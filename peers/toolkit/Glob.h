#pragma once

#include <string_view>

namespace peers {

// Whole-text match where '*' stands for any run of characters (none included) and every
// other character for itself.
bool globMatch(std::string_view pattern, std::string_view text);

}  // namespace peers
