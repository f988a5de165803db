#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/store/Predicate.h"

namespace store {

// Orders fetch results by an attribute or a to-one key path "relationship.attribute".
// Absent values sort first when ascending.
struct SortDescriptor {
    std::string key;
    bool ascending = true;
    bool caseInsensitive = false;
};

struct FetchRequest {
    std::string entity;
    Predicate predicate;  // empty: every object
    std::vector<SortDescriptor> sortDescriptors;
    std::size_t limit = 0;  // 0: no limit
    std::size_t offset = 0;
    bool includesSubentities = true;
    // false: only identities are read; values load on first access.
    bool includesPropertyValues = true;

    FetchRequest() = default;
    explicit FetchRequest(std::string entityName) : entity(std::move(entityName)) {}

    FetchRequest& where(Predicate p) {
        predicate = std::move(p);
        return *this;
    }
    FetchRequest& sortedBy(std::string key, bool ascending = true, bool caseInsensitive = false) {
        sortDescriptors.push_back({std::move(key), ascending, caseInsensitive});
        return *this;
    }
    FetchRequest& limitTo(std::size_t n) {
        limit = n;
        return *this;
    }
    FetchRequest& offsetBy(std::size_t n) {
        offset = n;
        return *this;
    }
    FetchRequest& identitiesOnly() {
        includesPropertyValues = false;
        return *this;
    }
};

}  // namespace store
