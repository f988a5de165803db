#pragma once

#include <string>

namespace svc {

// The device's advertising identifier service. There is no such identifier on Linux, so it
// answers as a device with advertising tracking limited does: the all-zero identifier and
// tracking off. Tests (or a later real service) set other answers. Thread-safe.
class AdvertisingIdentifier {
  public:
    static constexpr const char* kZeroIdentifier = "00000000-0000-0000-0000-000000000000";

    static std::string advertisingIdentifier();
    static bool isAdvertisingTrackingEnabled();
    static void set(const std::string& identifier, bool trackingEnabled);
    static void reset();  // back to the zero identifier, tracking off
};

}  // namespace svc
