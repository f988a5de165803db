#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/Value.h"
#include "platform/store/EntityObject.h"
#include "social/core/QVSUser.h"

// A stored row that pairs a person with a moment: a follow record or a like. In a followers
// row `user` is the follower; in a like row the liker.
class QVSUserAction : public store::EntityObject {
  public:
    using EntityObject::EntityObject;

    // Seconds since 1970 as the server sent them; none when absent.
    base::Value createdAt() const { return get("createdAt"); }
    // Whether the signed-in user follows the row's person; none while unknown.
    std::optional<bool> isFollow() const {
        auto value = get("isFollow");
        if (!value.isNumber()) return std::nullopt;
        return value.boolValue();
    }
    std::optional<std::int64_t> userId() const { return get("userId").getInteger(); }
    QVSUser user() const { return getRelated<QVSUser>("user"); }

    // The person at a key path of the row ("user", "followedUser"); empty when none.
    QVSUser userAtKeyPath(const std::string& keyPath) const { return getRelated<QVSUser>(keyPath); }
};
