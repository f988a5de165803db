#include "social/core/QVSAppManager.h"

#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"

namespace {
base::SharedSlot<QVSAppManager>& slot() {
    static base::SharedSlot<QVSAppManager> slot;
    return slot;
}
}  // namespace

std::shared_ptr<QVSAppManager> QVSAppManager::manager() {
    return slot().get();
}

void QVSAppManager::resetManager() {
    slot().reset();
}

void QVSAppManager::authorizeDeviceWithCompletion(std::function<void()> completion) {
    ++deviceAuthorizationRequests_;
    // No social server yet: the device counts as registered at once. The notification and the
    // completion come on the main loop, as a server reply would.
    deviceState_ = DeviceRegistered;
    base::postToMain([completion = std::move(completion)] {
        base::NotificationCenter::defaultCenter().post(kQVSDeviceDidAuthorize);
        if (completion) completion();
    });
}

void QVSAppManager::setSessionUserId(std::optional<int64_t> userId) {
    if (sessionUserId_ == userId) return;
    sessionUserId_ = userId;
    LOG_DEBUG("social: session user {}", userId ? "signed in" : "signed out");
    base::NotificationCenter::defaultCenter().post(userId ? kQVSUserDidAuthorize
                                                          : kQVSUserDidFailToAuthorize);
}
