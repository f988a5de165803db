#include "platform/svc/MobileAppTracker.h"

#include <mutex>

#include "platform/svc/RecordingMobileAppTracker.h"

namespace svc {

namespace {

std::mutex& slotMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<MobileAppTracker>& slot() {
    static std::shared_ptr<MobileAppTracker> library;
    return library;
}

}  // namespace

std::shared_ptr<MobileAppTracker> MobileAppTracker::shared() {
    std::lock_guard lock(slotMutex());
    if (!slot()) slot() = std::make_shared<RecordingMobileAppTracker>();
    return slot();
}

void MobileAppTracker::setShared(std::shared_ptr<MobileAppTracker> library) {
    std::lock_guard lock(slotMutex());
    slot() = std::move(library);
}

}  // namespace svc
