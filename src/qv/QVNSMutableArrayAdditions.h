#pragma once

#include <string_view>

#include "platform/base/Value.h"

// Sorting an array of dictionaries in place by a key path ("a.b" goes through nested
// dictionaries). Numbers compare by value (booleans as 0 and 1), strings by their UTF-8 bytes or,
// when asked, without case, dates by time; an absent value sorts first when ascending, and values
// of different kinds keep a fixed order of kinds. The sort is stable. A copy of a `base::Value`
// is already a deep copy, so arrays and dictionaries need no deep-copy helper.
class QVNSMutableArrayAdditions {
  public:
    static void sortByKeyPath(base::Array& array, std::string_view keyPath, bool ascending,
                              bool caseInsensitiveCompare = false);
};
