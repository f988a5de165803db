#include "crm/client/QVCSettingHandler.h"

std::shared_ptr<QVCSettingHandler> QVCSettingHandler::handlerWithSettingType(
    std::string settingType, HandleBlock handleBlock) {
    auto h = std::make_shared<QVCSettingHandler>();
    h->settingType_ = std::move(settingType);
    h->block_ = std::move(handleBlock);
    return h;
}

void QVCSettingHandler::handleSettings(const std::vector<QVCSettingPtr>& records) const {
    std::vector<QVCSettingPtr> matching;
    for (const auto& r : records)
        if (r && r->type() == settingType_) matching.push_back(r);
    if (block_) block_(matching);
}
