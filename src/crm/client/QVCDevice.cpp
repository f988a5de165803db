/*
 * Reads the identifiers once, at construction, and copies those found into a protobuf message or a
 * log dictionary.
 */
#include "crm/client/QVCDevice.h"

#include "crm/wire/proto/CRM_core.pb.h"
#include "platform/svc/AdvertisingIdentifier.h"
#include "platform/svc/DeviceIdentifiers.h"

QVCDevice::QVCDevice()
    : ifa_(deviceIFA()),
      ifv_(deviceIFV()),
      openUDID_(svc::DeviceIdentifiers::sharedDeviceIdentifier()) {}

std::optional<std::string> QVCDevice::deviceIFA() {
    // Checked before the identifier is requested, so with tracking off neither message() nor
    // logObject() carries it.
    if (!svc::AdvertisingIdentifier::isAdvertisingTrackingEnabled()) return std::nullopt;
    return svc::AdvertisingIdentifier::advertisingIdentifier();
}

std::optional<std::string> QVCDevice::deviceIFV() {
    return svc::DeviceIdentifiers::vendorIdentifier();
}

// The caller owns the message. A missing identifier leaves its field unset instead of sending
// empty text.
std::unique_ptr<com::nevoria::crm::server::core::api2::DeviceIds> QVCDevice::message() const {
    auto ids = std::make_unique<com::nevoria::crm::server::core::api2::DeviceIds>();
    if (ifa_) ids->set_ifa(*ifa_);
    if (ifv_) ids->set_ifv(*ifv_);
    if (openUDID_) ids->set_open_udid(*openUDID_);
    return ids;
}

base::Dictionary QVCDevice::logObject() const {
    base::Dictionary out;
    if (ifa_) out["ifa"] = *ifa_;
    if (ifv_) out["ifv"] = *ifv_;
    if (openUDID_) out["open_udid"] = *openUDID_;
    return out;
}
