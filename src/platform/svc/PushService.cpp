#include "platform/svc/PushService.h"

#include <mutex>

#include "platform/svc/RecordingPushService.h"

namespace svc {

namespace {

std::mutex& slotMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<PushService>& slot() {
    static std::shared_ptr<PushService> service;
    return service;
}

}  // namespace

std::shared_ptr<PushService> PushService::shared() {
    std::lock_guard lock(slotMutex());
    if (!slot()) slot() = std::make_shared<RecordingPushService>();
    return slot();
}

void PushService::setShared(std::shared_ptr<PushService> service) {
    std::lock_guard lock(slotMutex());
    slot() = std::move(service);
}

}  // namespace svc
