#pragma once

#include <memory>
#include <string>

namespace svc {

// The AppsFlyer client library's shared tracker, as narrow as the analytics facade uses it.
class AppsFlyerTracker {
  public:
    virtual ~AppsFlyerTracker() = default;

    virtual void setAppleAppID(const std::string& appId) = 0;
    virtual void setAppsFlyerDevKey(const std::string& devKey) = 0;
    virtual void setIsDebug(bool debug) = 0;
    virtual void setCustomerUserID(const std::string& userId) = 0;
    virtual void trackAppLaunch() = 0;
    virtual void trackEvent(const std::string& eventName, const std::string& value) = 0;

    // The library the process uses: a recording stand-in unless one was installed.
    static std::shared_ptr<AppsFlyerTracker> shared();
    static void setShared(std::shared_ptr<AppsFlyerTracker> library);  // null: a fresh stand-in
};

}  // namespace svc
