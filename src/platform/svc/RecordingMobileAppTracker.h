/*
 * Joins the tracking interface with the call recorder in one class: application code drives it
 * through the interface, and the recorder side holds what was called. The class adds no fields, so
 * its whole state is the recorder's log. There is also nothing to script, since every method
 * returns void and no answer goes back to the caller. A method added to the interface needs an
 * override here that records it under its own name.
 */
#pragma once

#include "platform/svc/MobileAppTracker.h"
#include "platform/svc/RecordedCall.h"

namespace svc {

// Keeps every MobileAppTracking call, in order, with its arguments under their names
// ("measureAction" {"event", "items": [{"item", "attribute1".."attribute5"}]}); sends nothing.
class RecordingMobileAppTracker : public MobileAppTracker, public CallRecorder {
  public:
    void initialize(const std::string& advertiserId, const std::string& conversionKey) override;
    void setAppleAdvertisingIdentifier(const std::string& identifier,
                                       bool trackingEnabled) override;
    void setDebugMode(bool debug) override;
    void setAllowDuplicateRequests(bool allow) override;
    void setGender(int gender) override;
    void setAge(int age) override;
    void setUserId(const std::string& userId) override;
    void setUserEmail(const std::string& email) override;
    void setUserName(const std::string& name) override;
    void setFacebookUserId(const std::string& facebookId) override;
    void setLocation(double latitude, double longitude, double altitude) override;
    void setEventAttribute1(const std::string& value) override;
    void measureSession() override;
    void measureAction(const std::string& eventName,
                       const std::vector<MATEventItem>& items) override;
    void applicationDidOpenURL(const std::string& url,
                               const std::string& sourceApplication) override;
};

}  // namespace svc
