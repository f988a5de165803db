#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Value.h"

namespace com::nevoria::crm::server::core::api2 {
class DeviceIds;
}

// The device identifiers of this installation, read afresh at every creation: the advertising
// identifier (only while advertising tracking is on), the identifier for vendor and the
// identifier shared between the maker's applications.
class QVCDevice {
  public:
    QVCDevice();

    const std::optional<std::string>& ifa() const { return ifa_; }
    const std::optional<std::string>& ifv() const { return ifv_; }
    const std::optional<std::string>& openUDID() const { return openUDID_; }

    static std::optional<std::string> deviceIFA();
    static std::optional<std::string> deviceIFV();

    // DeviceIds with field 16 (ifa), 19 (ifv) and 20 (shared id), each when present.
    std::unique_ptr<com::nevoria::crm::server::core::api2::DeviceIds> message() const;
    // For debug logs: "ifa", "ifv", "open_udid", each when present.
    base::Dictionary logObject() const;

  private:
    std::optional<std::string> ifa_;
    std::optional<std::string> ifv_;
    std::optional<std::string> openUDID_;
};
