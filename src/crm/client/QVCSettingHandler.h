#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crm/client/QVCSetting.h"

// Runs a block over the setting records whose type is one of the handler's types.
class QVCSettingHandler {
  public:
    using HandleBlock = std::function<void(const std::vector<QVCSettingPtr>&)>;

    static std::shared_ptr<QVCSettingHandler> handlerWithSettingTypes(
        std::vector<std::string> settingTypes, HandleBlock handleBlock);
    static std::shared_ptr<QVCSettingHandler> handlerWithSettingType(std::string settingType,
                                                                     HandleBlock handleBlock);

    const std::vector<std::string>& settingTypes() const { return settingTypes_; }
    // Hands the block those records whose type is one of the handler's, in the given order;
    // the block runs also when none match.
    void handleSettings(const std::vector<QVCSettingPtr>& records) const;

  private:
    std::vector<std::string> settingTypes_;
    HandleBlock block_;
};
