#include "platform/svc/AppsFlyerTracker.h"

#include <mutex>

#include "platform/svc/RecordingAppsFlyerTracker.h"

namespace svc {

namespace {

std::mutex& slotMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<AppsFlyerTracker>& slot() {
    static std::shared_ptr<AppsFlyerTracker> library;
    return library;
}

}  // namespace

std::shared_ptr<AppsFlyerTracker> AppsFlyerTracker::shared() {
    std::lock_guard lock(slotMutex());
    if (!slot()) slot() = std::make_shared<RecordingAppsFlyerTracker>();
    return slot();
}

void AppsFlyerTracker::setShared(std::shared_ptr<AppsFlyerTracker> library) {
    std::lock_guard lock(slotMutex());
    slot() = std::move(library);
}

}  // namespace svc
