/*
 * Answers availability by passing two URL schemes to the shared check.
 */
#include "app/share/sheet/SSFrameworkTencent.h"

bool SSFrameworkTencent::isAvailable() {
    return serviceOrSchemeAvailable({"tencentweibo://", "tencentweibohd://"});
}
