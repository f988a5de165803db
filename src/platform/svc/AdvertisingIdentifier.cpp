#include "platform/svc/AdvertisingIdentifier.h"

#include <mutex>

#include "platform/base/SharedSlot.h"

namespace svc {

namespace {

struct State {
    std::mutex mutex;
    std::string identifier = AdvertisingIdentifier::kZeroIdentifier;
    bool trackingEnabled = false;
};

State& state() {
    static base::SharedSlot<State> slot;
    return *slot.get();
}

}  // namespace

std::string AdvertisingIdentifier::advertisingIdentifier() {
    std::lock_guard lock(state().mutex);
    return state().identifier;
}

bool AdvertisingIdentifier::isAdvertisingTrackingEnabled() {
    std::lock_guard lock(state().mutex);
    return state().trackingEnabled;
}

void AdvertisingIdentifier::set(const std::string& identifier, bool trackingEnabled) {
    std::lock_guard lock(state().mutex);
    state().identifier = identifier;
    state().trackingEnabled = trackingEnabled;
}

void AdvertisingIdentifier::reset() {
    set(kZeroIdentifier, false);
}

}  // namespace svc
