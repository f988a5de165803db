#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Value.h"

namespace com::nevoria::crm::server::core::api2 {
class UserSetting;
}

// One CRM setting record as the client keeps it: an id, the value as JSON text and as a value
// object, and a type that falls back to the value's member "type".
class QVCSetting {
  public:
    QVCSetting() = default;
    QVCSetting(std::string settingId, base::Value value, std::string settingsText = {});

    const std::string& settingId() const { return settingId_; }
    void setSettingId(std::string v) { settingId_ = std::move(v); }
    const std::string& name() const { return name_; }
    void setName(std::string v) { name_ = std::move(v); }
    // The numeric parameter; typed settings keep it as text, their tracking parameter.
    const std::optional<std::int32_t>& param() const { return param_; }
    void setParam(std::optional<std::int32_t> v);
    const std::string& trackingParameter() const { return trackingParameter_; }
    void setTrackingParameter(std::string v) { trackingParameter_ = std::move(v); }

    // The value as JSON text.
    const std::string& settings() const { return settings_; }
    void setSettings(std::string text);
    // The value given with setValue, or else the JSON text decoded on first use (null when it
    // does not parse or is no JSON object).
    base::Value value() const;
    void setValue(base::Value v);

    // The record's own type unless it is empty or "default"; then the value's member "type".
    const std::string& type() const;
    const std::string& ownType() const { return type_; }
    void setType(std::string v) { type_ = std::move(v); }

    // From a UserSetting message: 1 id, 2 name, 3 JSON text, 4 param, 5 type, each when present.
    static std::shared_ptr<QVCSetting> settingWithMessage(
        const com::nevoria::crm::server::core::api2::UserSetting& message);
    // UserSetting with fields 1-4 (param 0 when absent) and 5 when the own type is set; nothing
    // without id, name or JSON text.
    std::unique_ptr<com::nevoria::crm::server::core::api2::UserSetting> message() const;

    // The value as compact JSON text; none without a value.
    std::optional<std::string> jsonRepresentation() const;
    // For debug logs: "setting_id", "name", "type" (the own type), "param" and "settings" (the
    // decoded value, with JSON text only), each when present.
    base::Dictionary logObject() const;

    // The keyed-archive record: "setting_id", "name", "settings", "type", "param".
    base::Dictionary archive() const;
    static std::shared_ptr<QVCSetting> fromArchive(const base::Dictionary& record);

  private:
    const base::Value& decodedValue() const;

    std::string settingId_;
    std::string name_;
    std::string trackingParameter_;
    std::string settings_;
    std::string type_;
    std::optional<std::int32_t> param_;
    // The value given or decoded once; a decoded value is kept even when the text changes.
    mutable base::Value value_;
    mutable bool hasValue_ = false;
    // The value's member "type" once looked for (empty when there is none).
    mutable std::optional<std::string> valueType_;
};

using QVCSettingPtr = std::shared_ptr<QVCSetting>;
