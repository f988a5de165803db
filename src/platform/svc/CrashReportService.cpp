#include "platform/svc/CrashReportService.h"

#include "platform/svc/RecordingCrashReportService.h"
#include "platform/svc/SharedSlot.h"

namespace svc {

namespace {
using Slot = SharedSlot<CrashReportService, RecordingCrashReportService>;
}  // namespace

std::shared_ptr<CrashReportService> CrashReportService::shared() {
    return Slot::get();
}

void CrashReportService::setShared(std::shared_ptr<CrashReportService> service) {
    Slot::set(std::move(service));
}

}  // namespace svc
