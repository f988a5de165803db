#include "platform/svc/AppsFlyerTracker.h"

#include "platform/base/SharedSlot.h"
#include "platform/svc/RecordingAppsFlyerTracker.h"

namespace svc {

namespace {

base::SharedSlot<AppsFlyerTracker>& slot() {
    static base::SharedSlot<AppsFlyerTracker> slot(
        [] { return std::make_shared<RecordingAppsFlyerTracker>(); });
    return slot;
}

}  // namespace

std::shared_ptr<AppsFlyerTracker> AppsFlyerTracker::shared() {
    return slot().get();
}

void AppsFlyerTracker::setShared(std::shared_ptr<AppsFlyerTracker> library) {
    slot().set(std::move(library));
}

}  // namespace svc
