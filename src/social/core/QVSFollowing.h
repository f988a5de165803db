/*
 * Gives typed reads of one stored follow record: the id comes from its own field, the followed
 * user through a relation, so neither is derived from the other.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "social/core/QVSUserAction.h"

// A follow record: `user` follows `followedUser`.
class QVSFollowing : public QVSUserAction {
  public:
    static constexpr const char* kEntityName = "QVSFollowing";
    using QVSUserAction::QVSUserAction;

    std::optional<std::int64_t> followedUserId() const {
        return get("followedUserId").getInteger();
    }
    QVSUser followedUser() const { return getRelated<QVSUser>("followedUser"); }
};
