#pragma once

#include <optional>
#include <string>

namespace svc {

// The device facts that outside services identify an installation by: the identifier for
// vendor, the identifier shared between the maker's applications on this device and the
// hardware model code. Both identifiers are random UUIDs made on first use and kept in the
// application home (Library/.device-identifiers), so they stay the same across launches.
// Tests set other answers. Main thread only.
class DeviceIdentifiers {
  public:
    static std::string vendorIdentifier();
    static std::string sharedDeviceIdentifier();
    // The machine's hardware name ("x86_64"), as a phone would give "iPhone6,2".
    static std::string model();

    static void set(std::optional<std::string> vendor, std::optional<std::string> shared,
                    std::optional<std::string> model = std::nullopt);
    static void reset();  // forgets the answers in memory; the stored identifiers stay

    // A new random (version 4) UUID in upper case.
    static std::string makeUUID();
};

}  // namespace svc
