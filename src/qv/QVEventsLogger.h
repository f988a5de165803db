#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/svc/LocationServices.h"

// The one analytics entry of the application: screen views, events and user attributes go to
// Google Analytics, MobileAppTracking, AppsFlyer and Facebook app events (the svc client
// libraries). Each back end stays silent until its start call has given it its identifiers, so
// callers log freely. Used on the main thread. Identifiers are never logged.
class QVEventsLogger {
  public:
    static constexpr const char* kDeviceLoginEvent = "device_login";
    static constexpr const char* kLoginEvent = "login";
    static constexpr const char* kRegistrationEvent = "registration";

    QVEventsLogger() = default;
    ~QVEventsLogger();
    QVEventsLogger(const QVEventsLogger&) = delete;
    QVEventsLogger& operator=(const QVEventsLogger&) = delete;

    // The shared facade, created on first use with Facebook app events off.
    static std::shared_ptr<QVEventsLogger> logger();

    bool isGAEnabled() const;
    bool isAppsFlyerEnabled() const;
    bool isMATEnabled() const;

    void startGAN(const std::optional<std::string>& trackingId, int dispatchPeriod);
    void startGA(const std::optional<std::string>& trackingId, int dispatchPeriod,
                 bool isDebug = false);
    void startMAT(const std::optional<std::string>& matId, const std::optional<std::string>& matKey,
                  bool isDebug);
    void startAppsFlyerWithAppleAppId(const std::optional<std::string>& appleAppId,
                                      const std::optional<std::string>& appsFlyerDevKey,
                                      bool isDebug);

    // Five-minute slots since midnight on the device's clock and zone: "0" to "287".
    static std::string dayTimeIndex();

    // Google Analytics.
    void logAction(const std::string& action, const std::optional<std::string>& source);
    void logPageview(const std::string& screenName);
    void logEvent(const std::optional<std::string>& screenName, const std::string& category,
                  const std::string& action, const std::optional<std::string>& label,
                  std::int64_t value);

    // User attributes (MobileAppTracking, AppsFlyer).
    void logGender(int gender);  // 1 male, 2 female; others are ignored
    void logAge(int age);
    void logUserId(const std::optional<std::string>& userId);
    void logUserIdWithEmail(const std::optional<std::string>& email);  // the MD5 of the address
    void logUserEmail(const std::optional<std::string>& email);
    void logUsername(const std::optional<std::string>& name);
    void logUserFacebookId(const std::optional<std::string>& facebookId);
    void logLocation(const std::optional<svc::Location>& location);
    void logDidBecomeActive();

    // Account events.
    void logDeviceLoginWithDeviceId(const std::optional<std::string>& deviceId);
    void logUserLoginWithId(const std::optional<std::string>& userId);
    void logUserRegistrationWithId(const std::optional<std::string>& userId,
                                   const std::optional<std::string>& method);

    void applicationOpenURL(const std::string& url, const std::string& sourceApplication);

    bool facebookEventsEnabled() const { return facebookEventsEnabled_; }
    void setFacebookEventsEnabled(bool enabled) { facebookEventsEnabled_ = enabled; }
    const std::optional<std::string>& gaTrackingId() const { return gaTrackingId_; }
    void setGaTrackingId(std::optional<std::string> v) { gaTrackingId_ = std::move(v); }
    const std::optional<std::string>& matId() const { return matId_; }
    void setMatId(std::optional<std::string> v) { matId_ = std::move(v); }
    const std::optional<std::string>& matKey() const { return matKey_; }
    void setMatKey(std::optional<std::string> v) { matKey_ = std::move(v); }
    const std::optional<std::string>& appleAppId() const { return appleAppId_; }
    void setAppleAppId(std::optional<std::string> v) { appleAppId_ = std::move(v); }
    const std::optional<std::string>& appsFlyerDevKey() const { return appsFlyerDevKey_; }
    void setAppsFlyerDevKey(std::optional<std::string> v) { appsFlyerDevKey_ = std::move(v); }

  private:
    void logAccountEvent(const char* eventName, const char* itemName,
                         const std::optional<std::string>& id, bool setsUserId);

    bool facebookEventsEnabled_ = false;
    std::optional<std::string> gaTrackingId_;
    std::optional<std::string> matId_;
    std::optional<std::string> matKey_;
    std::optional<std::string> appleAppId_;
    std::optional<std::string> appsFlyerDevKey_;
};
