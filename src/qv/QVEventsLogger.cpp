/*
 * Passes app events, screen views and user details to several tracking services: Google Analytics,
 * MobileAppTracker, AppsFlyer and, for registrations, Facebook. Each of the first three has a
 * start method that stores its ids, and the log methods test those ids before every call, so a
 * service that was not started is skipped silently. The Google Analytics methods share one tracker
 * and set its fields just before a hit. Logins and registrations go through `logAccountEvent`.
 */
#include "qv/QVEventsLogger.h"

#include <vector>

#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/SharedSlot.h"
#include "platform/svc/AdvertisingIdentifier.h"
#include "platform/svc/AppsFlyerTracker.h"
#include "platform/svc/FacebookAppEvents.h"
#include "platform/svc/GoogleAnalytics.h"
#include "platform/svc/MobileAppTracker.h"
#include "qv/QVNSStringAdditions.h"

namespace {

// An empty id counts the same as a missing one.
bool isSet(const std::optional<std::string>& s) {
    return s && !s->empty();
}

// Every hit goes to the library's default tracker, whichever facade sends it.
std::shared_ptr<svc::GATracker> defaultTracker() {
    // Can be null even when an id is set, so each log method tests it before use.
    return svc::GoogleAnalytics::shared()->defaultTracker();
}

// Carries the five-minute slot from `dayTimeIndex`, set anew before each hit.
const std::string kTimeDimension = svc::GoogleAnalytics::customDimension(1);

}  // namespace

QVEventsLogger::~QVEventsLogger() {
    gaTrackingId_.reset();
    matId_.reset();
    matKey_.reset();
    appleAppId_.reset();
    appsFlyerDevKey_.reset();
}

std::shared_ptr<QVEventsLogger> QVEventsLogger::logger() {
    static base::SharedSlot<QVEventsLogger> slot;
    return slot.get();
}

bool QVEventsLogger::isGAEnabled() const {
    return isSet(gaTrackingId_);
}

// Both ids are needed; with one alone the service stays off.
bool QVEventsLogger::isAppsFlyerEnabled() const {
    return isSet(appleAppId_) && isSet(appsFlyerDevKey_);
}

bool QVEventsLogger::isMATEnabled() const {
    return isSet(matId_) && isSet(matKey_);
}

void QVEventsLogger::startGAN(const std::optional<std::string>& trackingId, int dispatchPeriod) {
    startGA(trackingId, dispatchPeriod);
}

void QVEventsLogger::startGA(const std::optional<std::string>& trackingId, int dispatchPeriod,
                             bool isDebug) {
    // Stored before the test, so starting again with a missing or empty id turns the logging off.
    gaTrackingId_ = trackingId;
    if (!isGAEnabled()) return;
    auto library = svc::GoogleAnalytics::shared();
    library->setDispatchInterval(dispatchPeriod);
    if (isDebug) {
        // Replaces the period set just above, so `dispatchPeriod` has no effect in debug mode.
        library->setDispatchInterval(1.0);
        library->setLogLevel(svc::GoogleAnalytics::kLogLevelVerbose);
    }
    if (auto tracker = library->trackerWithTrackingId(*trackingId))
        tracker->setAllowIDFACollection(true);
}

void QVEventsLogger::startMAT(const std::optional<std::string>& matId,
                              const std::optional<std::string>& matKey, bool isDebug) {
    matId_ = matId;
    matKey_ = matKey;
    // This test also makes the dereferences below valid; the ids must not be read before it.
    if (!isMATEnabled()) return;
    auto mat = svc::MobileAppTracker::shared();
    mat->initialize(*matId, *matKey);
    mat->setAppleAdvertisingIdentifier(svc::AdvertisingIdentifier::advertisingIdentifier(),
                                       svc::AdvertisingIdentifier::isAdvertisingTrackingEnabled());
    mat->setDebugMode(isDebug);
    // The debug flag governs this too: repeated requests are allowed in debug mode only.
    mat->setAllowDuplicateRequests(isDebug);
}

void QVEventsLogger::startAppsFlyerWithAppleAppId(const std::optional<std::string>& appleAppId,
                                                  const std::optional<std::string>& appsFlyerDevKey,
                                                  bool isDebug) {
    appleAppId_ = appleAppId;
    appsFlyerDevKey_ = appsFlyerDevKey;
    // Past this point both ids are known to be present, which the dereferences below need.
    if (!isAppsFlyerEnabled()) return;
    auto appsFlyer = svc::AppsFlyerTracker::shared();
    appsFlyer->setAppleAppID(*appleAppId);
    appsFlyer->setAppsFlyerDevKey(*appsFlyerDevKey);
    appsFlyer->setIsDebug(isDebug);
}

std::string QVEventsLogger::dayTimeIndex() {
    auto parts = base::Calendar().components(base::Clock::current()->now());
    // Numbers the five-minute slots of the day from 0 to 287: 14:37 is minute 877 and gives 175,
    // 23:59 is minute 1439 and gives 287.
    unsigned slot = static_cast<unsigned>(parts.hour * 60 + parts.minute) / 5;
    return std::to_string(slot);
}

void QVEventsLogger::logAction(const std::string& action,
                               const std::optional<std::string>& source) {
    if (!isGAEnabled()) return;
    auto tracker = defaultTracker();
    if (!tracker) return;
    tracker->set(kTimeDimension, dayTimeIndex());
    if (source) tracker->set(svc::GoogleAnalytics::kScreenNameField, *source);
    tracker->send(svc::GoogleAnalytics::createEvent("action", action, "", std::nullopt));
    // The field belongs to the shared tracker and would stay for later hits, so it is cleared once
    // this one has been sent.
    if (source) tracker->set(svc::GoogleAnalytics::kScreenNameField, std::nullopt);
}

void QVEventsLogger::logPageview(const std::string& screenName) {
    // A view without a screen name is dropped, before the tracker is touched.
    if (!isGAEnabled() || screenName.empty()) return;
    auto tracker = defaultTracker();
    if (!tracker) return;
    tracker->set(kTimeDimension, dayTimeIndex());
    tracker->set(svc::GoogleAnalytics::kScreenNameField, screenName);
    tracker->send(svc::GoogleAnalytics::createScreenView());
    // Cleared after sending, so that a later event without a screen of its own is not counted
    // under this one.
    tracker->set(svc::GoogleAnalytics::kScreenNameField, std::nullopt);
}

void QVEventsLogger::logEvent(const std::optional<std::string>& screenName,
                              const std::string& category, const std::string& action,
                              const std::optional<std::string>& label, std::int64_t value) {
    if (!isGAEnabled()) return;
    auto tracker = defaultTracker();
    if (!tracker) return;
    if (screenName) tracker->set(svc::GoogleAnalytics::kScreenNameField, *screenName);
    tracker->set(kTimeDimension, dayTimeIndex());
    auto hit = svc::GoogleAnalytics::createEvent(category, action, label.value_or(""), value);
    // `createEvent` is given a plain string, so a missing label goes in as "" and its field is
    // then taken out of the hit. A label that is present but empty stays in.
    if (!label) hit.erase("&el");
    tracker->send(hit);
    if (screenName) tracker->set(svc::GoogleAnalytics::kScreenNameField, std::nullopt);
}

void QVEventsLogger::logGender(int gender) {
    // Only 1 (male) and 2 (female) are passed on; any other number, such as 0, is ignored.
    if (!isMATEnabled() || (gender != 1 && gender != 2)) return;
    svc::MobileAppTracker::shared()->setGender(gender == 1 ? svc::MobileAppTracker::kGenderMale
                                                           : svc::MobileAppTracker::kGenderFemale);
}

void QVEventsLogger::logAge(int age) {
    if (isMATEnabled()) svc::MobileAppTracker::shared()->setAge(age);
}

void QVEventsLogger::logUserId(const std::optional<std::string>& userId) {
    // A missing id leaves the earlier one in place at both services; it does not clear it.
    if (!userId) return;
    if (isMATEnabled()) svc::MobileAppTracker::shared()->setUserId(*userId);
    if (isAppsFlyerEnabled()) svc::AppsFlyerTracker::shared()->setCustomerUserID(*userId);
}

void QVEventsLogger::logUserIdWithEmail(const std::optional<std::string>& email) {
    if (!email) return;
    // The MD5 digest of the address serves as the user id and goes wherever `logUserId` sends it.
    // It takes the place of an id set earlier.
    logUserId(QVNSStringAdditions::md5(*email));
}

void QVEventsLogger::logUserEmail(const std::optional<std::string>& email) {
    if (email && isMATEnabled()) svc::MobileAppTracker::shared()->setUserEmail(*email);
}

void QVEventsLogger::logUsername(const std::optional<std::string>& name) {
    if (name && isMATEnabled()) svc::MobileAppTracker::shared()->setUserName(*name);
}

void QVEventsLogger::logUserFacebookId(const std::optional<std::string>& facebookId) {
    if (facebookId && isMATEnabled())
        svc::MobileAppTracker::shared()->setFacebookUserId(*facebookId);
}

void QVEventsLogger::logLocation(const std::optional<svc::Location>& location) {
    // Nothing is sent unless there is a location, location services are on and MobileAppTracker is
    // started.
    if (!location || !svc::LocationServices::locationServicesEnabled() || !isMATEnabled()) return;
    svc::MobileAppTracker::shared()->setLocation(location->latitude, location->longitude,
                                                 location->altitude);
}

void QVEventsLogger::logDidBecomeActive() {
    // The two services are tested separately, so either one works without the other.
    if (isMATEnabled()) svc::MobileAppTracker::shared()->measureSession();
    if (isAppsFlyerEnabled()) svc::AppsFlyerTracker::shared()->trackAppLaunch();
}

// Shared by device login, login and registration. Without an id the event is still sent, with no
// items to MobileAppTracker and with an empty value to AppsFlyer.
void QVEventsLogger::logAccountEvent(const char* eventName, const char* itemName,
                                     const std::optional<std::string>& id, bool setsUserId) {
    if (isMATEnabled()) {
        auto mat = svc::MobileAppTracker::shared();
        std::vector<svc::MATEventItem> items;
        if (id) {
            // Set before `measureAction`, so that the user id is in place when the event is
            // measured.
            if (setsUserId) mat->setUserId(*id);
            mat->setEventAttribute1(*id);
            items.push_back({itemName, *id, "", "", "", ""});
        }
        mat->measureAction(eventName, items);
    }
    if (isAppsFlyerEnabled())
        svc::AppsFlyerTracker::shared()->trackEvent(eventName, id.value_or(""));
}

void QVEventsLogger::logDeviceLoginWithDeviceId(const std::optional<std::string>& deviceId) {
    // False, because a device id must not replace the user id set at the service.
    logAccountEvent(kDeviceLoginEvent, "device_id", deviceId, false);
}

void QVEventsLogger::logUserLoginWithId(const std::optional<std::string>& userId) {
    logAccountEvent(kLoginEvent, "user_id", userId, true);
}

void QVEventsLogger::logUserRegistrationWithId(const std::optional<std::string>& userId,
                                               const std::optional<std::string>& method) {
    logAccountEvent(kRegistrationEvent, "user_id", userId, true);
    // The account event above has already gone out; only the Facebook event depends on the switch
    // and on a known method.
    if (!facebookEventsEnabled_ || !method) return;
    svc::FacebookAppEvents::shared()->logEvent(
        svc::FacebookAppEvents::kEventNameCompletedRegistration,
        {{svc::FacebookAppEvents::kParameterNameRegistrationMethod, base::Value(*method)}});
}

void QVEventsLogger::applicationOpenURL(const std::string& url,
                                        const std::string& sourceApplication) {
    // The opened address goes to MobileAppTracker alone, and is dropped when that service is not
    // started.
    if (isMATEnabled())
        svc::MobileAppTracker::shared()->applicationDidOpenURL(url, sourceApplication);
}
