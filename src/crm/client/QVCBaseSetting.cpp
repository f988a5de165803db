/*
 * Turns a setting's kept value into JSON text, refusing scalars and null.
 */
#include "crm/client/QVCBaseSetting.h"

#include "platform/base/Json.h"

std::optional<std::string> QVCBaseSetting::jsonRepresentation() const {
    if (!dictionary_.isDictionary() && !dictionary_.isArray()) return std::nullopt;
    return base::toJson(dictionary_);
}
