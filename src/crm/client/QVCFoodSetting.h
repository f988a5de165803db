#pragma once

#include <optional>
#include <string>

#include "crm/client/QVCBaseSetting.h"

// The food setting ("food_settings"): received and kept; nothing reads it. The key and secret
// are secrets: never logged.
class QVCFoodSetting : public QVCBaseSetting {
  public:
    void updateFromDictionary(const base::Value& value) override;
    const std::optional<std::string>& fatSecretKey() const { return fatSecretKey_; }
    const std::optional<std::string>& fatSecretSecret() const { return fatSecretSecret_; }
    bool regionsEnabled() const { return regionsEnabled_; }

  private:
    std::optional<std::string> fatSecretKey_;
    std::optional<std::string> fatSecretSecret_;
    bool regionsEnabled_ = false;
};
