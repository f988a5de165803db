#include "platform/svc/NetworkActivityIndicator.h"

#include <mutex>

#include "platform/base/SharedSlot.h"

namespace svc {

namespace {

struct State {
    std::mutex mutex;
    bool visible = false;
    std::size_t changes = 0;
};

State& state() {
    static base::SharedSlot<State> slot;
    return *slot.get();
}

}  // namespace

bool NetworkActivityIndicator::isVisible() {
    std::lock_guard lock(state().mutex);
    return state().visible;
}

void NetworkActivityIndicator::setVisible(bool visible) {
    std::lock_guard lock(state().mutex);
    if (state().visible == visible) return;
    state().visible = visible;
    ++state().changes;
}

std::size_t NetworkActivityIndicator::changeCount() {
    std::lock_guard lock(state().mutex);
    return state().changes;
}

void NetworkActivityIndicator::reset() {
    std::lock_guard lock(state().mutex);
    state().visible = false;
    state().changes = 0;
}

}  // namespace svc
