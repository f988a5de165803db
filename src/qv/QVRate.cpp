#include "qv/QVRate.h"

#include "platform/base/SharedSlot.h"

namespace {
base::SharedSlot<QVRate>& sharedSlot() {
    static base::SharedSlot<QVRate> slot;
    return slot;
}
}  // namespace

std::shared_ptr<QVRate> QVRate::sharedInstance() {
    return sharedSlot().get();
}

void QVRate::resetForTesting() {
    sharedSlot().reset();
}
