#include "platform/svc/FacebookAppEvents.h"

#include "platform/svc/RecordingFacebookAppEvents.h"
#include "platform/svc/SharedSlot.h"

namespace svc {

namespace {
using Slot = SharedSlot<FacebookAppEvents, RecordingFacebookAppEvents>;
}  // namespace

std::shared_ptr<FacebookAppEvents> FacebookAppEvents::shared() {
    return Slot::get();
}

void FacebookAppEvents::setShared(std::shared_ptr<FacebookAppEvents> library) {
    Slot::set(std::move(library));
}

}  // namespace svc
