#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Value.h"

namespace com::nevoria::crm::server::core::api2 {
class UserAttribute;
class KeyValue;
}  // namespace com::nevoria::crm::server::core::api2

// A named user attribute with a text, date (seconds since 1970), integer or floating-point value.
struct QVCUserAttribute {
    std::optional<std::string> name;
    std::optional<std::string> stringValue;
    std::optional<double> dateValue;
    std::optional<std::int64_t> longValue;
    std::optional<double> doubleValue;

    // UserAttribute: 1 name, 2 the present values; nothing without a name.
    std::unique_ptr<com::nevoria::crm::server::core::api2::UserAttribute> message() const;
    // For debug logs: "string 'name' 'value'" (or date, long, double: the first present value
    // in that order); none without a name or a value.
    std::optional<std::string> logObject() const;
    static QVCUserAttribute attributeWithMessage(
        const com::nevoria::crm::server::core::api2::UserAttribute& message);

    // "name", "string_value", "date_value", "long_value", "double_value".
    base::Dictionary archive() const;
    static QVCUserAttribute fromArchive(const base::Dictionary& record);
    bool operator==(const QVCUserAttribute&) const = default;
};

// A request parameter: a key with a text value.
struct QVCKeyValue {
    std::optional<std::string> key;
    std::optional<std::string> value;

    // KeyValue: 1 key, 2 value; nothing when either is absent.
    std::unique_ptr<com::nevoria::crm::server::core::api2::KeyValue> message() const;
    // For debug logs: "'key' = 'value'".
    std::string logObject() const;
};
