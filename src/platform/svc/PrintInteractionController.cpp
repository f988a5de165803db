/*
 * Plays a print panel without printing: presenting logs the request and posts the ending to the
 * main loop, where the outcome set by setOutcome goes to the completion. One shared controller and
 * one availability flag serve the process; presenting does not consult the flag.
 */
#include "platform/svc/PrintInteractionController.h"

#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"

namespace svc {

namespace {

base::SharedValue<bool> gPrintingAvailable{true};

base::SharedSlot<PrintInteractionController>& slot() {
    static base::SharedSlot<PrintInteractionController> slot(
        [] { return std::make_shared<PrintInteractionController>(); });
    return slot;
}

}  // namespace

bool PrintInteractionController::isPrintingAvailable() {
    return gPrintingAvailable;
}

void PrintInteractionController::setPrintingAvailable(bool available) {
    gPrintingAvailable = available;
}

std::shared_ptr<PrintInteractionController> PrintInteractionController::sharedPrintController() {
    return slot().get();
}

bool PrintInteractionController::presentAnimated(bool animated, Completion completion) {
    BASE_DCHECK_MAIN_THREAD();
    if (presented_) return false;
    presented_ = true;
    record("present", base::Value::dictionary({{"item", printingItem_},
                                               {"showsPageRange", showsPageRange_},
                                               {"animated", animated}}));
    base::RunLoop::main().post(base::bindWeak(
        this, [completion = std::move(completion)](PrintInteractionController& self) {
            // Cleared before the completion runs, so the completion may present the panel again.
            self.presented_ = false;
            // The outcome is read now, not when presenting, so a setOutcome made between the two
            // still counts.
            if (completion) completion(self, self.completed_, self.error_);
        }));
    return true;
}

// Stays in force for later panels too, until it is set again.
void PrintInteractionController::setOutcome(bool completed, std::optional<base::Error> error) {
    completed_ = completed;
    error_ = std::move(error);
}

}  // namespace svc
