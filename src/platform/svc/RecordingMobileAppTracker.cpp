/*
 * Turns each tracking call into one log entry: the method's name plus a dictionary of its
 * arguments. Nothing is checked, converted or kept outside the log, so a repeated setter leaves
 * two entries instead of replacing a value, and the methods may be called in any order, even
 * before initialization. Whoever reads the log finds arguments by the literal keys used here, so a
 * renamed key breaks those look-ups without a compile error.
 */
#include "platform/svc/RecordingMobileAppTracker.h"

namespace svc {

using base::Value;

void RecordingMobileAppTracker::initialize(const std::string& advertiserId,
                                           const std::string& conversionKey) {
    record("initialize",
           Value::dictionary({{"advertiserId", advertiserId}, {"conversionKey", conversionKey}}));
}

// Both arguments share one entry, so a reader can tell which tracking flag came with which
// identifier.
void RecordingMobileAppTracker::setAppleAdvertisingIdentifier(const std::string& identifier,
                                                              bool trackingEnabled) {
    record("setAppleAdvertisingIdentifier",
           Value::dictionary({{"identifier", identifier}, {"trackingEnabled", trackingEnabled}}));
}

void RecordingMobileAppTracker::setDebugMode(bool debug) {
    record("setDebugMode", Value::dictionary({{"debug", debug}}));
}

void RecordingMobileAppTracker::setAllowDuplicateRequests(bool allow) {
    record("setAllowDuplicateRequests", Value::dictionary({{"allow", allow}}));
}

// The number is logged as received, with no range check or mapping to a name.
void RecordingMobileAppTracker::setGender(int gender) {
    record("setGender", Value::dictionary({{"gender", gender}}));
}

void RecordingMobileAppTracker::setAge(int age) {
    record("setAge", Value::dictionary({{"age", age}}));
}

void RecordingMobileAppTracker::setUserId(const std::string& userId) {
    record("setUserId", Value::dictionary({{"userId", userId}}));
}

void RecordingMobileAppTracker::setUserEmail(const std::string& email) {
    record("setUserEmail", Value::dictionary({{"email", email}}));
}

void RecordingMobileAppTracker::setUserName(const std::string& name) {
    record("setUserName", Value::dictionary({{"name", name}}));
}

void RecordingMobileAppTracker::setFacebookUserId(const std::string& facebookId) {
    record("setFacebookUserId", Value::dictionary({{"facebookId", facebookId}}));
}

// All three coordinates are logged in the order received, with no check of their ranges.
void RecordingMobileAppTracker::setLocation(double latitude, double longitude, double altitude) {
    record("setLocation",
           Value::dictionary(
               {{"latitude", latitude}, {"longitude", longitude}, {"altitude", altitude}}));
}

void RecordingMobileAppTracker::setEventAttribute1(const std::string& value) {
    record("setEventAttribute1", Value::dictionary({{"value", value}}));
}

// Has no arguments to log, so the entry is the name alone.
void RecordingMobileAppTracker::measureSession() {
    record("measureSession");
}

void RecordingMobileAppTracker::measureAction(const std::string& eventName,
                                              const std::vector<MATEventItem>& items) {
    // Starts as an array so that an event without items still logs "items" as an empty list, not
    // as a missing key. Items keep the caller's order: two items passed as A, B become entries 0
    // and 1.
    Value list = Value::array();
    for (const auto& item : items) {
        // All five attributes are written for each item, blank ones included, so every entry has
        // the same keys.
        list.append(Value::dictionary({{"item", item.item},
                                       {"attribute1", item.attribute1},
                                       {"attribute2", item.attribute2},
                                       {"attribute3", item.attribute3},
                                       {"attribute4", item.attribute4},
                                       {"attribute5", item.attribute5}}));
    }
    record("measureAction", Value::dictionary({{"event", eventName}, {"items", list}}));
}

void RecordingMobileAppTracker::applicationDidOpenURL(const std::string& url,
                                                      const std::string& sourceApplication) {
    record("applicationDidOpenURL",
           Value::dictionary({{"url", url}, {"sourceApplication", sourceApplication}}));
}

}  // namespace svc
