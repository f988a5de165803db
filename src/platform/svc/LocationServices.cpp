#include "platform/svc/LocationServices.h"

#include <atomic>

namespace svc {

namespace {
std::atomic<bool> gEnabled{false};
}

bool LocationServices::locationServicesEnabled() {
    return gEnabled.load();
}

void LocationServices::setLocationServicesEnabled(bool enabled) {
    gEnabled.store(enabled);
}

}  // namespace svc
