#pragma once

#include <memory>
#include <optional>
#include <string>

#include "crm/client/QVCDevice.h"
#include "platform/base/Value.h"

namespace com::nevoria::crm::server::core::api2 {
class PlatformInfo;
}

// A coordinate in degrees.
struct QVCLocation {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const QVCLocation&) const = default;
};

// The device, system and application facts the CRM server is told about, with the push token
// and the last location. The device identifiers are read afresh at every creation, also when
// the record comes from an archive.
class QVCPlatform {
  public:
    QVCPlatform() = default;

    const QVCDevice& device() const { return device_; }
    const std::optional<std::string>& pushToken() const { return pushToken_; }
    void setPushToken(std::optional<std::string> token) { pushToken_ = std::move(token); }
    const std::optional<QVCLocation>& location() const { return location_; }
    void setLocation(std::optional<QVCLocation> location) { location_ = location; }

    // The hardware model code.
    static std::string model();

    // PlatformInfo: 1 "iOS", 2 device ids, 3 "Apple", 4 model, 5 short version, 6 system
    // version, 8 push token, 9/10 latitude and longitude, 11 local time zone; each when present.
    std::unique_ptr<com::nevoria::crm::server::core::api2::PlatformInfo> message() const;

    // For debug logs: "device", "push_token" (redacted) and "location" {"lat", "lon"}.
    base::Dictionary logObject() const;

    // The keyed-archive record: "push_token", and "location" as {"lat", "lon"}.
    base::Dictionary archive() const;
    static QVCPlatform fromArchive(const base::Dictionary& record);

  private:
    QVCDevice device_;
    std::optional<std::string> pushToken_;
    std::optional<QVCLocation> location_;
};
