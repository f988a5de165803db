#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Value.h"

// The record of a reply's envelope: "status" → `code`, "message" → `message`, and, for a route
// with form fields, "form_errors" → `formErrors` (each listed field's list of records).
struct QVSStatus {
    std::optional<std::int64_t> code;  // none when "status" is missing or not a number
    std::string message;
    std::map<std::string, std::vector<QVSStatus>> formErrors;

    // The envelope's status and message.
    static QVSStatus mapping(const base::Value& reply);
    // The same, with the form errors of the fields named.
    static QVSStatus mappingWithFormFields(const base::Value& reply,
                                           const std::vector<std::string>& fields);

    // `formErrors` as the error user info the alerts read: field → [{"status", "message"}].
    base::Value formErrorsValue() const;
};
