#pragma once

#include <memory>
#include <string>
#include <vector>

namespace svc {

// One item of a measured action: a name and five free attributes.
struct MATEventItem {
    std::string item;
    std::string attribute1, attribute2, attribute3, attribute4, attribute5;
    bool operator==(const MATEventItem&) const = default;
};

// The MobileAppTracking client library (install attribution and user attributes), as narrow as
// the analytics facade uses it.
class MobileAppTracker {
  public:
    static constexpr int kGenderMale = 0;
    static constexpr int kGenderFemale = 1;

    virtual ~MobileAppTracker() = default;

    virtual void initialize(const std::string& advertiserId, const std::string& conversionKey) = 0;
    virtual void setAppleAdvertisingIdentifier(const std::string& identifier,
                                               bool trackingEnabled) = 0;
    virtual void setDebugMode(bool debug) = 0;
    virtual void setAllowDuplicateRequests(bool allow) = 0;

    virtual void setGender(int gender) = 0;  // kGenderMale / kGenderFemale
    virtual void setAge(int age) = 0;
    virtual void setUserId(const std::string& userId) = 0;
    virtual void setUserEmail(const std::string& email) = 0;
    virtual void setUserName(const std::string& name) = 0;
    virtual void setFacebookUserId(const std::string& facebookId) = 0;
    virtual void setLocation(double latitude, double longitude, double altitude) = 0;
    virtual void setEventAttribute1(const std::string& value) = 0;

    virtual void measureSession() = 0;
    virtual void measureAction(const std::string& eventName,
                               const std::vector<MATEventItem>& items) = 0;
    virtual void applicationDidOpenURL(const std::string& url,
                                       const std::string& sourceApplication) = 0;

    // The library the process uses: a recording stand-in unless one was installed.
    static std::shared_ptr<MobileAppTracker> shared();
    static void setShared(std::shared_ptr<MobileAppTracker> library);  // null: a fresh stand-in
};

}  // namespace svc
