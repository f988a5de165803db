#pragma once

#include <optional>

#include "platform/svc/PushService.h"
#include "platform/svc/RecordedCall.h"

namespace svc {

// Keeps every call in order ("initializeWithAppCode" {"appCode"}, "setDelegate",
// "handlePushReceived" {"payload", "handled"}, "sendAppOpen", "handlePushRegistration"
// {"token" in hex}, "handlePushRegistrationFailure" {"domain", "code"}, "setTags" {"tags"});
// sends nothing. A payload is taken as the service's push when it is a dictionary with "aps",
// or launch options whose "UIApplicationLaunchOptionsRemoteNotificationKey" holds one; tests
// may script the answer instead. A taken push goes to the delegate at once; a registration
// reaches it on the next loop turn. A push's custom data is its "custom" member: text as it
// stands, an object or array as JSON.
class RecordingPushService : public PushService, public CallRecorder {
  public:
    static constexpr const char* kLaunchOptionsRemoteNotificationKey =
        "UIApplicationLaunchOptionsRemoteNotificationKey";
    static constexpr const char* kCustomDataKey = "custom";

    void initializeWithAppCode(const std::string& appCode) override;
    void setDelegate(std::weak_ptr<PushServiceDelegate> delegate) override;
    bool handlePushReceived(const base::Value& payload) override;
    void sendAppOpen() override;
    void handlePushRegistration(const base::Data& deviceToken) override;
    void handlePushRegistrationFailure(const base::Error& error) override;
    void setTags(const base::Value& tags) override;
    std::optional<std::string> customData(const base::Value& push) override;

    // Every later handlePushReceived answers this; none goes back to the payload rule.
    void setScriptedAnswer(std::optional<bool> answer) { scripted_ = answer; }

    const std::string& appCode() const { return appCode_; }
    std::shared_ptr<PushServiceDelegate> delegate() const { return delegate_.lock(); }
    const base::Data& deviceToken() const { return token_; }

  private:
    void deliver(const base::Value& push, bool onStart);

    std::string appCode_;
    std::weak_ptr<PushServiceDelegate> delegate_;
    base::Data token_;
    std::optional<bool> scripted_;
};

}  // namespace svc
