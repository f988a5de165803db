#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/store/EntityObject.h"
#include "social/core/QVSUser.h"

// A person found for the signed-in user (`user`): a Facebook friend on the network or a search
// result (`friendedUser`).
class QVSFriendship : public store::EntityObject {
  public:
    static constexpr const char* kEntityName = "QVSFriendship";
    using EntityObject::EntityObject;

    std::string facebookId() const { return getString("facebookId"); }
    std::optional<std::int64_t> userId() const { return get("userId").getInteger(); }
    std::optional<std::int64_t> friendedUserId() const {
        return get("friendedUserId").getInteger();
    }
    // Whether the signed-in user follows the person; none while unknown.
    std::optional<bool> isFollow() const {
        auto value = get("isFollow");
        if (!value.isNumber()) return std::nullopt;
        return value.boolValue();
    }
    QVSUser user() const { return getRelated<QVSUser>("user"); }
    QVSUser friendedUser() const { return getRelated<QVSUser>("friendedUser"); }
};
