#include "qv/QVRate.h"

namespace {
std::shared_ptr<QVRate>& sharedSlot() {
    static std::shared_ptr<QVRate> rate;
    return rate;
}
}  // namespace

std::shared_ptr<QVRate> QVRate::sharedInstance() {
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_shared<QVRate>();
    return slot;
}

void QVRate::resetForTesting() {
    sharedSlot().reset();
}
