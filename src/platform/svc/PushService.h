#pragma once

#include <memory>
#include <string>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

namespace svc {

// What the push service tells its delegate. Nothing the system uses yet.
class PushServiceDelegate {
  public:
    virtual ~PushServiceDelegate() = default;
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

    // The library the process uses: a recording stand-in unless one was installed.
    static std::shared_ptr<PushService> shared();
    static void setShared(std::shared_ptr<PushService> service);  // null: a fresh stand-in
};

}  // namespace svc
