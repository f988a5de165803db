#include "platform/svc/MobileAppTracker.h"

#include "platform/svc/RecordingMobileAppTracker.h"
#include "platform/svc/SharedSlot.h"

namespace svc {

namespace {
using Slot = SharedSlot<MobileAppTracker, RecordingMobileAppTracker>;
}  // namespace

std::shared_ptr<MobileAppTracker> MobileAppTracker::shared() {
    return Slot::get();
}

void MobileAppTracker::setShared(std::shared_ptr<MobileAppTracker> library) {
    Slot::set(std::move(library));
}

}  // namespace svc
