/*
 * Answers availability by passing one URL scheme to the shared check.
 */
#include "app/share/sheet/SSFrameworkTwitter.h"

bool SSFrameworkTwitter::isAvailable() {
    return serviceOrSchemeAvailable({"twitter://"});
}
