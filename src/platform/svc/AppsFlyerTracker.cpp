#include "platform/svc/AppsFlyerTracker.h"

#include "platform/svc/RecordingAppsFlyerTracker.h"
#include "platform/svc/SharedSlot.h"

namespace svc {

namespace {
using Slot = SharedSlot<AppsFlyerTracker, RecordingAppsFlyerTracker>;
}  // namespace

std::shared_ptr<AppsFlyerTracker> AppsFlyerTracker::shared() {
    return Slot::get();
}

void AppsFlyerTracker::setShared(std::shared_ptr<AppsFlyerTracker> library) {
    Slot::set(std::move(library));
}

}  // namespace svc
