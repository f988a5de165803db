/*
 * Builds set and add operations on user attributes and converts them to the wire message, the
 * archive record and log text. The factories that take a name and a value go through two helpers:
 * with() puts the value in one field of a fresh attribute, and make() adds the name and the type.
 * They give nothing when either input is absent. The conversions delegate the attribute's part to
 * QVCUserAttribute.
 */
#include "crm/client/QVCUserAttributeOperation.h"

#include "crm/wire/proto/CRM_core.pb.h"
#include "platform/base/Format.h"
#include "platform/base/KeyedArchive.h"

namespace api = com::nevoria::crm::server::core::api2;

namespace {

// Both inputs are tested for presence, not content, so an empty name passes. The attribute is
// copied into the operation first, because operation.attribute must hold a value before its name
// can be set through it.
std::optional<QVCUserAttributeOperation> make(std::uint32_t type,
                                              const std::optional<std::string>& name,
                                              const std::optional<QVCUserAttribute>& filled) {
    if (!name || !filled) return std::nullopt;
    QVCUserAttributeOperation operation;
    operation.type = type;
    operation.attribute = *filled;
    operation.attribute->name = *name;
    return operation;
}

// The pointer to member chooses the field to fill, so one template serves the integer,
// floating-point, date and text factories. With 5 and &QVCUserAttribute::longValue it returns an
// attribute whose longValue is 5 and whose name is still absent. A value of 0 is present and is
// kept; an absent one makes make() return nothing.
template <class T, class Member>
std::optional<QVCUserAttribute> with(const std::optional<T>& value, Member member) {
    if (!value) return std::nullopt;
    QVCUserAttribute attribute;
    attribute.*member = *value;
    return attribute;
}

}  // namespace

// Takes the attribute as it is, without the name and value checks of the named factories.
QVCUserAttributeOperation QVCUserAttributeOperation::setOperationWithAttribute(
    QVCUserAttribute attribute) {
    return QVCUserAttributeOperation{kSet, std::move(attribute)};
}

QVCUserAttributeOperation QVCUserAttributeOperation::addOperationWithAttribute(
    QVCUserAttribute attribute) {
    return QVCUserAttributeOperation{kAdd, std::move(attribute)};
}

std::optional<QVCUserAttributeOperation> QVCUserAttributeOperation::setOperationWithName(
    const std::optional<std::string>& name, std::optional<std::int64_t> longValue) {
    return make(kSet, name, with(longValue, &QVCUserAttribute::longValue));
}

std::optional<QVCUserAttributeOperation> QVCUserAttributeOperation::setOperationWithNameDoubleValue(
    const std::optional<std::string>& name, std::optional<double> doubleValue) {
    return make(kSet, name, with(doubleValue, &QVCUserAttribute::doubleValue));
}

std::optional<QVCUserAttributeOperation> QVCUserAttributeOperation::setOperationWithNameDateValue(
    const std::optional<std::string>& name, std::optional<double> dateSeconds) {
    return make(kSet, name, with(dateSeconds, &QVCUserAttribute::dateValue));
}

std::optional<QVCUserAttributeOperation> QVCUserAttributeOperation::setOperationWithNameStringValue(
    const std::optional<std::string>& name, const std::optional<std::string>& stringValue) {
    return make(kSet, name, with(stringValue, &QVCUserAttribute::stringValue));
}

std::optional<QVCUserAttributeOperation> QVCUserAttributeOperation::addOperationWithName(
    const std::optional<std::string>& name, std::optional<std::int64_t> longValue) {
    return make(kAdd, name, with(longValue, &QVCUserAttribute::longValue));
}

std::optional<QVCUserAttributeOperation> QVCUserAttributeOperation::addOperationWithNameDoubleValue(
    const std::optional<std::string>& name, std::optional<double> doubleValue) {
    return make(kAdd, name, with(doubleValue, &QVCUserAttribute::doubleValue));
}

std::optional<QVCUserAttributeOperation> QVCUserAttributeOperation::addOperationWithNameStringValue(
    const std::optional<std::string>& name, const std::optional<std::string>& stringValue) {
    return make(kAdd, name, with(stringValue, &QVCUserAttribute::stringValue));
}

std::unique_ptr<api::UserAttributeOp> QVCUserAttributeOperation::message() const {
    if (!attribute) return nullptr;
    auto operation = std::make_unique<api::UserAttributeOp>();
    // Another type, which fromArchive() can restore, matches neither test and leaves the op field
    // unset.
    if (type == kSet) operation->set_op(api::SET);
    if (type == kAdd) operation->set_op(api::ADD);
    // release() hands the inner message to the protobuf object, which then owns and deletes it;
    // keeping it in the unique_ptr as well would free it twice. An attribute without a name gives
    // nullptr here, and the field stays unset.
    if (auto inner = attribute->message()) operation->set_allocated_attribute(inner.release());
    return operation;
}

base::Dictionary QVCUserAttributeOperation::archive() const {
    base::Dictionary record;
    record["type"] = std::int64_t(type);
    if (attribute) record["attribute"] = attribute->archive();
    return record;
}

std::optional<QVCUserAttributeOperation> QVCUserAttributeOperation::fromArchive(
    const base::Dictionary& record) {
    base::ArchiveReader reader(record);
    auto type = reader.integer("type");
    // The range is checked before narrowing to 32 bits; otherwise 4294967297 would wrap to 1 and
    // read as a set. Values above 2 are accepted and kept.
    if (!type || *type < 0 || *type > UINT32_MAX) return std::nullopt;
    QVCUserAttributeOperation operation;
    operation.type = std::uint32_t(*type);
    // A record without an attribute still gives an operation, for which message() then returns
    // nullptr.
    if (auto attribute = reader.dictionary("attribute"))
        operation.attribute = QVCUserAttribute::fromArchive(*attribute);
    return operation;
}

std::string QVCUserAttributeOperation::logObject() const {
    std::optional<std::string> shown = attribute ? attribute->logObject() : std::nullopt;
    return base::text::format("%@: %@", type == kSet ? "set" : "add",
                              shown ? base::Value(*shown) : base::Value());
}
