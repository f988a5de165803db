#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/store/EntityObject.h"
#include "social/core/QVSFollowChanges.h"
#include "social/core/QVSNotification.h"

// Posted on the default centre after the current user's info request ended with a reply.
constexpr const char* kQVSUserCurrentUserInfoDidUpdateNotification =
    "QVSUserCurrentUserInfoDidUpdateNotification";

// Posted on the default centre when a social object changed; the user info's "type" says what
// ("user", "following", "photo-like"...), with "userId" or "photoId".
constexpr const char* kQVSUpdatedObjectNotification = "QVSUpdatedObjectNotification";
constexpr const char* kQVSUpdatedObjectTypeKey = "type";

// A user of the social service, as the store keeps it.
class QVSUser : public store::EntityObject {
  public:
    static constexpr const char* kEntityName = "QVSUser";
    using EntityObject::EntityObject;
    using Completion = std::function<void(const std::optional<base::Error>&, const QVSUser&)>;
    using ErrorCompletion = std::function<void(const std::optional<base::Error>&)>;

    std::optional<std::int64_t> userId() const;
    std::string name() const { return getString("name"); }
    std::string email() const { return getString("email"); }
    std::string pictureUrl() const { return getString("pictureUrl"); }
    // What the service has not sent is unknown (none), never 0 or empty.
    std::optional<std::int64_t> photoCount() const { return optionalInt("photoCount"); }
    std::optional<std::int64_t> followerCount() const { return optionalInt("followerCount"); }
    std::optional<std::int64_t> followingCount() const { return optionalInt("followingCount"); }
    std::optional<bool> isFollow() const;
    std::optional<std::string> location() const { return optionalString("location"); }
    std::optional<std::int64_t> age() const { return optionalInt("age"); }
    // Seconds since 1970 (UTC).
    std::optional<double> birthday() const;
    // "M", "F" or none.
    std::optional<std::string> gender() const { return optionalString("gender"); }

    // The profile values a save writes before sending them; none clears one.
    void setName(const std::string& name) { put("name", base::Value(name)); }
    void setLocation(std::optional<std::string> location);
    void setBirthday(std::optional<double> seconds);
    void setAge(std::optional<std::int64_t> age);
    void setGender(std::optional<std::string> gender);
    // A follow change made here (shown at once, or what a follow the server accepted leaves);
    // none: unknown. Replies to requests sent before it leave it alone (QVSFollowChanges).
    void setIsFollow(std::optional<bool> follows);
    // The state a reply to a request sent at `sent` gives, unless it changed here since.
    void setIsFollowFromReply(std::optional<bool> follows, QVSFollowChanges::Mark sent);

    // Whether the picture is the service's placeholder of a user without one (a URL whose last
    // path component is "anonymous.jpg").
    static constexpr const char* kPlaceholderPictureName = "anonymous.jpg";
    bool hasPlaceholderPicture() const;
    static bool isPlaceholderPictureUrl(const std::string& url);

    // The stored user whose e-mail is the session's, ignoring case; empty when none.
    static QVSUser currentUser();
    // The stored user, or a new unsaved one holding the id in the default context.
    static QVSUser userWithId(std::int64_t userId);

    // The downloaded picture (named by a hash of the URL), when it exists; the download.
    std::optional<std::string> localPicturePath() const;
    void loadPictureWithCompletion(ErrorCompletion completion) const;

    // Follow records by the other user's name (case ignored); search and Facebook results by
    // the found user's id, highest first; notifications newest first.
    std::vector<store::ObjectPtr> sortedFollowers() const;
    std::vector<store::ObjectPtr> sortedFollowing() const;
    std::vector<store::ObjectPtr> sortedFriending() const;
    std::vector<QVSNotification> sortedNotifications() const;

    // Lists mapped into the store with this user as the owner. Every completion gets the
    // exchange's error or the server's status (SSO domain), or none. Exchange errors go to the
    // manager's alerts, and for getUserInfoWithCompletion a status's too.
    static void getAdditionalUserInfoWithRouteName(const std::string& routeName,
                                                   const QVSUser& object,
                                                   const base::Dictionary& params,
                                                   ErrorCompletion completion);
    void getUserInfoWithCompletion(ErrorCompletion completion) const;
    void getUserFollowersWithCompletion(ErrorCompletion completion) const;
    void getUserFollowingWithCompletion(ErrorCompletion completion) const;
    void getUserFacebookFriendsWithCompletion(ErrorCompletion completion) const;
    // The results replace this user's (the current user's) `friending`.
    void searchUsers(const std::string& text, ErrorCompletion withCompletion) const;
    static void getCurrentUserNotificationsWithCompletion(ErrorCompletion completion);
    // Not mapped: the calling screen changes `isFollow` and the counts.
    void postFollowWithCompletion(ErrorCompletion completion) const;
    void postUnfollowWithCompletion(ErrorCompletion completion) const;
    // Reports the user; the complaint marker is made only when the server accepted.
    void postComplaintWithHandler(ErrorCompletion handler) const;

    // Logins and registration: the reply's user becomes the current user. Without a device id
    // the completion gets 601 and nothing is sent.
    static void loginUserWithEmail(const std::string& email, const std::string& password,
                                   Completion completion);
    static void loginUserWithFacebookAccessToken(const std::string& token, Completion completion);
    // After a reply (whatever its status), QVSUserCurrentUserInfoDidUpdateNotification follows
    // the completion on the main loop.
    static void getCurrentUserInfoWithCompletion(Completion completion);
    // A new account: "email", "password", "name", "birthday" (when given), "gender" "M" for 1 and
    // "F" for 2, "location" (when given). Without a device id: 601, nothing sent.
    static void registerUserWithEmail(const std::string& email, const std::string& name,
                                      const std::string& password, std::int64_t gender,
                                      const std::string& location, std::optional<double> birthday,
                                      Completion completion);
    // Password and e-mail changes update the session (and the stored user's e-mail) once the
    // server accepted; the reset only asks the server. The completion gets the error.
    static void changeUserPasswordWithPassword(const std::string& password,
                                               const std::string& oldPassword,
                                               ErrorCompletion completion);
    static void changeUserEmailWithEmail(const std::string& email, const std::string& password,
                                         ErrorCompletion completion);
    static void resetUserPasswordWithEmail(const std::string& email, ErrorCompletion completion);

    // Sends this user's "name", "gender", "location" and "birthday" to "user/info"; the reply
    // updates the stored user. The shared last login and the session are saved either way.
    void postUserInfoWithCompletion(ErrorCompletion completion) const;
    // The same request from values: "name", "birthday" when 1 or more, "gender" "M" / "F" for
    // 1 / 2, "location" when given.
    static void updateCurrentUserInfoWithName(const std::string& name, std::int64_t gender,
                                              const std::string& location, std::int32_t birthday,
                                              ErrorCompletion completion);
    // Uploads JPEG bytes as the current user's picture (multipart "upload" / "photo.jpg" /
    // "image/jpeg" to "user/picture") and downloads the new picture into the cache. Signed out:
    // 401, nothing sent. A reply without a picture URL downloads nothing and gives no error.
    static void uploadAvatarWithData(const base::Data& jpeg, ErrorCompletion completion);

    // Whether this is the signed-in user (same user id as `currentUser`).
    bool isCurrentUser() const;

  private:
    std::optional<std::string> optionalString(std::string_view key) const;
    std::optional<std::int64_t> optionalInt(std::string_view key) const;
};
