#include "platform/svc/LocationServices.h"

#include "platform/base/SharedSlot.h"

namespace svc {

namespace {
base::SharedValue<bool> gEnabled{false};
}

bool LocationServices::locationServicesEnabled() {
    return gEnabled.load();
}

void LocationServices::setLocationServicesEnabled(bool enabled) {
    gEnabled.store(enabled);
}

}  // namespace svc
