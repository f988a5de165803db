/*
 * Keeps one visibility flag and a count of its changes behind a single mutex, which every method
 * holds while it reads or writes them.
 */
#include "platform/svc/NetworkActivityIndicator.h"

#include <mutex>

#include "platform/base/SharedSlot.h"

namespace svc {

namespace {

struct IndicatorState {
    std::mutex mutex;
    bool visible = false;
    std::size_t changes = 0;
};

IndicatorState& indicatorState() {
    static base::SharedSlot<IndicatorState> slot;
    return *slot.get();
}

}  // namespace

bool NetworkActivityIndicator::isVisible() {
    std::lock_guard lock(indicatorState().mutex);
    return indicatorState().visible;
}

void NetworkActivityIndicator::setVisible(bool visible) {
    std::lock_guard lock(indicatorState().mutex);
    // Setting the current value again is not a change: from hidden, the calls true, true, false
    // count 2.
    if (indicatorState().visible == visible) return;
    indicatorState().visible = visible;
    ++indicatorState().changes;
}

std::size_t NetworkActivityIndicator::changeCount() {
    std::lock_guard lock(indicatorState().mutex);
    return indicatorState().changes;
}

void NetworkActivityIndicator::reset() {
    std::lock_guard lock(indicatorState().mutex);
    // Hiding it here bypasses setVisible, so the count ends at 0.
    indicatorState().visible = false;
    indicatorState().changes = 0;
}

}  // namespace svc
