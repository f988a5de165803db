/*
 * Reads the status envelope of a server reply into a record and writes its form errors back out as
 * a plain value. Each form error has the envelope's own shape, so the same mapping reads both
 * levels.
 */
#include "social/core/QVSStatus.h"

QVSStatus QVSStatus::mapping(const base::Value& reply) {
    QVSStatus status;
    if (!reply.isDictionary()) return status;
    const base::Value* code = reply.find("status");
    if (code && code->isNumber()) status.code = code->intValue();
    if (const std::string* message = reply["message"].getString()) status.message = *message;
    return status;
}

QVSStatus QVSStatus::mappingWithFormFields(const base::Value& reply,
                                           const std::vector<std::string>& fields) {
    QVSStatus status = mapping(reply);
    if (!reply.isDictionary()) return status;
    const base::Value& formErrors = reply["form_errors"];
    for (const auto& field : fields) {
        const base::Array* records = formErrors[field].getArray();
        if (!records) continue;
        // Naming the field creates its entry, so an empty array, or one without dictionaries,
        // still leaves the field present with no records.
        auto& list = status.formErrors[field];
        for (const auto& record : *records)
            if (record.isDictionary()) list.push_back(mapping(record));
    }
    return status;
}

base::Value QVSStatus::formErrorsValue() const {
    base::Dictionary fields;
    for (const auto& [field, records] : formErrors) {
        base::Array list;
        for (const auto& record : records) {
            base::Dictionary entry;
            // A missing code or an empty message is left out of the entry, not written as null or
            // "".
            if (record.code) entry["status"] = *record.code;
            if (!record.message.empty()) entry["message"] = record.message;
            list.push_back(base::Value(std::move(entry)));
        }
        fields[field] = base::Value(std::move(list));
    }
    return base::Value(std::move(fields));
}
