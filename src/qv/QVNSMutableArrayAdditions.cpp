/*
 * Sorts an array by the value each item holds at a dotted key path. For each comparison valueAt
 * looks up that value in both items, and compare ranks the two first by kind and then, within a
 * kind, by content.
 */
#include "qv/QVNSMutableArrayAdditions.h"

#include <algorithm>

#include "platform/base/Text.h"

namespace {

// A missing key, or a step into something that is no dictionary, yields null, so such items sort
// together with explicit nulls. The result is a reference into the item, or to the static null,
// which must outlive the call.
const base::Value& valueAt(const base::Value& item, std::string_view keyPath) {
    static const base::Value kNone;
    const base::Value* current = &item;
    for (const auto& key : base::text::split(keyPath, ".")) {
        const base::Dictionary* dict = current->getDictionary();
        if (!dict) return kNone;
        auto it = dict->find(key);
        if (it == dict->end()) return kNone;
        current = &it->second;
    }
    return *current;
}

// Kinds in the order they sort against each other.
int kind(const base::Value& v) {
    if (v.isNull()) return 0;
    if (v.isBool() || v.isInteger() || v.isDouble()) return 1;
    if (v.isString()) return 2;
    if (v.isDate()) return 3;
    return 4;
}

int compare(const base::Value& a, const base::Value& b, bool caseInsensitive) {
    int ka = kind(a), kb = kind(b);
    if (ka != kb) return ka < kb ? -1 : 1;
    switch (ka) {
        case 1: {
            // Two integers are compared as integers, because a double cannot tell neighbours above
            // 2^53 apart.
            if (a.isInteger() && b.isInteger()) {
                auto x = *a.getInteger(), y = *b.getInteger();
                return x < y ? -1 : x > y ? 1 : 0;
            }
            double x = a.isBool() ? (a.boolValue() ? 1 : 0) : *a.getDouble();
            double y = b.isBool() ? (b.boolValue() ? 1 : 0) : *b.getDouble();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        case 2:
            if (caseInsensitive)
                return base::text::compareCaseInsensitive(*a.getString(), *b.getString());
            return a.getString()->compare(*b.getString()) < 0   ? -1
                   : a.getString()->compare(*b.getString()) > 0 ? 1
                                                                : 0;
        case 3: {
            auto x = *a.getDate(), y = *b.getDate();
            return x < y ? -1 : y < x ? 1 : 0;
        }
        // Nulls, and values of the kinds not ranked above, count as equal and keep their order.
        default:
            return 0;
    }
}

}  // namespace

void QVNSMutableArrayAdditions::sortByKeyPath(base::Array& array, std::string_view keyPath,
                                              bool ascending, bool caseInsensitiveCompare) {
    std::stable_sort(array.begin(), array.end(), [&](const base::Value& a, const base::Value& b) {
        int c = compare(valueAt(a, keyPath), valueAt(b, keyPath), caseInsensitiveCompare);
        // Both directions use a strict test, as std::stable_sort requires: equal items give false
        // either way, so a descending sort also keeps their original order.
        return ascending ? c < 0 : c > 0;
    });
}
