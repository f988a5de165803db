/*
 * Both accessors share one function-local slot for the process's app-events library, built on
 * first use; its factory lambda decides which class stands in, here RecordingFacebookAppEvents,
 * when none is installed.
 */
#include "platform/svc/FacebookAppEvents.h"

#include "platform/base/SharedSlot.h"
#include "platform/svc/RecordingFacebookAppEvents.h"

namespace svc {

namespace {

base::SharedSlot<FacebookAppEvents>& appEventsSlot() {
    static base::SharedSlot<FacebookAppEvents> slot(
        [] { return std::make_shared<RecordingFacebookAppEvents>(); });
    return slot;
}

}  // namespace

std::shared_ptr<FacebookAppEvents> FacebookAppEvents::shared() {
    return appEventsSlot().get();
}

void FacebookAppEvents::setShared(std::shared_ptr<FacebookAppEvents> library) {
    appEventsSlot().set(std::move(library));
}

}  // namespace svc
