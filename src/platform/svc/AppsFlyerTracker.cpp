/*
 * Keeps the current tracker in a slot built on first use with a factory for the recording one; a
 * pointer obtained from shared() keeps its tracker alive after setShared() installs another.
 */
#include "platform/svc/AppsFlyerTracker.h"

#include "platform/base/SharedSlot.h"
#include "platform/svc/RecordingAppsFlyerTracker.h"

namespace svc {

namespace {

base::SharedSlot<AppsFlyerTracker>& appsFlyerSlot() {
    static base::SharedSlot<AppsFlyerTracker> slot(
        [] { return std::make_shared<RecordingAppsFlyerTracker>(); });
    return slot;
}

}  // namespace

std::shared_ptr<AppsFlyerTracker> AppsFlyerTracker::shared() {
    return appsFlyerSlot().get();
}

void AppsFlyerTracker::setShared(std::shared_ptr<AppsFlyerTracker> library) {
    appsFlyerSlot().set(std::move(library));
}

}  // namespace svc
