#pragma once

#include <memory>
#include <optional>
#include <string>

#include "crm/client/QVCSetting.h"
#include "platform/base/Value.h"

// A typed CRM setting built from a record. Subclasses read their fields in updateFromDictionary
// after calling the base one.
class QVCBaseSetting {
  public:
    virtual ~QVCBaseSetting() = default;

    // A new T filled from the record; null when the record has no setting id or no type.
    template <class T>
    static std::shared_ptr<T> setting(const QVCSetting& record) {
        if (record.settingId().empty() || record.type().empty()) return nullptr;
        auto s = std::make_shared<T>();
        s->settingId_ = record.settingId();
        s->name_ = record.name();
        s->trackingParameter_ = record.trackingParameter();
        s->updateFromDictionary(record.value());
        return s;
    }

    // Keeps the value as the setting's dictionary.
    virtual void updateFromDictionary(const base::Value& value) { dictionary_ = value; }

    const std::string& settingId() const { return settingId_; }
    const std::string& name() const { return name_; }
    const std::string& trackingParameter() const { return trackingParameter_; }
    const base::Value& dictionary() const { return dictionary_; }
    // The dictionary as compact JSON text; none when it is neither a dictionary nor an array.
    std::optional<std::string> jsonRepresentation() const;

  private:
    std::string settingId_;
    std::string name_;
    std::string trackingParameter_;
    base::Value dictionary_;
};
