#include "crm/client/QVCSetting.h"

#include "platform/base/Json.h"

QVCSetting::QVCSetting(std::string settingId, base::Value value, std::string settingsText)
    : settingId_(std::move(settingId)),
      settings_(std::move(settingsText)),
      value_(std::move(value)),
      hasValue_(true) {}

void QVCSetting::setSettings(std::string text) {
    settings_ = std::move(text);
}

base::Value QVCSetting::value() const {
    if (hasValue_) return value_;
    if (settings_.empty()) return {};
    auto parsed = base::parseJson(settings_);
    return parsed ? parsed.value() : base::Value();
}

void QVCSetting::setValue(base::Value v) {
    value_ = std::move(v);
    hasValue_ = true;
}

std::string QVCSetting::type() const {
    if (!type_.empty() && type_ != "default") return type_;
    base::Value v = value();
    if (const base::Value* t = v.find("type"); t && t->isString()) return *t->getString();
    return {};
}
