/*
 * Turns each tracker call into one entry of the inherited log, with its arguments in a dictionary;
 * no other state is kept.
 */
#include "platform/svc/RecordingAppsFlyerTracker.h"

namespace svc {

using base::Value;

void RecordingAppsFlyerTracker::setAppleAppID(const std::string& appId) {
    record("setAppleAppID", Value::dictionary({{"appId", appId}}));
}

void RecordingAppsFlyerTracker::setAppsFlyerDevKey(const std::string& devKey) {
    record("setAppsFlyerDevKey", Value::dictionary({{"devKey", devKey}}));
}

void RecordingAppsFlyerTracker::setIsDebug(bool debug) {
    record("setIsDebug", Value::dictionary({{"debug", debug}}));
}

void RecordingAppsFlyerTracker::setCustomerUserID(const std::string& userId) {
    record("setCustomerUserID", Value::dictionary({{"userId", userId}}));
}

// Logged without arguments, so args is null and not an empty dictionary; expected entries compared
// with == need the same.
void RecordingAppsFlyerTracker::trackAppLaunch() {
    record("trackAppLaunch");
}

void RecordingAppsFlyerTracker::trackEvent(const std::string& eventName, const std::string& value) {
    record("trackEvent", Value::dictionary({{"event", eventName}, {"value", value}}));
}

}  // namespace svc
