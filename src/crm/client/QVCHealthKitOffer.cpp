/*
 * Sends a click without a link through the shared offer tracking.
 */
#include "crm/client/QVCHealthKitOffer.h"

void QVCHealthKitOffer::trackClick() {
    trackClickWithUrl(std::nullopt);
}
