#include "platform/svc/PushService.h"

#include "platform/svc/RecordingPushService.h"
#include "platform/svc/SharedSlot.h"

namespace svc {

namespace {
using Slot = SharedSlot<PushService, RecordingPushService>;
}  // namespace

std::shared_ptr<PushService> PushService::shared() {
    return Slot::get();
}

void PushService::setShared(std::shared_ptr<PushService> service) {
    Slot::set(std::move(service));
}

}  // namespace svc
