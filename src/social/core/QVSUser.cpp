/*
 * Gives typed access to a user record in the social store and sends the account, profile, follow
 * and listing requests about users. Replies are turned into one failure value, from the transport
 * or from the reply's own status, which is reported to the app manager before the caller hears of
 * it. The signed-in user is not held anywhere: it is looked up by the session's email, so session
 * and record have to change together. Follow changes pass through a queue per person, and follow
 * flags set locally are recorded so that a late reply can't undo them.
 */
#include "social/core/QVSUser.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/net/MultipartFormData.h"
#include "platform/store/Context.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSComplaint.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSFollowChanges.h"
#include "social/core/QVSMappings.h"
#include "social/core/QVSObjectRequest.h"
#include "social/core/QVSOperation.h"

namespace {

// A path type the client doesn't know gives an empty path.
std::string userPathOf(unsigned type) {
    return QVSAppManager::manager()->httpClient()->pathPatthernWithType(type).value_or("");
}

// The form fields whose errors a reply of an account path carries. Replies are mapped by path,
// so the read and the update of "user/info" share theirs.
std::vector<std::string> formFieldsOf(unsigned pathType) {
    switch (pathType) {
        case QVSPathUserRegister:
        case QVSPathCurrentUserInfo:
        case QVSPathCurrentUserInfoUpdate:
            return {"email", "name", "password", "birthday", "gender", "location"};
        case QVSPathUserLogin:
        case QVSPathUserEmail:
            return {"email", "password"};
        case QVSPathUserLoginFacebook:
            return {"access_token"};
        case QVSPathUserPassword:
            return {"password", "new_password"};
        case QVSPathUserPasswordReset:
            return {"email"};
        // Other paths have no form fields to collect errors for.
        default:
            return {};
    }
}

// Sends a login-like request and hands over the mapped user with the reply's error.
void sendUserRequest(const std::string& method, unsigned pathType, base::Value params,
                     bool checkEnvelope, QVSUser::Completion completion) {
    QVSObjectRequest::send(
        method, userPathOf(pathType), params, checkEnvelope,
        [pathType, completion = std::move(completion)](const std::optional<base::Error>& error,
                                                       const store::MappingResult& result,
                                                       const base::Value& reply) {
            // A transport error wins; the reply's own status and form errors are examined only
            // when the request itself went through.
            std::optional<base::Error> failure =
                error ? error
                      : QVSObjectRequest::processMappingResult(reply, formFieldsOf(pathType));
            // Built from the mapped payload even when the reply carries a failure, so the
            // completion gets both and has to look at the error first.
            QVSUser user(result.first("payload"));
            if (failure) {
                LOG_ERROR("social: user request failed: {} {}", failure->domain(), failure->code());
                QVSAppManager::manager()->proccessError(*failure);
            }
            auto session = QVSAppManager::manager()->session();
            // Saved on failure as well as success, and before the completion runs.
            if (session) session->saveToSecureStore();
            completion(failure, user);
        });
}

// The login parameters every account request carries.
base::Value loginParameters(base::Dictionary params, const std::string& deviceId) {
    // Without a main bundle the request goes out with no "bundle_id", while "device_id" is set in
    // either case; the login callers check beforehand that it isn't empty.
    auto bundle = base::Bundle::main();
    if (bundle) params["bundle_id"] = bundle->bundleIdentifier();
    params["device_id"] = deviceId;
    return base::Value(std::move(params));
}

}  // namespace

std::optional<std::int64_t> QVSUser::userId() const {
    return get("userId").getInteger();
}

// Looks the record up by the session's email, ignoring case, on each call. Gives an empty user
// when signed out, when there is no store, or when no record has that email, so callers have to
// test the result.
QVSUser QVSUser::currentUser() {
    auto session = QVSAppManager::manager()->session();
    auto context = QVSCoreData::socialDefaultContext();
    if (!session || session->email.empty() || !context) return QVSUser();
    auto found =
        context->fetch(store::FetchRequest(kEntityName)
                           .where(store::Predicate::eqIgnoringCase("email", session->email))
                           .limitTo(1));
    return found.ok() && !found->empty() ? QVSUser(found->front()) : QVSUser();
}

// Finds the record or inserts one that carries only the id, so a caller can refer to a person
// whose details haven't been read yet. The new record isn't saved here.
QVSUser QVSUser::userWithId(std::int64_t userId) {
    auto context = QVSCoreData::socialDefaultContext();
    if (!context) return QVSUser();
    auto found = context->fetch(
        store::FetchRequest(kEntityName).where(store::Predicate::eq("userId", userId)).limitTo(1));
    if (found.ok() && !found->empty()) return QVSUser(found->front());
    auto user = context->insert(kEntityName);
    (void)user->set("userId", userId);
    return QVSUser(user);
}

namespace {

// A record whose related user is missing counts as having an empty name, which puts it ahead of
// the named ones.
std::string lowerName(const store::ObjectPtr& record, const char* relationship) {
    auto user = record->related(relationship);
    return base::text::lowercase(user ? user->stringValue("name") : std::string());
}

std::vector<store::ObjectPtr> byName(std::vector<store::ObjectPtr> records,
                                     const char* relationship) {
    // Records with equal names keep the order they came in. Lowercasing both sides makes "anna"
    // and "Anna" equal.
    std::stable_sort(records.begin(), records.end(), [relationship](const auto& a, const auto& b) {
        return lowerName(a, relationship) < lowerName(b, relationship);
    });
    return records;
}

}  // namespace

namespace {

// The follow changes of a person waiting behind the one on its way (an entry: one is on its way).
using FollowSends = std::map<std::int64_t, std::deque<std::function<void()>>>;

// All follow sends go through this one map, so two QVSUser objects for the same person share a
// queue.
FollowSends& followSends() {
    static base::SharedSlot<FollowSends> slot;
    return *slot.get();
}

// Called when a person's change has ended. With B and C waiting behind A, the end of A sends B and
// leaves C; the end of B sends C and leaves an empty queue; the end of C erases the entry, and the
// next change asked goes out at once.
void sendNextFollowOf(std::int64_t userId) {
    auto& sends = followSends();
    auto found = sends.find(userId);
    if (found == sends.end()) return;
    if (found->second.empty()) {
        sends.erase(found);
        return;
    }
    // Moved out and popped before it runs, so that changes to the queue during the send can't
    // destroy the function being run.
    auto send = std::move(found->second.front());
    found->second.pop_front();
    send();
}

// The turn of a person's change on its way: it passes to the next change when the request ends
// in any way. A cancelled request never calls back; its handler, and the turn with it, goes.
class FollowTurn {
  public:
    explicit FollowTurn(std::int64_t userId) : userId_(userId) {}
    // A copy would have its own `passed_` flag and could hand the same turn on twice, letting two
    // changes of one person out together.
    FollowTurn(const FollowTurn&) = delete;
    FollowTurn& operator=(const FollowTurn&) = delete;
    // Covers the handler that is destroyed without being called. After pass() it does nothing.
    ~FollowTurn() {
        // On a later turn of the loop: the client may be in the middle of cancelling.
        if (!passed_) base::postToMain([userId = userId_] { sendNextFollowOf(userId); });
    }
    void pass() {
        // Sets the flag before sending the next change, so a second call, or the destructor, can't
        // pass the turn again.
        if (std::exchange(passed_, true)) return;
        sendNextFollowOf(userId_);
    }

  private:
    std::int64_t userId_;
    bool passed_ = false;
};

// Follow and unfollow show the alert of a refusing status as well. A person's changes leave one
// at a time, in the order asked: one asked while another is on its way (a profile shows its
// change at once, and a list's row may be tapped before the reply) would reach the server first
// at times and be refused as a repeat, or have its reply undone by the older one's.
void sendFollow(const char* routeName, const QVSUser& user, QVSUser::ErrorCompletion completion) {
    base::Dictionary placeholders;
    auto id = user.userId();
    // Without an id there is no person to queue by, so the request goes straight out with no
    // placeholder filled in.
    if (!id) {
        QVSObjectRequest::sendRoute(routeName, placeholders, {}, std::move(completion), true);
        return;
    }
    placeholders["userId"] = *id;
    // Packs the whole request up so that it can leave now or later. The turn is created only when
    // this runs, so a change still waiting in the queue holds none.
    auto send = [routeName, placeholders, userId = *id, completion = std::move(completion)] {
        QVSObjectRequest::sendRoute(
            routeName, placeholders, {},
            [turn = std::make_shared<FollowTurn>(userId),
             completion](const std::optional<base::Error>& error) {
                // The completion runs while the person's entry still exists, so a further change
                // asked from inside it joins the queue instead of overtaking those already
                // waiting.
                if (completion) completion(error);
                turn->pass();
            },
            true);
    };
    auto& sends = followSends();
    // An entry means a change is on its way even when its queue is empty, so its presence is
    // tested and not its size.
    if (auto waiting = sends.find(*id); waiting != sends.end()) {
        waiting->second.push_back(std::move(send));
        return;
    }
    // Creates the empty entry that marks the person as busy. It must come before send(), or a
    // change asked during the send would find no entry and leave at once.
    sends[*id];
    send();
}

}  // namespace

// Asks the image cache about the same address that loadPictureWithCompletion() loads.
std::optional<std::string> QVSUser::localPicturePath() const {
    return QVSAppManager::cachedImageFile(pictureUrl());
}

void QVSUser::loadPictureWithCompletion(ErrorCompletion completion) const {
    QVSAppManager::manager()->loadImageWithUrl(pictureUrl(), std::move(completion));
}

std::vector<store::ObjectPtr> QVSUser::sortedFollowers() const {
    return object() ? byName(object()->relatedSet("followers"), "user")
                    : std::vector<store::ObjectPtr>();
}

// Following records reach the person through "followedUser", while follower records use "user";
// the wrong one would find no name to sort by.
std::vector<store::ObjectPtr> QVSUser::sortedFollowing() const {
    return object() ? byName(object()->relatedSet("following"), "followedUser")
                    : std::vector<store::ObjectPtr>();
}

// Sorted by the friend's id from high to low, not by name: ids 10, 30, 20 come out as 30, 20, 10.
std::vector<store::ObjectPtr> QVSUser::sortedFriending() const {
    if (!object()) return {};
    auto records = object()->relatedSet("friending");
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return a->intValue("friendedUserId") > b->intValue("friendedUserId");
    });
    return records;
}

std::vector<QVSNotification> QVSUser::sortedNotifications() const {
    auto notifications = getRelatedSet<QVSNotification>("userNotifications");
    // Newest first; notifications created at the same time keep the order of the set.
    std::stable_sort(notifications.begin(), notifications.end(),
                     [](const auto& a, const auto& b) { return a.createdAt() > b.createdAt(); });
    return notifications;
}

namespace {

// A route about one user; the reply's user is identified by its id, so what it lists lands on
// that one.
void sendUserRoute(const std::string& routeName, const QVSUser& user,
                   const base::Dictionary& params, QVSUser::ErrorCompletion completion,
                   bool alertStatus) {
    base::Dictionary placeholders;
    // A user without an id leaves the placeholder out, and the route is still sent.
    if (auto id = user.userId()) placeholders["userId"] = *id;
    // Empty parameters are passed as a null value, not as an empty dictionary.
    QVSObjectRequest::sendRoute(routeName, placeholders,
                                params.empty() ? base::Value() : base::Value(params),
                                std::move(completion), alertStatus);
}

}  // namespace

// The shared way for the lists and the search: it passes false for the status alert, so a refusing
// status reaches only the completion's error here, unlike getUserInfoWithCompletion().
void QVSUser::getAdditionalUserInfoWithRouteName(const std::string& routeName,
                                                 const QVSUser& object,
                                                 const base::Dictionary& params,
                                                 ErrorCompletion completion) {
    sendUserRoute(routeName, object, params, std::move(completion), false);
}

void QVSUser::getUserInfoWithCompletion(ErrorCompletion completion) const {
    // A user's info is read like the current user's: a refusing status is shown too.
    sendUserRoute("GetUserInfo", *this, {}, std::move(completion), true);
}

void QVSUser::getUserFollowersWithCompletion(ErrorCompletion completion) const {
    getAdditionalUserInfoWithRouteName("GetUserFollowers", *this, {}, std::move(completion));
}

void QVSUser::getUserFollowingWithCompletion(ErrorCompletion completion) const {
    getAdditionalUserInfoWithRouteName("GetUserFollowing", *this, {}, std::move(completion));
}

void QVSUser::getUserFacebookFriendsWithCompletion(ErrorCompletion completion) const {
    getAdditionalUserInfoWithRouteName("GetUserFacebookFriends", *this, {}, std::move(completion));
}

// The user this is called on is not the one searched for: its id fills the route, and the text
// travels as "name".
void QVSUser::searchUsers(const std::string& text, ErrorCompletion withCompletion) const {
    getAdditionalUserInfoWithRouteName("SearchUsers", *this, {{"name", text}},
                                       std::move(withCompletion));
}

// Works on the signed-in user found at the time of the call; when signed out that is an empty
// user, and the route goes without an id.
void QVSUser::getCurrentUserNotificationsWithCompletion(ErrorCompletion completion) {
    getAdditionalUserInfoWithRouteName("GetNotifications", currentUser(), {},
                                       std::move(completion));
}

void QVSUser::postFollowWithCompletion(ErrorCompletion completion) const {
    sendFollow("PostFollow", *this, std::move(completion));
}

void QVSUser::postUnfollowWithCompletion(ErrorCompletion completion) const {
    sendFollow("PostUnfollow", *this, std::move(completion));
}

void QVSUser::postComplaintWithHandler(ErrorCompletion handler) const {
    // The handler keeps its own copy, because this object may be gone by the time the reply comes.
    QVSUser user = *this;
    base::Dictionary params;
    if (auto id = userId()) params["user_id"] = *id;
    QVSObjectRequest::sendRoute(
        "PostComplaint", {}, base::Value(std::move(params)),
        [user, handler = std::move(handler)](const std::optional<base::Error>& error) {
            if (error) {
                if (handler) handler(error);
                return;
            }
            // The complaint is created only after the server has accepted the report, and the
            // handler is handed on to that step. On an error nothing is created and the handler is
            // called right away.
            QVSComplaint::createComplaintWithUser(user, handler);
        });
}

void QVSUser::loginUserWithEmail(const std::string& email, const std::string& password,
                                 Completion completion) {
    auto session = QVSAppManager::manager()->session();
    // Login needs a device id. Without one the completion is called before this method returns and
    // nothing is sent.
    if (!session || session->deviceId.empty()) {
        completion(QVSErrorWithType(QVSErrorNoDeviceId), QVSUser());
        return;
    }
    sendUserRequest("POST", QVSPathUserLogin,
                    loginParameters({{"email", email}, {"password", password}}, session->deviceId),
                    false, std::move(completion));
}

void QVSUser::loginUserWithFacebookAccessToken(const std::string& token, Completion completion) {
    auto session = QVSAppManager::manager()->session();
    // The same device id rule as for the email login; only the path and the credentials differ.
    if (!session || session->deviceId.empty()) {
        completion(QVSErrorWithType(QVSErrorNoDeviceId), QVSUser());
        return;
    }
    sendUserRequest("POST", QVSPathUserLoginFacebook,
                    loginParameters({{"access_token", token}}, session->deviceId), false,
                    std::move(completion));
}

void QVSUser::getCurrentUserInfoWithCompletion(Completion completion) {
    // The wrapping function can be called even when the caller gave no completion, so a null one
    // is accepted here.
    sendUserRequest("GET", QVSPathCurrentUserInfo, {}, false,
                    [completion = std::move(completion)](const std::optional<base::Error>& error,
                                                         const QVSUser& user) {
                        if (completion) completion(error, user);
                        // A reply came (its status may still be an error): the info was read.
                        bool replied = !error || error->domain() == kQVSSOErrorDomain ||
                                       error->code() == QVSErrorNoStatus;
                        // An error of any other domain and code means no reply was read, and
                        // nothing is posted. The post waits for a later turn of the main loop, so
                        // observers hear of the update after the completion has run.
                        if (replied)
                            base::postToMain([] {
                                base::NotificationCenter::defaultCenter().post(
                                    kQVSUserCurrentUserInfoDidUpdateNotification);
                            });
                    });
}

void QVSUser::registerUserWithEmail(const std::string& email, const std::string& name,
                                    const std::string& password, std::int64_t gender,
                                    const std::string& location, std::optional<double> birthday,
                                    Completion completion) {
    auto session = QVSAppManager::manager()->session();
    if (!session || session->deviceId.empty()) {
        if (completion) completion(QVSErrorWithType(QVSErrorNoDeviceId), QVSUser());
        return;
    }
    // Empty texts are left out of the request, so the server sees a missing field and not a blank
    // one.
    base::Dictionary params;
    if (!email.empty()) params["email"] = email;
    if (!password.empty()) params["password"] = password;
    if (!name.empty()) params["name"] = name;
    // The optional tells "not given" from zero, so a birthday of 0, the first moment of 1970, is
    // still sent.
    if (birthday) params["birthday"] = *birthday;
    // 1 is sent as "M" and 2 as "F"; any other number leaves the gender out.
    if (gender == 1) params["gender"] = "M";
    if (gender == 2) params["gender"] = "F";
    if (!location.empty()) params["location"] = location;
    sendUserRequest("POST", QVSPathUserRegister,
                    loginParameters(std::move(params), session->deviceId), false,
                    std::move(completion));
}

namespace {

// The shared last-login record of the current user, and the session saved.
void saveLogin() {
    // Call it after the session has its new values: the user is looked up by the session's email,
    // and the session is saved as it stands. When no record matches, the shared login is left as
    // it was, but the session is still saved.
    auto session = QVSAppManager::manager()->session();
    if (!session) return;
    QVSUser user = QVSUser::currentUser();
    if (user)
        session->saveUserLoginToSharedStore(QVSUserInfo::userInfoFromUser(user).userDictionary());
    session->saveToSecureStore();
}

// A request whose reply is only a status; `accepted` runs when it is 0.
void sendStatusRequest(unsigned pathType, base::Dictionary params, std::function<void()> accepted,
                       QVSUser::ErrorCompletion completion) {
    QVSObjectRequest::send(
        "POST", userPathOf(pathType), base::Value(std::move(params)), false,
        [pathType, accepted = std::move(accepted), completion = std::move(completion)](
            const std::optional<base::Error>& error, const store::MappingResult&,
            const base::Value& reply) {
            std::optional<base::Error> failure =
                error ? error
                      : QVSObjectRequest::processMappingResult(reply, formFieldsOf(pathType));
            // The failure is reported, or `accepted` run, before the completion, so the caller
            // finds the session already updated when it is told of success.
            if (failure) {
                LOG_ERROR("social: account request failed: {} {}", failure->domain(),
                          failure->code());
                QVSAppManager::manager()->proccessError(*failure);
            } else if (accepted) {
                accepted();
            }
            if (completion) completion(failure);
        });
}

}  // namespace

void QVSUser::changeUserPasswordWithPassword(const std::string& password,
                                             const std::string& oldPassword,
                                             ErrorCompletion completion) {
    // Here "password" is the old one, which proves who is asking, and "new_password" is its
    // replacement.
    sendStatusRequest(
        QVSPathUserPassword, {{"new_password", password}, {"password", oldPassword}},
        [password] {
            auto session = QVSAppManager::manager()->session();
            // The session takes the new password only once the server has accepted it; a refused
            // change leaves the old one in use.
            if (session) session->password = password;
            saveLogin();
        },
        std::move(completion));
}

void QVSUser::changeUserEmailWithEmail(const std::string& email, const std::string& password,
                                       ErrorCompletion completion) {
    // Fetched before the request, while the session still has the old email. After the switch
    // currentUser() would search by the new address and miss this record.
    QVSUser before = currentUser();
    sendStatusRequest(
        QVSPathUserEmail, {{"email", email}, {"password", password}},
        [email, before]() mutable {
            auto session = QVSAppManager::manager()->session();
            // Session and record both get the new email before saveLogin(), which finds the user
            // by matching the two. With only one of them changed it would find no user and skip
            // the shared login.
            if (session) session->email = email;
            if (before) before.put("email", email);
            saveLogin();
        },
        std::move(completion));
}

void QVSUser::resetUserPasswordWithEmail(const std::string& email, ErrorCompletion completion) {
    // Nothing stored changes on a reset, so there is no accepted step; only the outcome is passed
    // on.
    sendStatusRequest(QVSPathUserPasswordReset, {{"email", email}}, {}, std::move(completion));
}

namespace {

// A profile sent to "user/info": the reply maps the current user; the shared last login and the
// session are saved whatever the status said.
void sendProfile(base::Dictionary params, QVSUser::ErrorCompletion completion) {
    QVSObjectRequest::send(
        "POST", userPathOf(QVSPathCurrentUserInfoUpdate), base::Value(std::move(params)), true,
        [completion = std::move(completion)](const std::optional<base::Error>& error,
                                             const store::MappingResult&,
                                             const base::Value& reply) {
            std::optional<base::Error> failure =
                error ? error
                      : QVSObjectRequest::processMappingResult(
                            reply, formFieldsOf(QVSPathCurrentUserInfoUpdate));
            if (failure) {
                LOG_ERROR("social: profile not sent: {} {}", failure->domain(), failure->code());
                QVSAppManager::manager()->proccessError(*failure);
            }
            // Tests `error` and not `failure`: a reply with a refusing status still saves the
            // login, while a request that failed in transport saves nothing.
            if (!error) saveLogin();
            if (completion) completion(failure);
        });
}

}  // namespace

void QVSUser::postUserInfoWithCompletion(ErrorCompletion completion) const {
    BASE_DCHECK_MAIN_THREAD();
    // A user without a record sends an empty profile instead of failing.
    base::Dictionary params =
        object() ? QVSMappings::userPostInfoMapping().parameters(*object()) : base::Dictionary{};
    sendProfile(std::move(params), std::move(completion));
}

void QVSUser::updateCurrentUserInfoWithName(const std::string& name, std::int64_t gender,
                                            const std::string& location, std::int32_t birthday,
                                            ErrorCompletion completion) {
    BASE_DCHECK_MAIN_THREAD();
    // The name is sent even when empty, unlike the location below.
    base::Dictionary params{{"name", name}};
    // The birthday is a plain number here, so anything below 1 stands for "not given": 0 is left
    // out and 1 is sent.
    if (birthday >= 1) params["birthday"] = static_cast<std::int64_t>(birthday);
    if (gender == 1) params["gender"] = "M";
    if (gender == 2) params["gender"] = "F";
    if (!location.empty()) params["location"] = location;
    sendProfile(std::move(params), std::move(completion));
}

void QVSUser::uploadAvatarWithData(const base::Data& jpeg, ErrorCompletion completion) {
    BASE_DCHECK_MAIN_THREAD();
    auto manager = QVSAppManager::manager();
    // Signed out the caller still hears 401: a completion never called would leave its screen
    // waiting for good.
    if (!manager->isUserAuthorized()) {
        if (completion) completion(QVSErrorWithType(QVSErrorNoCredentials));
        return;
    }
    auto client = manager->httpClient();
    // Built by hand because the body is a multipart form; it goes out as a session operation
    // instead of through QVSObjectRequest, so both outcomes are handled below.
    auto request = client->requestWithMethod("POST", userPathOf(QVSPathUserPicture));
    net::MultipartFormData form;
    form.appendPart("upload", std::string(jpeg.begin(), jpeg.end()), "photo.jpg", "image/jpeg");
    request.setMultipartBody(form);
    request.setTimeoutInterval(QVSHTTPClient::kRequestTimeout);
    QVSOperation::sessionOperationWithRequest(
        client, std::move(request),
        [completion](const base::Value& reply) {
            const std::string* url = reply["payload"]["picture_url"].getString();
            // A reply without a picture address still counts as a success: the completion gets no
            // error, and there is nothing to load.
            if (!url) {
                LOG_WARNING("social: the picture reply names no picture");
                if (completion) completion(std::nullopt);
                return;
            }
            // The completion goes on to the image load, so the caller hears back about the new
            // picture's loading and not merely about the upload.
            QVSAppManager::manager()->loadImageWithUrl(*url, completion);
        },
        [completion](const base::Error& error) {
            LOG_ERROR("social: picture not sent: {} {}", error.domain(), error.code());
            // This request bypasses the shared reply handlers, so it has to report its own error
            // to the manager.
            QVSAppManager::manager()->proccessError(error);
            if (completion) completion(error);
        });
}

// Both ids must exist, so two users without ids don't count as the same, and the answer is false
// when no current user is found.
bool QVSUser::isCurrentUser() const {
    auto mine = userId();
    auto current = currentUser().userId();
    return mine && current && *mine == *current;
}

std::optional<std::string> QVSUser::optionalString(std::string_view key) const {
    // Kept in a local because getString() gives a pointer into it; the text is copied out before
    // the value goes.
    auto value = get(key);
    if (const std::string* text = value.getString()) return *text;
    return std::nullopt;
}

std::optional<std::int64_t> QVSUser::optionalInt(std::string_view key) const {
    auto value = get(key);
    // Tells a missing or non-numeric value from a real 0, which a plain number couldn't.
    if (!value.isNumber()) return std::nullopt;
    return value.intValue();
}

std::optional<bool> QVSUser::isFollow() const {
    auto value = get("isFollow");
    // None means it isn't known whether the user is followed, which differs from a known false.
    if (!value.isNumber()) return std::nullopt;
    return value.boolValue();
}

// For a change made on this side. Besides storing the flag it records the change under the
// person's id, which is what setIsFollowFromReply() checks against.
void QVSUser::setIsFollow(std::optional<bool> follows) {
    put("isFollow", follows ? base::Value(*follows) : base::Value());
    if (auto id = userId()) QVSFollowChanges::record(*id, follows);
}

void QVSUser::setIsFollowFromReply(std::optional<bool> follows, QVSFollowChanges::Mark sent) {
    auto id = userId();
    // `sent` marks the moment the request left. If the user taps follow after that, a reply still
    // saying "not followed" is older than the tap and is dropped. The reply's value isn't recorded
    // as a change, so it can't block later replies.
    if (id && QVSFollowChanges::changedSince(*id, sent)) return;
    put("isFollow", follows ? base::Value(*follows) : base::Value());
}

std::optional<double> QVSUser::birthday() const {
    auto value = get("birthday");
    if (!value.isNumber()) return std::nullopt;
    return value.doubleValue();
}

namespace {

template <class T>
base::Value valueOrNull(const std::optional<T>& v) {
    // None becomes a null value, so the setters below clear the stored field instead of leaving
    // its old content.
    return v ? base::Value(*v) : base::Value();
}

}  // namespace

void QVSUser::setLocation(std::optional<std::string> location) {
    put("location", valueOrNull(location));
}

void QVSUser::setBirthday(std::optional<double> seconds) {
    put("birthday", valueOrNull(seconds));
}

void QVSUser::setAge(std::optional<std::int64_t> age) {
    put("age", valueOrNull(age));
}

void QVSUser::setGender(std::optional<std::string> gender) {
    put("gender", valueOrNull(gender));
}

bool QVSUser::isPlaceholderPictureUrl(const std::string& url) {
    // Query and fragment are cut off first, since they may contain slashes of their own:
    // "img/a.png?v=x/2" becomes "img/a.png", and then "a.png" is compared. Without either mark the
    // whole text is kept.
    std::string path = url.substr(0, url.find_first_of("?#"));
    auto slash = path.rfind('/');
    // A path without a slash is taken as the name itself; one ending in a slash leaves an empty
    // name.
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    return last == kPlaceholderPictureName;
}

bool QVSUser::hasPlaceholderPicture() const {
    return isPlaceholderPictureUrl(pictureUrl());
}
