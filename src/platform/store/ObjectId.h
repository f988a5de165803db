#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace store {

// A stable identity of one stored object: its hierarchy's table and its primary key. Assigned
// at insert and kept across saves and restarts.
struct ObjectId {
    int root = -1;  // index of the hierarchy root among the model's roots
    std::int64_t pk = 0;

    bool isValid() const { return root >= 0 && pk > 0; }
    auto operator<=>(const ObjectId&) const = default;
    std::string description() const { return std::to_string(root) + "/" + std::to_string(pk); }
};

}  // namespace store

template <>
struct std::hash<store::ObjectId> {
    std::size_t operator()(const store::ObjectId& id) const noexcept {
        return std::hash<std::int64_t>()(id.pk) ^ (std::size_t(id.root) << 48);
    }
};
