#include "platform/svc/CrashReportService.h"

#include <mutex>

#include "platform/svc/RecordingCrashReportService.h"

namespace svc {

namespace {

std::mutex& slotMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<CrashReportService>& slot() {
    static std::shared_ptr<CrashReportService> service;
    return service;
}

}  // namespace

std::shared_ptr<CrashReportService> CrashReportService::shared() {
    std::lock_guard lock(slotMutex());
    if (!slot()) slot() = std::make_shared<RecordingCrashReportService>();
    return slot();
}

void CrashReportService::setShared(std::shared_ptr<CrashReportService> service) {
    std::lock_guard lock(slotMutex());
    slot() = std::move(service);
}

}  // namespace svc
