#pragma once

#include <memory>
#include <string>

#include "platform/base/Value.h"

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
    const std::string& trackingParameter() const { return trackingParameter_; }
    void setTrackingParameter(std::string v) { trackingParameter_ = std::move(v); }

    // The value as JSON text.
    const std::string& settings() const { return settings_; }
    void setSettings(std::string text);
    // The value given with setValue, or else the JSON text parsed (null when it does not parse).
    base::Value value() const;
    void setValue(base::Value v);

    // The record's own type unless it is empty or "default"; then the value's member "type".
    std::string type() const;
    const std::string& ownType() const { return type_; }
    void setType(std::string v) { type_ = std::move(v); }

  private:
    std::string settingId_;
    std::string name_;
    std::string trackingParameter_;
    std::string settings_;
    std::string type_;
    base::Value value_;
    bool hasValue_ = false;
};

using QVCSettingPtr = std::shared_ptr<QVCSetting>;
