#pragma once

#include "platform/svc/AppsFlyerTracker.h"
#include "platform/svc/RecordedCall.h"

namespace svc {

// Keeps every AppsFlyer call, in order, with its arguments by name; sends nothing.
class RecordingAppsFlyerTracker : public AppsFlyerTracker, public CallRecorder {
  public:
    void setAppleAppID(const std::string& appId) override;
    void setAppsFlyerDevKey(const std::string& devKey) override;
    void setIsDebug(bool debug) override;
    void setCustomerUserID(const std::string& userId) override;
    void trackAppLaunch() override;
    void trackEvent(const std::string& eventName, const std::string& value) override;
};

}  // namespace svc
