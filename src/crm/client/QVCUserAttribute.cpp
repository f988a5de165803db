#include "crm/client/QVCUserAttribute.h"

#include "crm/client/QVCTime.h"
#include "crm/wire/proto/CRM_core.pb.h"
#include "platform/base/KeyedArchive.h"

namespace api = com::nevoria::crm::server::core::api2;

std::unique_ptr<api::UserAttribute> QVCUserAttribute::message() const {
    if (!name) return nullptr;
    auto attribute = std::make_unique<api::UserAttribute>();
    attribute->set_name(*name);
    if (stringValue || dateValue || longValue || doubleValue) {
        auto* value = attribute->mutable_value();
        if (stringValue) value->set_string_value(*stringValue);
        if (doubleValue) value->set_double_value(*doubleValue);
        if (dateValue) value->set_date_value(qvcMilliseconds(*dateValue));
        if (longValue) value->set_long_value(*longValue);
    }
    return attribute;
}

QVCUserAttribute QVCUserAttribute::attributeWithMessage(const api::UserAttribute& message) {
    QVCUserAttribute attribute;
    if (message.has_name()) attribute.name = message.name();
    if (!message.has_value()) return attribute;
    const auto& value = message.value();
    if (value.has_string_value()) attribute.stringValue = value.string_value();
    if (value.has_double_value()) attribute.doubleValue = value.double_value();
    if (value.has_date_value()) attribute.dateValue = qvcSeconds(value.date_value());
    if (value.has_long_value()) attribute.longValue = value.long_value();
    return attribute;
}

base::Dictionary QVCUserAttribute::archive() const {
    base::Dictionary record;
    if (name) record["name"] = *name;
    if (stringValue) record["string_value"] = *stringValue;
    if (dateValue) record["date_value"] = *dateValue;
    if (longValue) record["long_value"] = *longValue;
    if (doubleValue) record["double_value"] = *doubleValue;
    return record;
}

QVCUserAttribute QVCUserAttribute::fromArchive(const base::Dictionary& record) {
    base::ArchiveReader reader(record);
    QVCUserAttribute attribute;
    attribute.name = reader.string("name");
    attribute.stringValue = reader.string("string_value");
    attribute.dateValue = reader.real("date_value");
    attribute.longValue = reader.integer("long_value");
    attribute.doubleValue = reader.real("double_value");
    return attribute;
}

std::unique_ptr<api::KeyValue> QVCKeyValue::message() const {
    if (!key || !value) return nullptr;
    auto pair = std::make_unique<api::KeyValue>();
    pair->set_key(*key);
    pair->set_value(*value);
    return pair;
}
