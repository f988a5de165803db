#include "platform/svc/PushService.h"

#include "platform/base/SharedSlot.h"
#include "platform/svc/RecordingPushService.h"

namespace svc {

namespace {

base::SharedSlot<PushService>& slot() {
    static base::SharedSlot<PushService> slot(
        [] { return std::make_shared<RecordingPushService>(); });
    return slot;
}

}  // namespace

std::shared_ptr<PushService> PushService::shared() {
    return slot().get();
}

void PushService::setShared(std::shared_ptr<PushService> service) {
    slot().set(std::move(service));
}

}  // namespace svc
