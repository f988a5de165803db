/*
 * Keeps the list of objects now using the network and switches the indicator as the list leaves or
 * reaches empty.
 */
#include "qv/QVNetworkActivityManager.h"

#include <algorithm>

#include "platform/base/SharedSlot.h"
#include "platform/svc/NetworkActivityIndicator.h"

QVNetworkActivityManager& QVNetworkActivityManager::manager() {
    static base::SharedSlot<QVNetworkActivityManager> slot(
        [] { return std::shared_ptr<QVNetworkActivityManager>(new QVNetworkActivityManager()); });
    return *slot.get();
}

void QVNetworkActivityManager::addActivity(const void* object) {
    if (activities_.empty()) svc::NetworkActivityIndicator::setVisible(true);
    activities_.push_back(object);
}

void QVNetworkActivityManager::removeActivity(const void* object) {
    // An object added twice is gone after one removal; an unknown one leaves the list as it was.
    std::erase(activities_, object);
    if (activities_.empty()) svc::NetworkActivityIndicator::setVisible(false);
}
