/*
 * Plays the push service in memory: it logs each call, decides whether a payload is a push, and
 * passes pushes and registrations to a delegate it holds weakly. Pushes reach the delegate inside
 * the call, registrations through the main loop.
 */
#include "platform/svc/RecordingPushService.h"

#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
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
    // Logs false when the pointer given is empty or its object is already gone.
    record("setDelegate", base::Value::dictionary({{"set", !delegate_.expired()}}));
}

bool RecordingPushService::handlePushReceived(const base::Value& payload) {
    bool handled = false;
    const base::Value* push = &payload;
    bool onStart = false;
    // Launch options wrap the push that started the application. The inner value is then judged
    // and delivered with onStart true, while the log keeps the whole payload.
    if (const auto* inner = payload.find(kLaunchOptionsRemoteNotificationKey)) {
        push = inner;
        onStart = true;
    }
    if (scripted_) {
        // A scripted true delivers the payload even without "aps"; a scripted false holds back a
        // valid push.
        handled = *scripted_;
    } else {
        handled = isPushPayload(*push);
    }
    // Logged before delivery, so calls the delegate makes in response come later in the log.
    record("handlePushReceived",
           base::Value::dictionary({{"payload", payload}, {"handled", handled}}));
    if (handled) deliver(*push, onStart);
    return handled;
}

void RecordingPushService::deliver(const base::Value& push, bool onStart) {
    if (auto delegate = delegate_.lock()) delegate->onPushReceived(*this, push, onStart);
}

void RecordingPushService::setTags(const base::Value& tags) {
    record("setTags", base::Value::dictionary({{"tags", tags}}));
}

std::optional<std::string> RecordingPushService::customData(const base::Value& push) {
    const base::Value* custom = push.find(kCustomDataKey);
    if (!custom) return std::nullopt;
    if (custom->isString()) return custom->stringValue();
    if (custom->isDictionary() || custom->isArray()) return base::toJson(*custom);
    // Numbers, booleans and null count as no custom data.
    return std::nullopt;
}

void RecordingPushService::sendAppOpen() {
    record("sendAppOpen");
}

void RecordingPushService::handlePushRegistration(const base::Data& deviceToken) {
    token_ = deviceToken;
    const std::string hex = base::text::hexEncode(deviceToken);
    record("handlePushRegistration", base::Value::dictionary({{"token", hex}}));
    // The task holds copies of the weak delegate and the text, not this object, so it may run
    // after the service is gone. It goes to the delegate set at this moment, even if another is
    // set before the loop turns.
    base::postToMain([delegate = delegate_, hex] {
        if (auto d = delegate.lock()) d->onDidRegisterForRemoteNotifications(hex);
    });
}

void RecordingPushService::handlePushRegistrationFailure(const base::Error& error) {
    // Drops the token of an earlier successful registration, so deviceToken() is empty after a
    // failure.
    token_.clear();
    record("handlePushRegistrationFailure",
           base::Value::dictionary({{"domain", error.domain()}, {"code", error.code()}}));
}

}  // namespace svc
