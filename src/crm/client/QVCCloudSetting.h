#pragma once

#include "crm/client/QVCBaseSetting.h"

// The cloud setting ("cloud_settings"): received and kept; nothing reads it.
class QVCCloudSetting : public QVCBaseSetting {
  public:
    void updateFromDictionary(const base::Value& value) override;
    bool syncEnabled() const { return syncEnabled_; }
    double syncInterval() const { return syncInterval_; }

  private:
    bool syncEnabled_ = false;
    double syncInterval_ = 0;
};
