/*
 * Answers availability by passing three URL schemes to the shared check.
 */
#include "app/share/sheet/SSFrameworkWeibo.h"

bool SSFrameworkWeibo::isAvailable() {
    return serviceOrSchemeAvailable({"sinaweibo://", "weibo://", "sinaweibohd://"});
}
