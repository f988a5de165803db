/*
 * Keeps one setting as JSON text plus a value decoded from it on demand, and converts it to and
 * from the protobuf message and the archive record. decodedValue does the lazy decoding for value,
 * type, jsonRepresentation and logObject; it fills mutable fields from const methods, so even
 * reads of one record must not run on two threads at once. The message and the archive carry the
 * text, so a value given through setValue does not reach them.
 */
#include "crm/client/QVCSetting.h"

#include "crm/wire/proto/CRM_core.pb.h"
#include "platform/base/Json.h"
#include "platform/base/KeyedArchive.h"

// The value counts as present from the start, so settingsText is stored for message and archive
// but not parsed by decodedValue.
QVCSetting::QVCSetting(std::string settingId, base::Value value, std::string settingsText)
    : settingId_(std::move(settingId)),
      settings_(std::move(settingsText)),
      value_(std::move(value)),
      hasValue_(true) {}

void QVCSetting::setSettings(std::string text) {
    settings_ = std::move(text);
}

base::Value QVCSetting::value() const {
    return decodedValue();
}

// Hands out a reference to value_ or to a shared null, so callers inside the class avoid a copy. A
// later setValue changes what that reference shows.
const base::Value& QVCSetting::decodedValue() const {
    static const base::Value kNone;
    if (hasValue_) return value_;
    if (settings_.empty()) return kNone;
    auto parsed = base::parseJson(settings_);
    // Text that does not parse, or is no JSON object, is tried again on the next call.
    if (!parsed || !parsed.value().isDictionary()) return kNone;
    value_ = std::move(parsed.value());
    hasValue_ = true;
    return value_;
}

void QVCSetting::setValue(base::Value v) {
    value_ = std::move(v);
    hasValue_ = true;
    // The cached type came from the old value; without the reset type() would go on answering with
    // it.
    valueType_.reset();
}

// An own type of "default" with the text {"type":"promo"} gives "promo"; if the value has no such
// member the answer is empty, not "default".
const std::string& QVCSetting::type() const {
    static const std::string kNone;
    if (!type_.empty() && type_ != "default") return type_;
    // Every handler asks: the value's member is looked for once.
    if (!valueType_) {
        const base::Value& value = decodedValue();
        // decodedValue has to run before this test because it may set hasValue_. Leaving here
        // keeps valueType_ unset, so a failed parse is not remembered as a missing type.
        if (!hasValue_) return kNone;  // text that does not parse is tried again
        const base::Value* t = value.find("type");
        const std::string* text = t ? t->getString() : nullptr;
        valueType_ = text ? *text : std::string();
    }
    return *valueType_;
}

// Keeps the text form in step: 7 gives "7", and no value clears it. Text given earlier through
// setTrackingParameter is overwritten.
void QVCSetting::setParam(std::optional<std::int32_t> v) {
    param_ = v;
    trackingParameter_ = v ? std::to_string(*v) : std::string();
}

std::shared_ptr<QVCSetting> QVCSetting::settingWithMessage(
    const com::nevoria::crm::server::core::api2::UserSetting& message) {
    auto setting = std::make_shared<QVCSetting>();
    if (message.has_setting_id()) setting->settingId_ = message.setting_id();
    if (message.has_name()) setting->name_ = message.name();
    if (message.has_settings()) setting->settings_ = message.settings();
    // Goes through setParam, not straight to param_, so that the tracking parameter is filled too.
    if (message.has_param()) setting->setParam(message.param());
    if (message.has_type()) setting->type_ = message.type();
    return setting;
}

std::unique_ptr<com::nevoria::crm::server::core::api2::UserSetting> QVCSetting::message() const {
    if (settingId_.empty() || name_.empty() || settings_.empty()) return nullptr;
    auto out = std::make_unique<com::nevoria::crm::server::core::api2::UserSetting>();
    out->set_setting_id(settingId_);
    out->set_name(name_);
    out->set_settings(settings_);
    out->set_param(param_.value_or(0));
    if (!type_.empty()) out->set_type(type_);
    return out;
}

base::Dictionary QVCSetting::archive() const {
    base::Dictionary record;
    if (!settingId_.empty()) record["setting_id"] = settingId_;
    if (!name_.empty()) record["name"] = name_;
    if (!settings_.empty()) record["settings"] = settings_;
    if (!type_.empty()) record["type"] = type_;
    if (param_) record["param"] = std::int64_t(*param_);
    return record;
}

std::shared_ptr<QVCSetting> QVCSetting::fromArchive(const base::Dictionary& record) {
    base::ArchiveReader reader(record);
    auto setting = std::make_shared<QVCSetting>();
    setting->settingId_ = reader.string("setting_id").value_or("");
    setting->name_ = reader.string("name").value_or("");
    setting->settings_ = reader.string("settings").value_or("");
    setting->type_ = reader.string("type").value_or("");
    // The archive holds 64-bit integers. One outside the 32-bit range, such as 2147483648, is
    // dropped instead of wrapped, and the rest of the record still loads.
    if (auto param = reader.integer("param"); param && *param >= INT32_MIN && *param <= INT32_MAX)
        setting->setParam(std::int32_t(*param));
    return setting;
}

std::optional<std::string> QVCSetting::jsonRepresentation() const {
    const base::Value& value = decodedValue();
    if (value.isNull()) return std::nullopt;
    return base::toJson(value);
}

base::Dictionary QVCSetting::logObject() const {
    base::Dictionary out;
    if (!settingId_.empty()) out["setting_id"] = settingId_;
    if (!name_.empty()) out["name"] = name_;
    if (!type_.empty()) out["type"] = type_;
    if (param_) out["param"] = *param_;
    if (!settings_.empty()) {
        const base::Value& value = decodedValue();
        if (!value.isNull()) out["settings"] = value;
    }
    return out;
}
