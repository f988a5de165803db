/*
 * Passes one item to the system's shared print panel and logs a failure from its completion
 * callback, after print itself has returned or while it runs.
 */
#include "app/core/CRPrinterUtils.h"

#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/svc/PrintInteractionController.h"

bool CRPrinterUtils::printerAvailable() {
    return svc::PrintInteractionController::isPrintingAvailable();
}

void CRPrinterUtils::print(const base::Value& printingItem) {
    BASE_DCHECK_MAIN_THREAD();
    if (!printerAvailable()) return;
    auto controller = svc::PrintInteractionController::sharedPrintController();
    controller->setPrintingItem(printingItem);
    controller->setShowsPageRange(true);
    (void)controller->presentAnimated(true, [](svc::PrintInteractionController&, bool completed,
                                               const std::optional<base::Error>& error) {
        // Ending without completion and without an error is not logged; both conditions are needed
        // for a message.
        if (!completed && error) LOG_ERROR("Print error: {}", error->description());
    });
}
