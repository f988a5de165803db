#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crm/client/QVCSetting.h"

// Runs a block over the setting records of one type.
class QVCSettingHandler {
  public:
    using HandleBlock = std::function<void(const std::vector<QVCSettingPtr>&)>;

    static std::shared_ptr<QVCSettingHandler> handlerWithSettingType(std::string settingType,
                                                                     HandleBlock handleBlock);

    const std::string& settingType() const { return settingType_; }
    // Hands the block those records whose type equals the handler's, in the given order; the
    // block runs also when none match.
    void handleSettings(const std::vector<QVCSettingPtr>& records) const;

  private:
    std::string settingType_;
    HandleBlock block_;
};
