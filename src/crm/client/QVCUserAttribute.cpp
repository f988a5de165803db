/*
 * Converts user attributes and key-value parameters between the client's structs, the CRM protobuf
 * messages, keyed-archive records and debug log text. Absent optionals stay absent across these
 * forms instead of turning into zeros or empty strings. Dates are held and archived in seconds,
 * and pass through qvcMilliseconds and qvcSeconds at the message boundary. message() and
 * attributeWithMessage() are the two directions of the wire form, archive() and fromArchive()
 * those of the saved form.
 */
#include "crm/client/QVCUserAttribute.h"

#include <cmath>
#include <ctime>

#include "crm/client/QVCTime.h"
#include "crm/wire/proto/CRM_core.pb.h"
#include "platform/base/Format.h"
#include "platform/base/KeyedArchive.h"

namespace api = com::nevoria::crm::server::core::api2;

namespace {

// A date as the system describes one: "2023-11-14 22:13:20 +0000".
std::string dateText(double seconds) {
    const double whole = std::floor(seconds);
    // The negated test also catches NaN, which fails both comparisons, so it is printed as a plain
    // number and never cast to time_t. The bounds keep the year within 1 to 9999.
    if (!(whole > -62135596800.0 && whole < 253402300800.0)) return std::to_string(seconds);
    // The value was floored, so a fraction before 1970 rounds to the earlier second: -0.5 becomes
    // -1 and prints as "1969-12-31 23:59:59 +0000".
    std::time_t t = std::time_t(whole);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return buffer;
}

}  // namespace

std::unique_ptr<api::UserAttribute> QVCUserAttribute::message() const {
    if (!name) return nullptr;
    auto attribute = std::make_unique<api::UserAttribute>();
    attribute->set_name(*name);
    // mutable_value() marks the submessage as present, so it is reached only when there is
    // something to put in it. The test is for presence: a long of 0 or an empty string still
    // counts.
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
    // A message without a value still gives an attribute, holding at most its name.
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
    // These keys must match those written by archive(), or saved values are not found again.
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

std::optional<std::string> QVCUserAttribute::logObject() const {
    if (!name) return std::nullopt;
    if (stringValue) return base::text::format("string '%@' '%@'", *name, *stringValue);
    if (dateValue) return base::text::format("date '%@' '%@'", *name, dateText(*dateValue));
    if (longValue) return base::text::format("long '%@' '%@'", *name, *longValue);
    if (doubleValue) return base::text::format("double '%@' '%@'", *name, *doubleValue);
    return std::nullopt;
}

std::string QVCKeyValue::logObject() const {
    // An absent key or value is passed on as a default base::Value, so a pair for which message()
    // returns nullptr can still be logged.
    return base::text::format("'%@' = '%@'", key ? base::Value(*key) : base::Value(),
                              value ? base::Value(*value) : base::Value());
}
