#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

namespace svc {

class PushService;

// What the push service tells its delegate, on the main thread.
class PushServiceDelegate {
  public:
    virtual ~PushServiceDelegate() = default;
    // The service registered the device with its server; the token as hexadecimal text.
    virtual void onDidRegisterForRemoteNotifications(const std::string& /*token*/) {}
    // A push the service took: its payload and whether it started the application.
    virtual void onPushReceived(PushService& /*service*/, const base::Value& /*push*/,
                                bool /*onStart*/) {}
};

// The push-notification service's client library, as narrow as the CRM manager uses it.
class PushService {
  public:
    virtual ~PushService() = default;

    // The service's application code; no application name.
    virtual void initializeWithAppCode(const std::string& appCode) = 0;
    virtual void setDelegate(std::weak_ptr<PushServiceDelegate> delegate) = 0;
    // A push's user info, or the launch options: true when the service took it as its push.
    virtual bool handlePushReceived(const base::Value& payload) = 0;
    virtual void sendAppOpen() = 0;
    virtual void handlePushRegistration(const base::Data& deviceToken) = 0;
    virtual void handlePushRegistrationFailure(const base::Error& error) = 0;
    // Tags of this device at the service's server, from a dictionary of names and values.
    virtual void setTags(const base::Value& /*tags*/) {}
    // The custom data of a push as UTF-8 text (JSON as a rule); none when it carries none.
    virtual std::optional<std::string> customData(const base::Value& /*push*/) {
        return std::nullopt;
    }

    // The library the process uses: a recording stand-in unless one was installed.
    static std::shared_ptr<PushService> shared();
    static void setShared(std::shared_ptr<PushService> service);  // null: a fresh stand-in
};

}  // namespace svc
