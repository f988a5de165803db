#include "platform/svc/FacebookAppEvents.h"

#include "platform/base/SharedSlot.h"
#include "platform/svc/RecordingFacebookAppEvents.h"

namespace svc {

namespace {

base::SharedSlot<FacebookAppEvents>& slot() {
    static base::SharedSlot<FacebookAppEvents> slot(
        [] { return std::make_shared<RecordingFacebookAppEvents>(); });
    return slot;
}

}  // namespace

std::shared_ptr<FacebookAppEvents> FacebookAppEvents::shared() {
    return slot().get();
}

void FacebookAppEvents::setShared(std::shared_ptr<FacebookAppEvents> library) {
    slot().set(std::move(library));
}

}  // namespace svc
