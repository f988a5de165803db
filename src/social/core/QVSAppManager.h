#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Subscription.h"
#include "platform/base/Task.h"
#include "platform/base/Value.h"
#include "platform/svc/LocationServices.h"
#include "social/core/QVSHTTPClient.h"
#include "social/core/QVSSession.h"
#include "social/core/QVSTracker.h"

// Posted on the default centre, on the main loop, no object, no user info.
constexpr const char* kQVSDeviceDidAuthorize = "QVSDeviceDidAuthorize";
constexpr const char* kQVSDeviceDidFailToAuthorize = "QVSDeviceDidFailToAuthorize";
constexpr const char* kQVSUserDidAuthorize = "QVSUserDidAuthorize";
constexpr const char* kQVSUserDidFailToAuthorize = "QVSUserDidFailToAuthorize";
constexpr const char* kQVSLocationDidUpdate = "QVSLocationDidUpdate";
constexpr const char* kQVSLocationDidDenied = "QVSLocationDidDenied";

// Told when a photo upload starts, ends or fails.
class PhotoUploadDelegate {
  public:
    virtual ~PhotoUploadDelegate() = default;
    virtual void photoUploadStarted() = 0;
    virtual void photoUploadFinished() = 0;
    virtual void photoUploadFailed() = 0;
};

// The one social client engine: the HTTP client, the session, the device registration and the
// user authorization procedure. Everything runs on the main thread.
class QVSAppManager : public std::enable_shared_from_this<QVSAppManager> {
  public:
    // 0 not registered, 1 registration running, 2 registered.
    enum DeviceState { DeviceNotRegistered = 0, DeviceRegistering = 1, DeviceRegistered = 2 };

    static constexpr const char* kDefaultSecureStoreKey = "QVSocialClientUser";
    static constexpr const char* kUserSessionCookie = "user_session_key";

    using ErrorCompletion = std::function<void(const std::optional<base::Error>&)>;
    // Runs one login request and gives the session it signed in.
    using LoginBlock = std::function<base::Task<std::shared_ptr<QVSSession>>()>;

    static std::shared_ptr<QVSAppManager> manager();
    // Makes the shared engine on the client given (none: its own) when there is none yet;
    // later calls give that engine and ignore their client.
    static std::shared_ptr<QVSAppManager> managerWithClient(std::shared_ptr<QVSHTTPClient> client);
    // Forgets the shared engine; for tests.
    static void resetManager();

    QVSAppManager() : QVSAppManager(nullptr) {}
    explicit QVSAppManager(std::shared_ptr<QVSHTTPClient> client);

    std::shared_ptr<QVSHTTPClient> httpClient() const { return httpClient_; }

    // The host's analytics tracker; the manager only holds it.
    const std::shared_ptr<QVSTracker>& tracker() const { return tracker_; }
    void setTracker(std::shared_ptr<QVSTracker> tracker) { tracker_ = std::move(tracker); }

    // The current session; none until one is restored or a user authorization succeeds.
    const std::shared_ptr<QVSSession>& session() const { return session_; }

    // Device registration. The completion gets no error on success; it is not called while a
    // registration already runs (600).
    void authorizeDeviceWithCompletion(ErrorCompletion completion = {});
    base::Task<std::string> authorizeDeviceTask();
    // One "device/register" request with every device parameter; the result is the device id.
    base::Task<std::string> registerDeviceTask();
    // Facebook's custom-audience id of this device; none when the request cannot be made.
    base::Task<std::optional<std::string>> requestFacebookAppUserIdTask();
    // Forgets the device id; state 0.
    base::Task<void> deauthorizeDeviceTask();
    int deviceState() const { return deviceState_; }
    int deviceAuthorizationRequests() const { return deviceAuthorizationRequests_; }

    // The user authorization procedure: registers the device when needed, runs the login block,
    // replaces the session, saves it, calls the queued completions and posts the notifications.
    // While one runs, another gets 603 at once.
    void startUserAuthorizationWithBlock(LoginBlock login, ErrorCompletion completion);
    bool isUserAuthorizing() const { return isUserAuthorizing_; }

    // The e-mail login through the procedure above.
    void authorizeUserWithEmail(const std::string& email, const std::string& password,
                                ErrorCompletion completion);
    base::Task<std::shared_ptr<QVSSession>> authorizeUserTaskWithEmail(const std::string& email,
                                                                       const std::string& password);
    // A new account through the procedure above; signed in as it once the server accepted.
    void registerUserWithEmail(const std::string& email, const std::string& password,
                               const std::string& name, std::int64_t gender,
                               const std::string& location, std::optional<double> birthday,
                               ErrorCompletion completion);
    // The Facebook login through the procedure above: the Facebook profile, then the server's
    // login with the access token.
    void authorizeUserWithFacebookAccessToken(const std::string& accessToken,
                                              ErrorCompletion completion);
    base::Task<std::shared_ptr<QVSSession>> authorizeUserTaskWithFacebookAccessToken(
        const std::string& accessToken);
    // The Facebook profile ("me") as a new session: 605 without a dictionary with "id", 606
    // without "email".
    base::Task<std::shared_ptr<QVSSession>> requestFacebookUserInfoTask();
    static base::Result<std::shared_ptr<QVSSession>> sessionWithFacebookProfile(
        const base::Value& profile);
    // A "MM/dd/yyyy" birthday as seconds since 1970 at local midnight; none when unreadable.
    static std::optional<double> facebookBirthday(std::string_view text);

    // Reads the current user's info; the stored current user's name, picture URL, gender (lower
    // case) and birthday go into the session's display data, and the session is the result.
    base::Task<std::shared_ptr<QVSSession>> userInfoTaskWithSession(
        std::shared_ptr<QVSSession> session);

    // Logs in again with the session's e-mail and password, else with the Facebook session
    // reopened without its interface (it must hold "email"); otherwise the completion alone
    // gets 401.
    void authorizeCurrentSessionWithCompletion(ErrorCompletion completion);
    // restoreFromSecureStoreKey, then authorizeCurrentSessionWithCompletion.
    void authorizeWithSecureStoreKey(const std::string& key, ErrorCompletion completion);

    // Restores the session saved under the key unless it is the current one; the server's
    // session is dropped, the credentials kept for a re-login.
    void restoreFromSecureStoreKey(const std::string& key);
    // Logout: deletes the SSO server's cookies, forgets the password and Facebook id, saves.
    void deauthorizeUser();
    // Logout, then the device is forgotten.
    void deauthorizeUserAndDevice();
    // For a host without a flow of its own: forgets the device id and restores the session
    // kept under "QVSocialClientUser".
    void processAppLaunch();
    // The "user_session_key" cookie of the SSO server, or none.
    std::optional<std::string> userSessionKey() const;

    bool isUserAuthorized() const { return session_ && session_->isUserAuthorized; }
    std::optional<std::int64_t> sessionUserId() const;
    // Marks the session signed in as `userId` (none: signed out) and posts the notification; for
    // hosts and tests that stand in for a login.
    void setSessionUserId(std::optional<std::int64_t> userId);

    // The push token; none stores empty bytes. A new token while the device is registered (or
    // registering) registers it again.
    void updateApnsToken(const std::optional<base::Data>& token);
    const std::optional<base::Data>& apnsToken() const { return apnsToken_; }

    // Downloads an image into the cache (cachedImagePath); the completion gets the download's
    // or the write's error.
    void loadImageWithUrl(const std::string& url, ErrorCompletion completion);
    // Caches/QVSocial/images/<SHA-256 of the whole URL>: no URL can name another file.
    static std::string cachedImagePath(const std::string& url);
    // That file, when it has been downloaded; none for an empty URL.
    static std::optional<std::string> cachedImageFile(const std::string& url);

    // Photo upload state; a new delegate of a running upload hears it started.
    void setUploadDelegate(const std::shared_ptr<PhotoUploadDelegate>& delegate);
    std::shared_ptr<PhotoUploadDelegate> photoUploadDelegate() const {
        return uploadDelegate_.lock();
    }
    // Uploads are counted: the flag stays on until the last running one has ended (a flag the
    // first one to end cleared would say nothing runs while the second still uploads).
    bool photoUploadInProgress() const { return photoUploads_ > 0; }
    void beginPhotoUpload() { ++photoUploads_; }
    void endPhotoUpload() {
        if (photoUploads_ > 0) --photoUploads_;
    }

    // Error alerts. A network error (presenting allowed) shows one alert until the network is
    // back or a reply arrives; forced, any error shows it while the internet is unreachable.
    void proccessNetworkError(const base::Error& error, bool forced);
    // The network alert, then the alert of an SSO-domain status: 2, 3, 4, 5, 9, and for 6 the
    // first known e-mail, password or name error or every other field's message.
    void proccessError(const base::Error& error);
    // The alert messages of status 6's form errors (field name to records with "status" and
    // "message"): the first record of "email", "password" or "name" ends the walk, with its
    // text when its code has one; records of other fields give their own messages.
    static std::vector<std::string> formErrorMessages(const base::Value& formErrors);
    // The banned-user alert; its second button opens the support mail.
    void showUserBannedAlert();
    // The support mail: the composer when the device can send mail, else "mailto:".
    void mailToSupport();
    static std::string supportMailSubject();

    // Asks for a fresh position: denied by the user posts QVSLocationDidDenied (on the main
    // loop), location services off do nothing, else updates run until a usable position.
    void updateLocation();
    // Made at start when location services are on, else by the first updateLocation.
    const std::shared_ptr<svc::LocationManager>& locationManager() const {
        return locationManager_;
    }

    // The last usable position (accuracy under 300 m); none until one has arrived.
    const std::optional<svc::Location>& location() const { return location_; }
    // A position from the location service: a usable one is kept, updates stop and
    // QVSLocationDidUpdate is posted.
    void locationManagerDidUpdateToLocation(const svc::Location& location,
                                            double horizontalAccuracy);

  private:
    QVSSession& ensureSession();
    void makeLocationManager();
    void dropServerSession();
    void finishUserAuthorization(const base::Task<std::shared_ptr<QVSSession>>& outcome);
    static void postLater(const char* name);

    std::shared_ptr<QVSHTTPClient> httpClient_;
    std::shared_ptr<QVSSession> session_;
    int deviceState_ = DeviceNotRegistered;
    int deviceAuthorizationRequests_ = 0;
    bool isUserAuthorizing_ = false;
    std::vector<ErrorCompletion> authorizationCallbacks_;
    std::optional<base::Data> apnsToken_;
    std::weak_ptr<PhotoUploadDelegate> uploadDelegate_;
    int photoUploads_ = 0;
    std::optional<svc::Location> location_;
    std::shared_ptr<svc::LocationManager> locationManager_;
    std::shared_ptr<QVSTracker> tracker_;
    // Waiters for the running device registration (a login started during it).
    std::vector<std::function<void()>> deviceWaiters_;
    std::shared_ptr<std::function<void()>> pendingRun_;  // the running user authorization
    base::Subscription keptItemsWritten_;
};
