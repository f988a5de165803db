/*
 * Keeps the process-wide push service in one slot, made on first use, whose factory builds a
 * RecordingPushService; setShared puts another service in its place.
 */
#include "platform/svc/PushService.h"

#include "platform/base/SharedSlot.h"
#include "platform/svc/RecordingPushService.h"

namespace svc {

namespace {

base::SharedSlot<PushService>& pushSlot() {
    static base::SharedSlot<PushService> slot(
        [] { return std::make_shared<RecordingPushService>(); });
    return slot;
}

}  // namespace

std::shared_ptr<PushService> PushService::shared() {
    return pushSlot().get();
}

void PushService::setShared(std::shared_ptr<PushService> service) {
    pushSlot().set(std::move(service));
}

}  // namespace svc
