#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

namespace svc {

// The Facebook client library's active session: log-in with read and publish permissions,
// Graph requests, the photo batch upload and the share dialogs. Handlers may run on any thread
// of the library's choosing; callers move them to the main loop themselves.
class FacebookSession {
  public:
    using ErrorHandler = std::function<void(const std::optional<base::Error>&)>;
    // The Graph reply (a dictionary, or null) and the error.
    using GraphHandler =
        std::function<void(const base::Value& result, const std::optional<base::Error>&)>;
    // Feed dialog: completed (not cancelled), the result URL, the error.
    using FeedHandler = std::function<void(bool completed, const std::string& resultURL,
                                           const std::optional<base::Error>&)>;

    // Login behaviour "use the device's Facebook account when present"; default audiences.
    static constexpr int kLoginBehaviorUseSystemAccountIfPresent = 3;
    static constexpr int kDefaultAudienceNone = 0;
    static constexpr int kDefaultAudienceEveryone = 30;
    // The library's errors: the log-in ended without a session (cancelled or refused), with the
    // reason under kErrorLoginFailedReasonKey; the reason of a device account whose use for
    // log-in is turned off.
    static constexpr const char* kErrorDomain = "com.facebook.sdk";
    static constexpr int kErrorLoginFailedOrCancelled = 2;
    static constexpr const char* kErrorLoginFailedReasonKey = "loginFailedReason";
    static constexpr const char* kErrorLoginFailedReasonSystemDisallowedWithoutError =
        "systemLoginDisallowedWithoutError";
    // The address the web dialogs land on when they end without a post.
    static constexpr const char* kDialogSuccessURL = "fbconnect://success";

    virtual ~FacebookSession() = default;

    // True when the URL is the library's own (scheme "fb" + the default application id).
    virtual bool handleOpenURL(const std::string& url) = 0;
    virtual void handleDidBecomeActive() = 0;
    virtual void close() = 0;

    virtual bool isOpen() const = 0;
    // The access token of the session's token data; empty when there is none.
    virtual std::string accessToken() const = 0;
    virtual std::vector<std::string> permissions() const = 0;

    // Opens the session for reading. True when it opened at once (a kept token); otherwise the
    // log-in interface is shown when allowed and the handler hears how it ended. With the
    // interface not allowed and no kept token, false and the handler is not called.
    virtual bool openWithReadPermissions(const std::vector<std::string>& permissions,
                                         bool allowLoginUI, int loginBehavior, int defaultAudience,
                                         ErrorHandler handler) = 0;
    // Asks the user for more publish permissions on the open session.
    virtual void requestNewPublishPermissions(const std::vector<std::string>& permissions,
                                              int defaultAudience, ErrorHandler handler) = 0;
    // A Graph request: path ("me", "me/ns:share"), parameters, method ("GET", "POST").
    virtual void startGraphRequest(const std::string& path, const base::Value& parameters,
                                   const std::string& method, GraphHandler handler) = 0;
    // One batch: the photo upload named "photopost", then the read-back of the uploaded photo
    // ("{result=photopost:$.id}"); the handler gets the read-back's reply.
    virtual void uploadPhotoBatch(const base::Data& png, GraphHandler handler) = 0;

    virtual bool canPresentShareDialog(const base::Value& actionParams) const = 0;
    // The native Open Graph share dialog; the handler gets the results ("postId" on a post).
    virtual void presentShareDialog(const base::Value& actionParams, GraphHandler handler) = 0;
    virtual void presentFeedDialog(const base::Value& parameters, FeedHandler handler) = 0;
    virtual void presentShareDialogWithLink(const std::string& link, const std::string& name) = 0;

    // Closes the session and forgets its kept token.
    virtual void closeAndClearTokenInformation() = 0;

    // The library's custom-audience third-party id request of this device (no session needed).
    // False when it cannot be started: the handler is not called. Otherwise the handler gets the
    // reply ({"custom_audience_third_party_id": ...}) or the error.
    virtual bool startCustomAudienceThirdPartyIdRequest(GraphHandler handler);

    // The session the process uses: a recording stand-in unless one was installed.
    static std::shared_ptr<FacebookSession> activeSession();
    static void setActiveSession(
        std::shared_ptr<FacebookSession> session);  // null: a fresh stand-in
};

}  // namespace svc
