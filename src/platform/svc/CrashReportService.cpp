/*
 * One function-local slot, built on first use, holds the process's crash-report service; shared()
 * and setShared() both go through it, and its factory lambda makes the RecordingCrashReportService
 * used when none is installed.
 */
#include "platform/svc/CrashReportService.h"

#include "platform/base/SharedSlot.h"
#include "platform/svc/RecordingCrashReportService.h"

namespace svc {

namespace {

base::SharedSlot<CrashReportService>& crashReportSlot() {
    static base::SharedSlot<CrashReportService> slot(
        [] { return std::make_shared<RecordingCrashReportService>(); });
    return slot;
}

}  // namespace

std::shared_ptr<CrashReportService> CrashReportService::shared() {
    return crashReportSlot().get();
}

void CrashReportService::setShared(std::shared_ptr<CrashReportService> service) {
    crashReportSlot().set(std::move(service));
}

}  // namespace svc
