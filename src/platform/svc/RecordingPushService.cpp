#include "platform/svc/RecordingPushService.h"

#include "platform/base/Text.h"

namespace svc {

namespace {

bool isPushPayload(const base::Value& value) {
    return value.isDictionary() && value.contains("aps");
}

}  // namespace

void RecordingPushService::initializeWithAppCode(const std::string& appCode) {
    appCode_ = appCode;
    record("initializeWithAppCode", base::Value::dictionary({{"appCode", appCode}}));
}

void RecordingPushService::setDelegate(std::weak_ptr<PushServiceDelegate> delegate) {
    delegate_ = std::move(delegate);
    record("setDelegate", base::Value::dictionary({{"set", !delegate_.expired()}}));
}

bool RecordingPushService::handlePushReceived(const base::Value& payload) {
    bool handled = false;
    if (scripted_) {
        handled = *scripted_;
    } else if (isPushPayload(payload)) {
        handled = true;
    } else if (const auto* inner = payload.find(kLaunchOptionsRemoteNotificationKey)) {
        handled = isPushPayload(*inner);
    }
    record("handlePushReceived",
           base::Value::dictionary({{"payload", payload}, {"handled", handled}}));
    return handled;
}

void RecordingPushService::sendAppOpen() {
    record("sendAppOpen");
}

void RecordingPushService::handlePushRegistration(const base::Data& deviceToken) {
    token_ = deviceToken;
    record("handlePushRegistration",
           base::Value::dictionary({{"token", base::text::hexEncode(deviceToken)}}));
}

void RecordingPushService::handlePushRegistrationFailure(const base::Error& error) {
    token_.clear();
    record("handlePushRegistrationFailure",
           base::Value::dictionary({{"domain", error.domain()}, {"code", error.code()}}));
}

}  // namespace svc
