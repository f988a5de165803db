#include "platform/svc/FacebookAppEvents.h"

#include <mutex>

#include "platform/svc/RecordingFacebookAppEvents.h"

namespace svc {

namespace {

std::mutex& slotMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<FacebookAppEvents>& slot() {
    static std::shared_ptr<FacebookAppEvents> library;
    return library;
}

}  // namespace

std::shared_ptr<FacebookAppEvents> FacebookAppEvents::shared() {
    std::lock_guard lock(slotMutex());
    if (!slot()) slot() = std::make_shared<RecordingFacebookAppEvents>();
    return slot();
}

void FacebookAppEvents::setShared(std::shared_ptr<FacebookAppEvents> library) {
    std::lock_guard lock(slotMutex());
    slot() = std::move(library);
}

}  // namespace svc
