#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/client/QVCBaseManager.h"

class DXRedirectURLSetting;
class DXWorkoutPackageSetting;

// The application's CRM manager: default settings from the package's "Settings.json", the
// workout package list ("global") and the redirect URL ("redirect_setting").
class DXQVCManager : public QVCBaseManager {
  public:
    static constexpr const char* kGlobalSettingType = "global";
    static constexpr const char* kRedirectSettingType = "redirect_setting";
    static constexpr const char* kPackagesListKey = "workouts_packages_list";

    // The shared manager as the application's subclass; made (and installed as the base's
    // shared manager) when it is asked first.
    static std::shared_ptr<DXQVCManager> defaultManager();

    // The base initialization, then the packaged defaults when the client holds no settings.
    DXQVCManager();

    void setupSettingHandlers() override;
    void updateGlobalSettings(const std::vector<QVCSettingPtr>& records);

    const std::optional<std::vector<std::shared_ptr<DXWorkoutPackageSetting>>>& workoutSettings()
        const {
        return workoutSettings_;
    }
    const std::shared_ptr<DXRedirectURLSetting>& redirectURLSetting() const {
        return redirectURLSetting_;
    }

    // Pretty-printed JSON; "{}" (and a log line) when it cannot be written.
    static std::string jsonStringFromDictionary(const base::Value& object);

    using QVCBaseManager::trackEvent;
    // CRM event with the standard parameters event, action, category, label, value.
    static void trackEvent(const std::string& event, unsigned eventId, const std::string& category,
                           const std::string& action, const std::optional<std::string>& label,
                           const std::optional<std::int64_t>& value);

  protected:
    // The social client's push token follows the CRM one.
    void updateSocialPushToken(const std::optional<base::Data>& token) override;
    // The custom data of a received push also goes to the ads marketplace.
    void processAdsRemoteNotification(const base::Value& customData) override;

  private:
    void loadDefaultSettings();

    std::optional<std::vector<std::shared_ptr<DXWorkoutPackageSetting>>> workoutSettings_;
    std::shared_ptr<DXRedirectURLSetting> redirectURLSetting_;
};
