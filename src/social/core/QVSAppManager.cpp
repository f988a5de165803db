/*
 * Holds the signed-in state of the social client: one session, a device registration and a
 * sign-in, driven through a shared manager on the main thread. A sign-in first registers the
 * device, then runs the login step its caller gave, and ends in finishUserAuthorization, which
 * swaps in the new session or keeps the old one, saves it and tells callbacks and observers. The
 * state has no lock, so Facebook replies are posted to the main loop before they are used. The
 * push token, location and cached pictures are handled beside this.
 */
#include "social/core/QVSAppManager.h"

#include <ctime>

#include "platform/base/AtomicFile.h"
#include "platform/base/Digest.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/base/WeakCallbackOr.h"
#include "platform/net/CookieStorage.h"
#include "platform/svc/FacebookSession.h"
#include "platform/svc/Keychain.h"
#include "qv/QVFacebook.h"
#include "social/core/QVSDeviceParams.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSImageCache.h"
#include "social/core/QVSOperation.h"
#include "social/core/QVSSecureStore.h"
#include "social/core/QVSUser.h"

namespace {

base::SharedSlot<QVSAppManager>& appManagerSlot() {
    static base::SharedSlot<QVSAppManager> slot;
    return slot;
}

bool hasCode(const base::Error& error, std::int64_t code) {
    return error.domain() == kQVSocialErrorDomain && error.code() == code;
}

// The session of a user the server has just signed in or registered.
std::shared_ptr<QVSSession> sessionOf(const std::string& email, const std::string& password,
                                      std::int64_t id, const QVSUser& user) {
    auto session = std::make_shared<QVSSession>();
    session->email = email;
    session->password = password;
    session->userId = id;
    session->userInfo.name = user.name();
    session->userInfo.photoUrl = user.pictureUrl();
    return session;
}

// What a sign-in asked of a manager that has gone answers.
base::Task<std::shared_ptr<QVSSession>> noCredentials() {
    return base::Task<std::shared_ptr<QVSSession>>::fromError(
        QVSErrorWithType(QVSErrorNoCredentials));
}

}  // namespace

std::shared_ptr<QVSAppManager> QVSAppManager::manager() {
    return appManagerSlot().get();
}

// The client counts only for the first manager: when one exists already, it is returned as it is
// and the given client is dropped. The slot is looked at with peek so that looking does not make a
// default manager first.
std::shared_ptr<QVSAppManager> QVSAppManager::managerWithClient(
    std::shared_ptr<QVSHTTPClient> client) {
    BASE_DCHECK_MAIN_THREAD();
    if (auto made = appManagerSlot().peek()) return made;
    appManagerSlot().set(std::make_shared<QVSAppManager>(std::move(client)));
    return appManagerSlot().get();
}

void QVSAppManager::resetManager() {
    appManagerSlot().reset();
}

QVSAppManager::QVSAppManager(std::shared_ptr<QVSHTTPClient> client)
    : httpClient_(client ? std::move(client) : std::make_shared<QVSHTTPClient>()) {
    // The network is back: the next network error may show its alert again.
    httpClient_->setReachabilityStatusChangeBlock([](int status) {
        bool reachable =
            status == QVSHTTPClient::ReachableViaWWAN || status == QVSHTTPClient::ReachableViaWiFi;
        // The block looks the manager up instead of capturing this, so the client it is stored in
        // does not point back at its owner.
        auto session = QVSAppManager::manager()->session();
        if (reachable && session) session->isNetworkError = false;
    });
    if (svc::LocationServices::locationServicesEnabled()) makeLocationManager();
    // A sign-out kept in memory by a closed keychain is written now.
    keptItemsWritten_ = base::NotificationCenter::defaultCenter().addObserver(
        svc::Keychain::kKeptItemsWrittenNotification, [](const base::Notification& written) {
            if (const base::Array* keys = written.userInfo.getArray())
                QVSSession::storeWritten(*keys);
        });
}

void QVSAppManager::makeLocationManager() {
    locationManager_ = std::make_shared<svc::LocationManager>();
    locationManager_->setUpdateHandler([](const svc::Location& location, double accuracy) {
        QVSAppManager::manager()->locationManagerDidUpdateToLocation(location, accuracy);
    });
}

// Without a location manager, the call makes one and starts it without looking at the
// authorization. Later calls report a denial through a notification and do nothing while location
// services are off. Updates run until locationManagerDidUpdateToLocation accepts a position.
void QVSAppManager::updateLocation() {
    BASE_DCHECK_MAIN_THREAD();
    if (!locationManager_) {
        makeLocationManager();
        locationManager_->startUpdatingLocation();
        return;
    }
    if (svc::LocationServices::authorizationStatus() ==
        svc::LocationServices::Authorization::Denied) {
        postLater(kQVSLocationDidDenied);
        return;
    }
    if (!svc::LocationServices::locationServicesEnabled()) return;
    locationManager_->startUpdatingLocation();
}

// Observers hear of it on a later turn of the main loop, after the caller has finished its own
// changes. Only the pointer is captured, so the name must outlive that wait, as a constant does.
void QVSAppManager::postLater(const char* name) {
    base::postToMain([name] { base::NotificationCenter::defaultCenter().post(name); });
}

QVSSession& QVSAppManager::ensureSession() {
    // A device id needs a session to live in; one under the default key is made when none was
    // restored.
    if (!session_) session_ = std::make_shared<QVSSession>(kDefaultSecureStoreKey);
    return *session_;
}

// A success calls back with no error and a failure with its error. A call that meets a
// registration already under way is left unanswered; its outcome is heard through the device
// notifications.
void QVSAppManager::authorizeDeviceWithCompletion(ErrorCompletion completion) {
    BASE_DCHECK_MAIN_THREAD();
    ++deviceAuthorizationRequests_;
    (void)authorizeDeviceTask().continueWith(
        [completion = std::move(completion)](const base::Task<std::string>& t) {
            if (!completion) return;
            if (!t.isFaulted()) {
                completion(std::nullopt);
            } else if (!hasCode(t.error(), QVSErrorDeviceAuthorizing)) {
                completion(t.error());
            }
        });
}

// Asks for the Facebook id, registers the device and stores the answer, one registration at a
// time. A registered state counts only together with a device id in the session: processAppLaunch
// empties the id, and a later call that finds it empty registers again although the state still
// says registered.
base::Task<std::string> QVSAppManager::authorizeDeviceTask() {
    BASE_DCHECK_MAIN_THREAD();
    if (deviceState_ == DeviceRegistered && session_ && !session_->deviceId.empty())
        return base::Task<std::string>::fromResult(session_->deviceId);
    if (deviceState_ == DeviceRegistering)
        return base::Task<std::string>::fromError(QVSErrorWithType(QVSErrorDeviceAuthorizing));
    // Set before any request starts, so that a second call during the wait gets
    // QVSErrorDeviceAuthorizing instead of sending a registration of its own.
    deviceState_ = DeviceRegistering;
    using AppUserId = base::Task<std::optional<std::string>>;
    auto noDeviceId = [](const AppUserId&) {
        return base::Task<std::string>::fromError(QVSErrorWithType(QVSErrorNoDeviceId));
    };
    auto settle =
        base::bindWeak(this, [](QVSAppManager& manager, const base::Task<std::string>& t) {
            if (t.isFaulted()) {
                manager.deviceState_ = DeviceNotRegistered;
            } else {
                manager.ensureSession().deviceId = t.result();
                manager.deviceState_ = DeviceRegistered;
            }
            // The state is final before the waiters run, because each calls authorizeDeviceTask
            // again: after a success it gets the id at once, after a failure it starts a new
            // registration. The list is moved out first, so a waiter that has to wait once more
            // joins a fresh list and not the one being walked.
            auto waiters = std::move(manager.deviceWaiters_);
            manager.deviceWaiters_.clear();
            for (auto& w : waiters) w();
        });
    // The Facebook id comes first because registerDeviceTask sends the one held in the session.
    return requestFacebookAppUserIdTask()
        .continueWith(base::bindWeakOr(this, noDeviceId,
                                       [](QVSAppManager& manager, const AppUserId& appUserId) {
                                           // A failed request keeps the id as it was and does not
                                           // stop the registration.
                                           if (!appUserId.isFaulted())
                                               manager.ensureSession().facebookAppUserId =
                                                   appUserId.result().value_or("");
                                           return manager.registerDeviceTask();
                                       }))
        .continueWith([settle](const base::Task<std::string>& t) -> base::Task<std::string> {
            settle(t);
            postLater(t.isFaulted() ? kQVSDeviceDidFailToAuthorize : kQVSDeviceDidAuthorize);
            return t;
        });
}

// Tells an absent id from a failed request. A request that did not start and a reply without a
// text id both succeed with no value, which makes authorizeDeviceTask empty the stored id; an
// error faults the task, and the stored id is kept.
base::Task<std::optional<std::string>> QVSAppManager::requestFacebookAppUserIdTask() {
    BASE_DCHECK_MAIN_THREAD();
    using Id = std::optional<std::string>;
    auto source = std::make_shared<base::TaskCompletionSource<Id>>();
    bool started = svc::FacebookSession::activeSession()->startCustomAudienceThirdPartyIdRequest(
        [source](const base::Value& reply, const std::optional<base::Error>& error) {
            // The library may answer on any thread.
            base::postToMain([source, reply, error] {
                if (error) {
                    source->setError(*error);
                    return;
                }
                const std::string* id = reply["custom_audience_third_party_id"].getString();
                source->setResult(id ? Id(*id) : Id());
            });
        });
    if (!started) return base::Task<Id>::fromResult(Id());
    return source->task();
}

base::Task<void> QVSAppManager::deauthorizeDeviceTask() {
    BASE_DCHECK_MAIN_THREAD();
    if (session_) session_->deviceId.clear();
    deviceState_ = DeviceNotRegistered;
    return base::Task<void>::fromResult();
}

// Sends the registration and hands back the new id, but changes neither the state nor the session.
// authorizeDeviceTask applies the result, while updateApnsToken ignores it.
base::Task<std::string> QVSAppManager::registerDeviceTask() {
    BASE_DCHECK_MAIN_THREAD();
    QVSDeviceParams::ManagerValues values{apnsToken_,
                                          session_ ? session_->facebookAppUserId : std::string()};
    auto params = QVSDeviceParams::paramsWithTypes(QVSDeviceParams::All, values);
    auto path = httpClient_->pathPatthernWithType(QVSPathDeviceRegister).value_or("");
    auto source = std::make_shared<base::TaskCompletionSource<std::string>>();
    QVSOperation::socialOperationWithMethod(
        httpClient_, "POST", path, base::Value(std::move(params)),
        [source](const base::Value& reply) {
            const std::string* id = reply["payload"]["device_id"].getString();
            if (!id || id->empty()) {
                LOG_ERROR("social: device registration reply without a device id");
                source->setError(QVSErrorWithType(QVSErrorNoDeviceId));
                return;
            }
            LOG_INFO("social: device registered");
            source->setResult(*id);
        },
        [source](const base::Error& error) {
            LOG_ERROR("social: device registration failed: {} {}", error.domain(), error.code());
            source->setError(error);
        });
    return source->task();
}

// Runs one sign-in at a time: register the device, run login, finish. A second call gets
// QVSErrorUserAuthorizing at once and its login is not run. The present user counts as signed out
// from the start, so a failed attempt does not bring the old authorization back.
void QVSAppManager::startUserAuthorizationWithBlock(LoginBlock login, ErrorCompletion completion) {
    BASE_DCHECK_MAIN_THREAD();
    if (isUserAuthorizing_) {
        if (completion) completion(QVSErrorWithType(QVSErrorUserAuthorizing));
        return;
    }
    isUserAuthorizing_ = true;
    ensureSession().isUserAuthorized = false;
    if (completion) authorizationCallbacks_.push_back(std::move(completion));

    // The procedure is held in a shared pointer so that its own continuation can queue it again.
    // That continuation refers to it weakly: a strong reference would make the function own itself
    // and never be freed. pendingRun_ is therefore the lasting owner, and it is set before the
    // first run so that finishUserAuthorization clears it even when the sign-in ends at once.
    auto run = std::make_shared<std::function<void()>>();
    auto afterDevice = [login, weakRun = std::weak_ptr<std::function<void()>>(run)](
                           QVSAppManager& manager, const base::Task<std::string>& device) {
        if (device.isFaulted() && hasCode(device.error(), QVSErrorDeviceAuthorizing)) {
            // Another registration runs: try again once it has ended.
            if (auto again = weakRun.lock()) manager.deviceWaiters_.push_back(*again);
            // The sign-in stays open while it waits, so other sign-ins are still refused and
            // pendingRun_ still holds the procedure.
            return;
        }
        if (device.isFaulted()) {
            manager.finishUserAuthorization(
                base::Task<std::shared_ptr<QVSSession>>::fromError(device.error()));
            return;
        }
        (void)login().continueWith(
            base::bindWeak(&manager, &QVSAppManager::finishUserAuthorization));
    };
    *run = base::bindWeak(this, [afterDevice](QVSAppManager& manager) {
        (void)manager.authorizeDeviceTask().continueWith(base::bindWeak(&manager, afterDevice));
    });
    // The procedure keeps itself alive until it has ended.
    pendingRun_ = run;
    (*run)();
}

// Closes a sign-in. A session in the outcome replaces the present one; an error, or an outcome
// without a session, leaves the present one in place. Either way the session is saved, the
// callbacks run and one notification follows.
void QVSAppManager::finishUserAuthorization(
    const base::Task<std::shared_ptr<QVSSession>>& outcome) {
    BASE_DCHECK_MAIN_THREAD();
    pendingRun_.reset();
    // old refers into session_, so it must not be used after fresh has taken its place.
    QVSSession& old = ensureSession();
    std::optional<base::Error> error;
    if (!outcome.isFaulted() && outcome.result()) {
        auto fresh = outcome.result();
        // The login fills in only the user, so the rest moves over from the old session: store
        // key, device id and network alert flags. The Facebook id is copied only when the new
        // session brings none.
        fresh->setSecureStoreKey(old.secureStoreKey());
        fresh->deviceId = old.deviceId;
        fresh->isNetworkError = old.isNetworkError;
        fresh->allowPresentingNetworkError = old.allowPresentingNetworkError;
        if (fresh->facebookAppUserId.empty()) fresh->facebookAppUserId = old.facebookAppUserId;
        fresh->isUserAuthorized = true;
        session_ = fresh;
    } else {
        error = outcome.isFaulted() ? outcome.error() : QVSErrorWithType(QVSErrorNoUserId);
        // Only these two codes erase the sign-in data. After other failures, such as a lost
        // connection, email and password stay for authorizeCurrentSessionWithCompletion to try
        // again.
        if (error->code() == QVSErrorNoCredentials ||
            error->code() == QVSErrorCredentialsRejected) {
            old.email.clear();
            old.clearCredentials();
            old.isUserAuthorized = false;
        }
        if (error->code() == QVSErrorCredentialsRejected) QVFacebook::defaultFacebook()->logout();
    }
    // Cleared before the callbacks run, so that a callback may start the next sign-in.
    isUserAuthorizing_ = false;
    session_->saveToSecureStore();
    // The list is emptied first: a sign-in started by a callback adds its completion to the new
    // list and is not told this outcome.
    auto callbacks = std::move(authorizationCallbacks_);
    authorizationCallbacks_.clear();
    for (auto& cb : callbacks) cb(error);
    postLater(error ? kQVSUserDidFailToAuthorize : kQVSUserDidAuthorize);
}

void QVSAppManager::authorizeUserWithEmail(const std::string& email, const std::string& password,
                                           ErrorCompletion completion) {
    // Both strings are copied, because the login runs only after the device step, when the
    // caller's references may be gone; authorizeCurrentSessionWithCompletion even passes fields of
    // the session itself.
    startUserAuthorizationWithBlock(base::bindWeakOr(this, noCredentials,
                                                     [email, password](QVSAppManager& manager) {
                                                         return manager.authorizeUserTaskWithEmail(
                                                             email, password);
                                                     }),
                                    std::move(completion));
}

base::Task<std::shared_ptr<QVSSession>> QVSAppManager::authorizeUserTaskWithEmail(
    const std::string& email, const std::string& password) {
    auto source = std::make_shared<base::TaskCompletionSource<std::shared_ptr<QVSSession>>>();
    QVSUser::loginUserWithEmail(
        email, password,
        [source, email, password](const std::optional<base::Error>& error, const QVSUser& user) {
            if (error) {
                LOG_ERROR("social: email login failure: {} {}", error->domain(), error->code());
                source->setError(*error);
                return;
            }
            auto id = user.userId();
            if (!id) {
                LOG_ERROR("social: email login failure: no user id");
                source->setError(QVSErrorWithType(QVSErrorNoUserId));
                return;
            }
            LOG_INFO("social: email login success: {}", *id);
            auto session = sessionOf(email, password, *id, user);
            // Other applications of the maker may offer this account: display data only.
            session->saveUserLoginToSharedStore(session->userInfo.userDictionary());
            source->setResult(session);
        });
    return source->task();
}

void QVSAppManager::registerUserWithEmail(const std::string& email, const std::string& password,
                                          const std::string& name, std::int64_t gender,
                                          const std::string& location,
                                          std::optional<double> birthday,
                                          ErrorCompletion completion) {
    // This login uses only copied values and no member of the manager, so unlike the other
    // sign-ins it needs no weak binding.
    startUserAuthorizationWithBlock(
        [email, password, name, gender, location, birthday] {
            auto source =
                std::make_shared<base::TaskCompletionSource<std::shared_ptr<QVSSession>>>();
            QVSUser::registerUserWithEmail(
                email, name, password, gender, location, birthday,
                [source, email, password](const std::optional<base::Error>& error,
                                          const QVSUser& user) {
                    auto id = error ? std::nullopt : user.userId();
                    if (!id) {
                        auto failure = error ? *error : QVSErrorWithType(QVSErrorNoUserId);
                        LOG_ERROR("social: register failure: {} {}", failure.domain(),
                                  failure.code());
                        source->setError(failure);
                        return;
                    }
                    LOG_INFO("social: register success: {}", *id);
                    source->setResult(sessionOf(email, password, *id, user));
                });
            return source->task();
        },
        std::move(completion));
}

// Signs in again from what the session holds. Email with password comes first, then a Facebook id;
// with neither, the completion gets QVSErrorNoCredentials without a sign-in being started, so
// nothing is erased and no notification is posted.
void QVSAppManager::authorizeCurrentSessionWithCompletion(ErrorCompletion completion) {
    BASE_DCHECK_MAIN_THREAD();
    if (session_ && !session_->email.empty() && !session_->password.empty()) {
        authorizeUserWithEmail(session_->email, session_->password, std::move(completion));
        return;
    }
    if (!session_ || session_->facebookId.empty()) {
        if (completion) completion(QVSErrorWithType(QVSErrorNoCredentials));
        return;
    }
    auto facebook = QVFacebook::defaultFacebook();
    // Reports missing credentials whatever the Facebook error was, and also answers when the
    // manager has gone.
    auto refuse = [completion](const std::optional<base::Error>&) {
        if (completion) completion(QVSErrorWithType(QVSErrorNoCredentials));
    };
    facebook->authorizeAndAllowUI(
        false, base::bindWeakOr(this, refuse,
                                [facebook, refuse, completion](
                                    QVSAppManager& manager, const std::optional<base::Error>& e) {
                                    // The email permission is required because
                                    // sessionWithFacebookProfile refuses a profile without an
                                    // email.
                                    if (!facebook->isAuthorizedWithPermission("email"))
                                        return refuse(e);
                                    manager.authorizeUserWithFacebookAccessToken(
                                        svc::FacebookSession::activeSession()->accessToken(),
                                        completion);
                                }));
}

void QVSAppManager::authorizeUserWithFacebookAccessToken(const std::string& accessToken,
                                                         ErrorCompletion completion) {
    startUserAuthorizationWithBlock(
        base::bindWeakOr(this, noCredentials,
                         [accessToken](QVSAppManager& manager) {
                             return manager.authorizeUserTaskWithFacebookAccessToken(accessToken);
                         }),
        std::move(completion));
}

// Reads the Facebook profile first, then signs in to the server with the token. The profile gives
// the session its names and Facebook id, the server gives the user id. No password is set, so a
// later sign-in from this session takes the Facebook way.
base::Task<std::shared_ptr<QVSSession>> QVSAppManager::authorizeUserTaskWithFacebookAccessToken(
    const std::string& accessToken) {
    using SessionTask = base::Task<std::shared_ptr<QVSSession>>;
    return requestFacebookUserInfoTask().continueWith([accessToken](const SessionTask& profile) {
        if (profile.isFaulted()) {
            LOG_ERROR("social: fb login failure: {} {}", profile.error().domain(),
                      profile.error().code());
            return SessionTask::fromError(profile.error());
        }
        auto session = profile.result();
        auto source = std::make_shared<base::TaskCompletionSource<std::shared_ptr<QVSSession>>>();
        QVSUser::loginUserWithFacebookAccessToken(
            accessToken,
            [source, session](const std::optional<base::Error>& error, const QVSUser& user) {
                auto id = error ? std::nullopt : user.userId();
                if (!id) {
                    auto failure = error ? *error : QVSErrorWithType(QVSErrorNoUserId);
                    LOG_ERROR("social: fb login failure: {} {}", failure.domain(), failure.code());
                    source->setError(failure);
                    return;
                }
                LOG_INFO("social: fb login success: {}", *id);
                // The server's email wins over the one in the profile, but an empty one does not
                // erase it.
                if (!user.email().empty()) session->email = user.email();
                session->userId = *id;
                source->setResult(session);
            });
        return source->task();
    });
}

base::Task<std::shared_ptr<QVSSession>> QVSAppManager::requestFacebookUserInfoTask() {
    BASE_DCHECK_MAIN_THREAD();
    auto source = std::make_shared<base::TaskCompletionSource<std::shared_ptr<QVSSession>>>();
    base::Dictionary params{
        {"fields", "id,name,first_name,last_name,email,gender,birthday,picture"}};
    svc::FacebookSession::activeSession()->startGraphRequest(
        "me", base::Value(std::move(params)), "GET",
        [source](const base::Value& reply, const std::optional<base::Error>& error) {
            base::postToMain([source, reply, error] {
                if (error) {
                    source->setError(*error);
                    return;
                }
                auto session = sessionWithFacebookProfile(reply);
                if (!session.ok()) {
                    source->setError(session.error());
                    return;
                }
                source->setResult(*session);
            });
        });
    return source->task();
}

// Fills the session's user info from the stored current user after a refresh from the server. When
// there is no current user, the session comes back unchanged and the task still succeeds.
base::Task<std::shared_ptr<QVSSession>> QVSAppManager::userInfoTaskWithSession(
    std::shared_ptr<QVSSession> session) {
    BASE_DCHECK_MAIN_THREAD();
    auto source = std::make_shared<base::TaskCompletionSource<std::shared_ptr<QVSSession>>>();
    QVSUser::getCurrentUserInfoWithCompletion(
        [source, session](const std::optional<base::Error>& error, const QVSUser&) {
            if (error) {
                source->setError(*error);
                return;
            }
            if (QVSUser user = QVSUser::currentUser()) {
                QVSUserInfo& info = session->userInfo;
                info.name = user.name();
                info.photoUrl = user.pictureUrl();
                info.gender = base::text::lowercase(user.object()->stringValue("gender"));
                if (auto birthday = user.object()->value("birthday").getDouble())
                    info.birthday = *birthday;
            }
            source->setResult(session);
        });
    return source->task();
}

// Reads month/day/year into the time of local midnight on that day, or gives nothing. For 3/7/1990
// the parts are 3, 7 and 1990, so tm_mon is 2, tm_mday 7 and tm_year 90.
std::optional<double> QVSAppManager::facebookBirthday(std::string_view text) {
    // Month and day of one or two digits, a year of four.
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int part = 0;
    for (char c : text) {
        if (c == '/') {
            // A third slash ends the parse before part could index past the arrays.
            if (++part > 2) return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + (c - '0');
            if (++digits[part] > (part == 2 ? 4 : 2)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // Both slashes and a four digit year are required: 12/25 stops with part at 1, and 1/2/90 has
    // only two year digits.
    if (part != 2 || digits[0] == 0 || digits[1] == 0 || digits[2] != 4) return std::nullopt;
    if (parts[0] < 1 || parts[0] > 12 || parts[1] < 1 || parts[1] > 31) return std::nullopt;
    std::tm tm{};
    tm.tm_year = parts[2] - 1900;
    tm.tm_mon = parts[0] - 1;
    tm.tm_mday = parts[1];
    tm.tm_isdst = -1;
    // mktime rewrites tm into a real date, so the asked one is kept for comparison: 2/31/1990
    // comes back as 3 March, where day 3 differs from 31.
    std::tm asked = tm;
    std::time_t t = std::mktime(&tm);
    // 02/31 and the like roll over into another day: not a date.
    if (t == std::time_t(-1) || tm.tm_mday != asked.tm_mday || tm.tm_mon != asked.tm_mon)
        return std::nullopt;
    return static_cast<double>(t);
}

// Builds a session from the profile reply. The id, as text or whole number, and the email are
// required; a birthday that cannot be read is left out and does not fail the profile.
base::Result<std::shared_ptr<QVSSession>> QVSAppManager::sessionWithFacebookProfile(
    const base::Value& profile) {
    const base::Value* id = profile.find("id");
    if (!id || !(id->isString() || id->isInteger()))
        return QVSErrorWithType(QVSErrorFacebookProfile);
    const std::string* email = profile["email"].getString();
    if (!email) return QVSErrorWithType(QVSErrorFacebookEmail);
    auto session = std::make_shared<QVSSession>();
    session->facebookId = id->stringValue();
    session->email = *email;
    QVSUserInfo& info = session->userInfo;
    info.name = profile["name"].stringValue();
    info.firstname = profile["first_name"].stringValue();
    info.lastname = profile["last_name"].stringValue();
    info.photoUrl = profile["picture"]["url"].stringValue();
    const std::string gender = profile["gender"].stringValue();
    info.gender = gender == "male" ? "m" : gender == "female" ? "f" : "";
    if (const std::string* birthday = profile["birthday"].getString())
        info.birthday = facebookBirthday(*birthday);
    return session;
}

void QVSAppManager::authorizeWithSecureStoreKey(const std::string& key,
                                                ErrorCompletion completion) {
    restoreFromSecureStoreKey(key);
    authorizeCurrentSessionWithCompletion(std::move(completion));
}

// Asking for the key already in use changes nothing, and the server's cookies survive. Another key
// replaces the whole session, and the user must sign in again because the cookies are dropped.
void QVSAppManager::restoreFromSecureStoreKey(const std::string& key) {
    BASE_DCHECK_MAIN_THREAD();
    if (session_ && session_->secureStoreKey() == key) return;
    session_ = std::make_shared<QVSSession>(QVSSession::sessionWithSecureStoreKey(key));
    session_->allowPresentingNetworkError = false;
    // The server's session ends; the stored credentials stay for the re-login that follows.
    dropServerSession();
    session_->saveToSecureStore();
}

// Ends the sign-in on this side only, by deleting the cookies kept for the default server's URL;
// other cookies stay. Credentials are not touched here, so restoreFromSecureStoreKey can use it
// before a new sign-in.
void QVSAppManager::dropServerSession() {
    auto cookies = httpClient_->cookieStorage();
    for (const auto& cookie : cookies->cookiesForURL(httpClient_->defaultServerURL()))
        cookies->deleteCookie(cookie);
    if (session_) session_->isUserAuthorized = false;
}

// Signs out without a request to the server. Cookies and the set-aside keychain copy go even when
// no session exists. Credentials are cleared in memory before the save, so the save cannot write
// them back.
void QVSAppManager::deauthorizeUser() {
    BASE_DCHECK_MAIN_THREAD();
    dropServerSession();
    // A keychain set aside as unreadable may hold a password as well.
    QVSSecureStore::removeSetAsideCopy();
    if (!session_) return;
    // Logging out keeps no secret: a later sign-in asks again. While the keychain cannot be
    // written, the settings say so until it can, so that its credentials do not come back.
    session_->clearCredentials();
    if (!session_->saveSignedOutToSecureStore()) session_->rememberClearedCredentials();
}

void QVSAppManager::deauthorizeUserAndDevice() {
    BASE_DCHECK_MAIN_THREAD();
    deauthorizeUser();
    (void)deauthorizeDeviceTask();
    // Without a device id nothing more is written.
    if (session_) session_->saveToSecureStore();
}

// The id is emptied first because restoring returns early when the session already uses the
// default key; that session would otherwise keep its old id and not register again.
void QVSAppManager::processAppLaunch() {
    BASE_DCHECK_MAIN_THREAD();
    if (session_) session_->deviceId.clear();
    restoreFromSecureStoreKey(kDefaultSecureStoreKey);
}

std::optional<std::string> QVSAppManager::userSessionKey() const {
    for (const auto& cookie : httpClient_->cookieStorage()->cookies())
        if (cookie.name == kUserSessionCookie) return cookie.value;
    return std::nullopt;
}

// A session may still hold the user id of an earlier sign-in, so the id is given out only while
// the user is authorized.
std::optional<std::int64_t> QVSAppManager::sessionUserId() const {
    if (!isUserAuthorized()) return std::nullopt;
    return session_->userId;
}

void QVSAppManager::setSessionUserId(std::optional<std::int64_t> userId) {
    BASE_DCHECK_MAIN_THREAD();
    // No change means no notification: signed in as 7, setting 7 stops here and setting 8 goes on;
    // signed out, setting none stops here without reading session_.
    if (isUserAuthorized() == userId.has_value() && (!userId || session_->userId == userId)) return;
    QVSSession& session = ensureSession();
    session.userId = userId;
    session.isUserAuthorized = userId.has_value();
    LOG_DEBUG("social: session user {}", userId ? "signed in" : "signed out");
    base::NotificationCenter::defaultCenter().post(userId ? kQVSUserDidAuthorize
                                                          : kQVSUserDidFailToAuthorize);
}

void QVSAppManager::updateApnsToken(const std::optional<base::Data>& token) {
    BASE_DCHECK_MAIN_THREAD();
    if (!token) {
        apnsToken_ = base::Data{};
        return;
    }
    if (apnsToken_ == token) return;
    // Stored before the request, because registerDeviceTask reads it from here. With no device
    // registered yet, nothing is sent, and the first registration takes the token along.
    apnsToken_ = token;
    // The reply is not used: the state and the device id stay as they are.
    if (deviceState_ != DeviceNotRegistered) (void)registerDeviceTask();
}

// During an upload the old delegate hears that it finished and the new one that it started, so
// each sees a matching pair although the upload goes on. Only a weak reference is kept, and an old
// delegate that has gone is skipped.
void QVSAppManager::setUploadDelegate(const std::shared_ptr<PhotoUploadDelegate>& delegate) {
    BASE_DCHECK_MAIN_THREAD();
    auto old = uploadDelegate_.lock();
    if (photoUploadInProgress() && old) old->photoUploadFinished();
    uploadDelegate_ = delegate;
    if (photoUploadInProgress() && delegate) delegate->photoUploadStarted();
}

// The file name is the SHA-256 of the whole URL in hex, 64 characters without an extension, so any
// URL gives a valid name and two that differ only in their query get two files.
std::string QVSAppManager::cachedImagePath(const std::string& url) {
    auto digest = base::sha256(url);
    return base::files::join(QVSImageCache::folder(), base::text::hexEncode(digest));
}

std::optional<std::string> QVSAppManager::cachedImageFile(const std::string& url) {
    if (url.empty()) return std::nullopt;
    std::string path = cachedImagePath(url);
    if (!base::files::exists(path)) return std::nullopt;
    QVSImageCache::shared()->noteUsed(path);
    return path;
}

// Downloads the picture even when a cached file exists, and writes it where cachedImageFile looks.
// The completion gets a network error or a file error, whichever stopped the work.
void QVSAppManager::loadImageWithUrl(const std::string& url, ErrorCompletion completion) {
    BASE_DCHECK_MAIN_THREAD();
    // The client's jar gives the sign-in server's cookies to that server alone, pictures included.
    net::HttpRequest request(url);
    request.setMaxReplyBytes(QVSHTTPClient::kMaxPictureBytes);
    httpClient_->send(std::move(request), [url, completion = std::move(completion)](
                                              const net::HttpResponse& response,
                                              const std::optional<base::Error>& error) {
        std::optional<base::Error> failure = error;
        if (!failure) {
            std::string path = cachedImagePath(url);
            auto made =
                base::files::createDirectories(base::files::deletingLastPathComponent(path));
            // A failed write is reported: a caller told all went well would look for a file
            // that is not there.
            auto written = made.ok() ? base::writeFileAtomically(path, response.body) : made;
            if (!written.ok())
                failure = written.error();
            else
                QVSImageCache::shared()->noteWritten(response.body.size());
        }
        if (failure) {
            LOG_WARNING("social: image not cached: {} {}", failure->domain(), failure->code());
            if (error) QVSAppManager::manager()->proccessError(*error);
        }
        if (completion) completion(failure);
    });
}

void QVSAppManager::locationManagerDidUpdateToLocation(const svc::Location& location,
                                                       double horizontalAccuracy) {
    BASE_DCHECK_MAIN_THREAD();
    // Written with a negation so that a NaN is refused as well: 299 passes, 300 does not. After a
    // refused position the updates keep running; the first accepted one stops them.
    if (!(horizontalAccuracy < 300)) return;
    if (locationManager_) locationManager_->stopUpdatingLocation();
    location_ = location;
    base::NotificationCenter::defaultCenter().post(kQVSLocationDidUpdate);
}
