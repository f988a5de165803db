#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "social/core/QVSHTTPClient.h"
#include "social/core/QVSTracker.h"

// Posted on the default centre, no object, no user info.
constexpr const char* kQVSDeviceDidAuthorize = "QVSDeviceDidAuthorize";
constexpr const char* kQVSDeviceDidFailToAuthorize = "QVSDeviceDidFailToAuthorize";
constexpr const char* kQVSUserDidAuthorize = "QVSUserDidAuthorize";
constexpr const char* kQVSUserDidFailToAuthorize = "QVSUserDidFailToAuthorize";

// The one social client engine. Least form: the HTTP client's reachability, the host's tracker, a
// device authorization that succeeds at once and a session that holds only a user id.
class QVSAppManager {
  public:
    // 0 not registered, 1 registration running, 2 registered.
    enum DeviceState { DeviceNotRegistered = 0, DeviceRegistering = 1, DeviceRegistered = 2 };

    static std::shared_ptr<QVSAppManager> manager();
    // Forgets the shared engine; for tests.
    static void resetManager();

    std::shared_ptr<QVSHTTPClient> httpClient() const { return httpClient_; }

    // The host's analytics tracker; the manager only holds it.
    const std::shared_ptr<QVSTracker>& tracker() const { return tracker_; }
    void setTracker(std::shared_ptr<QVSTracker> tracker) { tracker_ = std::move(tracker); }

    // Registers the device with the social service. Least form: no server yet, so the device
    // counts as registered at once; QVSDeviceDidAuthorize is posted and the completion runs on the
    // main loop.
    void authorizeDeviceWithCompletion(std::function<void()> completion = {});
    int deviceState() const { return deviceState_; }
    int deviceAuthorizationRequests() const { return deviceAuthorizationRequests_; }

    // The signed-in user of the session; none when signed out. Setting a user posts
    // QVSUserDidAuthorize, clearing it QVSUserDidFailToAuthorize.
    bool isUserAuthorized() const { return sessionUserId_.has_value(); }
    const std::optional<int64_t>& sessionUserId() const { return sessionUserId_; }
    void setSessionUserId(std::optional<int64_t> userId);

  private:
    std::shared_ptr<QVSHTTPClient> httpClient_ = std::make_shared<QVSHTTPClient>();
    std::shared_ptr<QVSTracker> tracker_;
    int deviceState_ = DeviceNotRegistered;
    int deviceAuthorizationRequests_ = 0;
    std::optional<int64_t> sessionUserId_;
};
