/*
 * Builds the description of the device and application in three forms: a PlatformInfo message for
 * requests, a record for the archive and a dictionary for debug logs. The archive pair carries
 * just the push token and the location; the model, versions and time zone are looked up when
 * message() runs, so they are current even on an object restored from an old record.
 */
#include "crm/client/QVCPlatform.h"

#include "crm/wire/proto/CRM_core.pb.h"
#include "platform/base/Bundle.h"
#include "platform/base/KeyedArchive.h"
#include "platform/base/Log.h"
#include "platform/base/TimeZone.h"
#include "platform/svc/DeviceIdentifiers.h"
#include "platform/ui/Device.h"

namespace api = com::nevoria::crm::server::core::api2;

std::string QVCPlatform::model() {
    return svc::DeviceIdentifiers::model();
}

std::unique_ptr<api::PlatformInfo> QVCPlatform::message() const {
    auto info = std::make_unique<api::PlatformInfo>();
    info->set_os("iOS");
    // The message takes ownership of the raw pointer, hence release(): a unique_ptr still holding
    // it would delete it a second time.
    info->set_allocated_device(device_.message().release());
    info->set_manufacturer("Apple");
    std::string machine = model();
    // An unknown model leaves the field unset instead of sending an empty text.
    if (!machine.empty()) info->set_model(machine);
    if (auto bundle = base::Bundle::main()) {
        const base::Value version =
            bundle->objectForInfoDictionaryKey("CFBundleShortVersionString");
        if (version.isString()) info->set_app_version(*version.getString());
    }
    const std::string& system = ui::Device::current().systemVersion();
    if (!system.empty()) info->set_os_version(system);
    if (pushToken_) info->set_push_token(*pushToken_);
    if (location_) {
        info->set_lat(location_->latitude);
        info->set_lon(location_->longitude);
    }
    info->set_time_zone(base::TimeZone::local().identifier());
    return info;
}

base::Dictionary QVCPlatform::archive() const {
    base::Dictionary record;
    if (pushToken_) record["push_token"] = *pushToken_;
    if (location_) {
        record["location"] =
            base::Value::dictionary({{"lat", location_->latitude}, {"lon", location_->longitude}});
    }
    return record;
}

QVCPlatform QVCPlatform::fromArchive(const base::Dictionary& record) {
    base::ArchiveReader reader(record);
    QVCPlatform platform;
    platform.pushToken_ = reader.string("push_token");
    if (auto location = reader.dictionary("location")) {
        base::ArchiveReader at(*location);
        auto lat = at.real("lat");
        auto lon = at.real("lon");
        // Both halves are needed: a record with a latitude alone gives no location, not one at
        // longitude 0.
        if (lat && lon) platform.location_ = QVCLocation{*lat, *lon};
    }
    return platform;
}

base::Dictionary QVCPlatform::logObject() const {
    base::Dictionary out;
    out["device"] = device_.logObject();
    if (pushToken_) out["push_token"] = base::log::redact(*pushToken_);
    if (location_) {
        out["location"] =
            base::Value::dictionary({{"lat", location_->latitude}, {"lon", location_->longitude}});
    }
    return out;
}
