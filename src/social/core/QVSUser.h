#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/store/EntityObject.h"

// A user of the social service, as the store keeps it.
class QVSUser : public store::EntityObject {
  public:
    static constexpr const char* kEntityName = "QVSUser";
    using EntityObject::EntityObject;
    using Completion = std::function<void(const std::optional<base::Error>&, const QVSUser&)>;

    std::optional<std::int64_t> userId() const;
    std::string name() const { return getString("name"); }
    std::string email() const { return getString("email"); }
    std::string pictureUrl() const { return getString("pictureUrl"); }
    std::int64_t photoCount() const { return getInt("photoCount"); }
    std::int64_t followerCount() const { return getInt("followerCount"); }

    // The stored user whose e-mail is the session's, ignoring case; empty when none.
    static QVSUser currentUser();
    static QVSUser userWithId(std::int64_t userId);

    // Logins and registration: the reply's user becomes the current user. Without a device id
    // the completion gets 601 and nothing is sent.
    static void loginUserWithEmail(const std::string& email, const std::string& password,
                                   Completion completion);
    static void loginUserWithFacebookAccessToken(const std::string& token, Completion completion);
    static void getCurrentUserInfoWithCompletion(Completion completion);
};
