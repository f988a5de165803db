#pragma once

#include <optional>
#include <string>

#include "platform/base/Value.h"

// NSDictionary(Params): the device parameters that device registration and the ads server's
// requests carry, chosen by a bit mask. A value that is not available is left out.
class QVSDeviceParams {
  public:
    enum Bits : unsigned {
        AppBundleId = 0x1,
        AppVersion = 0x2,
        IFV = 0x4,
        IFA = 0x8,
        OpenUDID = 0x10,
        OS = 0x20,
        DeviceModel = 0x40,
        Language = 0x80,
        Country = 0x100,
        TimeZone = 0x200,
        Carrier = 0x400,
        ApnsToken = 0x800,
        FacebookAppUserId = 0x1000,
        All = 0x1FFF,
    };

    // Values the manager holds: the push token (empty bytes after a failed push registration)
    // and the session's Facebook application user id.
    struct ManagerValues {
        std::optional<base::Data> apnsToken;
        std::string facebookAppUserId;
    };

    static base::Dictionary paramsWithTypes(unsigned mask, const ManagerValues& values = {});

    // The advertising identifier while tracking is enabled, else empty.
    static std::string deviceIFA();
    // The hardware model ("x86_64", as uname reports the machine).
    static std::string platform();
    // Lower-case hexadecimal, two digits a byte.
    static std::string apnsToken(const base::Data& token);
};
