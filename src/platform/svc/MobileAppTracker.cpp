/*
 * Keeps the tracker that the whole process shares, with a factory that makes a recording one.
 */
#include "platform/svc/MobileAppTracker.h"

#include "platform/base/SharedSlot.h"
#include "platform/svc/RecordingMobileAppTracker.h"

namespace svc {

namespace {

base::SharedSlot<MobileAppTracker>& mobileAppTrackerSlot() {
    // Static inside the function, so the slot exists by the first call, whichever caller comes
    // first.
    static base::SharedSlot<MobileAppTracker> slot(
        [] { return std::make_shared<RecordingMobileAppTracker>(); });
    return slot;
}

}  // namespace

std::shared_ptr<MobileAppTracker> MobileAppTracker::shared() {
    return mobileAppTrackerSlot().get();
}

void MobileAppTracker::setShared(std::shared_ptr<MobileAppTracker> library) {
    mobileAppTrackerSlot().set(std::move(library));
}

}  // namespace svc
