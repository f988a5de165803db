/*
 * Filters setting records by type and passes the matches to a stored block in one call. Records
 * without a type match only if the handler lists an empty type.
 */
#include "crm/client/QVCSettingHandler.h"

#include <algorithm>

std::shared_ptr<QVCSettingHandler> QVCSettingHandler::handlerWithSettingTypes(
    std::vector<std::string> settingTypes, HandleBlock handleBlock) {
    auto h = std::make_shared<QVCSettingHandler>();
    h->settingTypes_ = std::move(settingTypes);
    h->block_ = std::move(handleBlock);
    return h;
}

std::shared_ptr<QVCSettingHandler> QVCSettingHandler::handlerWithSettingType(
    std::string settingType, HandleBlock handleBlock) {
    return handlerWithSettingTypes({std::move(settingType)}, std::move(handleBlock));
}

void QVCSettingHandler::handleSettings(const std::vector<QVCSettingPtr>& records) const {
    if (!block_) return;
    std::vector<QVCSettingPtr> matching;
    for (const auto& r : records) {
        if (!r) continue;
        // Uses the resolved type, which may decode the record's JSON. A record whose own type is
        // "default" is therefore matched by its value's type.
        const std::string& type = r->type();
        if (std::find(settingTypes_.begin(), settingTypes_.end(), type) != settingTypes_.end())
            matching.push_back(r);
    }
    block_(matching);
}
