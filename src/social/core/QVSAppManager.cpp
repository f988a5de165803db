#include "social/core/QVSAppManager.h"

namespace {
std::shared_ptr<QVSAppManager>& slot() {
    static std::shared_ptr<QVSAppManager> s;
    return s;
}
}  // namespace

std::shared_ptr<QVSAppManager> QVSAppManager::manager() {
    if (!slot()) slot() = std::make_shared<QVSAppManager>();
    return slot();
}

void QVSAppManager::resetManager() {
    slot().reset();
}
