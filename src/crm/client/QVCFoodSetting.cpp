/*
 * Takes two texts and a flag from the value; a null value leaves the fields as they were.
 */
#include "crm/client/QVCFoodSetting.h"

namespace {
std::optional<std::string> foodText(const base::Value& value, std::string_view key) {
    // A key that holds something other than text counts as missing.
    if (const base::Value* v = value.find(key); v && v->isString()) return *v->getString();
    return std::nullopt;
}
}  // namespace

void QVCFoodSetting::updateFromDictionary(const base::Value& value) {
    QVCBaseSetting::updateFromDictionary(value);
    if (value.isNull()) return;
    fatSecretKey_ = foodText(value, "fat_secret_key");
    fatSecretSecret_ = foodText(value, "fat_secret_secret");
    regionsEnabled_ = value["regions_enabled"].boolValue(false);
}
