#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "crm/client/QVCUserAttribute.h"

namespace com::nevoria::crm::server::core::api2 {
class UserAttributeOp;
}

// A set (type 1) or add (type 2) of a user attribute, queued by the client and sent in an
// UpdateProfile request.
struct QVCUserAttributeOperation {
    static constexpr std::uint32_t kSet = 1;
    static constexpr std::uint32_t kAdd = 2;

    std::uint32_t type = kSet;
    std::optional<QVCUserAttribute> attribute;

    static QVCUserAttributeOperation setOperationWithAttribute(QVCUserAttribute attribute);
    static QVCUserAttributeOperation addOperationWithAttribute(QVCUserAttribute attribute);
    static std::optional<QVCUserAttributeOperation> setOperationWithName(
        const std::optional<std::string>& name, std::optional<std::int64_t> longValue);
    static std::optional<QVCUserAttributeOperation> setOperationWithNameDoubleValue(
        const std::optional<std::string>& name, std::optional<double> doubleValue);
    static std::optional<QVCUserAttributeOperation> setOperationWithNameDateValue(
        const std::optional<std::string>& name, std::optional<double> dateSeconds);
    static std::optional<QVCUserAttributeOperation> setOperationWithNameStringValue(
        const std::optional<std::string>& name, const std::optional<std::string>& stringValue);
    static std::optional<QVCUserAttributeOperation> addOperationWithName(
        const std::optional<std::string>& name, std::optional<std::int64_t> longValue);
    static std::optional<QVCUserAttributeOperation> addOperationWithNameDoubleValue(
        const std::optional<std::string>& name, std::optional<double> doubleValue);
    static std::optional<QVCUserAttributeOperation> addOperationWithNameStringValue(
        const std::optional<std::string>& name, const std::optional<std::string>& stringValue);

    // UserAttributeOp: 1 the attribute's message, 2 the type when it is 1 or 2; nothing
    // without an attribute.
    std::unique_ptr<com::nevoria::crm::server::core::api2::UserAttributeOp> message() const;
    // For debug logs: "set: <attribute>" or "add: <attribute>".
    std::string logObject() const;

    // "type" (integer) and "attribute" (record).
    base::Dictionary archive() const;
    static std::optional<QVCUserAttributeOperation> fromArchive(const base::Dictionary& record);
    bool operator==(const QVCUserAttributeOperation&) const = default;
};
