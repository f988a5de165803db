/*
 * Keeps the identifier and the tracking flag in one shared state, created on first use, whose
 * mutex every access takes.
 */
#include "platform/svc/AdvertisingIdentifier.h"

#include <mutex>

#include "platform/base/SharedSlot.h"

namespace svc {

namespace {

struct AdvertisingState {
    std::mutex mutex;
    std::string identifier = AdvertisingIdentifier::kZeroIdentifier;
    bool trackingEnabled = false;
};

AdvertisingState& advertisingState() {
    static base::SharedSlot<AdvertisingState> slot;
    return *slot.get();
}

}  // namespace

std::string AdvertisingIdentifier::advertisingIdentifier() {
    std::lock_guard lock(advertisingState().mutex);
    return advertisingState().identifier;
}

bool AdvertisingIdentifier::isAdvertisingTrackingEnabled() {
    std::lock_guard lock(advertisingState().mutex);
    return advertisingState().trackingEnabled;
}

void AdvertisingIdentifier::set(const std::string& identifier, bool trackingEnabled) {
    // Both values change under one lock, so neither getter can read halfway through an update.
    std::lock_guard lock(advertisingState().mutex);
    advertisingState().identifier = identifier;
    advertisingState().trackingEnabled = trackingEnabled;
}

// Takes no lock itself: set does, and std::mutex must not be locked twice by one thread.
void AdvertisingIdentifier::reset() {
    set(kZeroIdentifier, false);
}

}  // namespace svc
