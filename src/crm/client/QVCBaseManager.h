#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/client/QVCSetting.h"
#include "crm/client/QVCSettingHandler.h"
#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/svc/PushService.h"

constexpr const char* QVCSettingsDidUpdateNotification = "QVCSettingsDidUpdateNotification";

// The CRM manager: settings records and their handlers, events, counters and checkpoints.
// Events and counters go to the CRM client's persistent queues (and are also recorded in memory
// for the application's own checks). Least form: the setting records are kept here (ordered by
// setting id) until the settings pass requests them through the client; checkpoints are
// recorded in memory.
class QVCBaseManager : public std::enable_shared_from_this<QVCBaseManager>,
                       public svc::PushServiceDelegate {
  public:
    // The checkpoint every run processes.
    static constexpr const char* kAppLaunchedCheckpoint = "app_launched";
    static constexpr const char* kRunsAttribute = "runs";

    struct TrackedEvent {
        unsigned eventId = 0;
        std::optional<std::string> settingId;
        double time = 0;
        std::map<std::string, std::string> params;
    };

    // One queued "add" operation on a double-valued user attribute.
    struct CounterOperation {
        std::string name;
        double value = 0;
        bool operator==(const CounterOperation&) const = default;
    };

    QVCBaseManager() = default;
    ~QVCBaseManager() override = default;

    // The one manager; made on first use as a QVCBaseManager. A subclass's own defaultManager
    // installs itself when it is asked first.
    static std::shared_ptr<QVCBaseManager> defaultManager();
    static void setDefaultManager(std::shared_ptr<QVCBaseManager> manager);
    // Forgets the shared manager; for tests.
    static void resetDefaultManager();

    void setupWithAppId(const std::string& appId);
    virtual void setupSettingHandlers();
    std::vector<std::shared_ptr<QVCSettingHandler>>& settingHandlers() { return handlers_; }
    // Hands every record to every handler, in list order.
    void processSettings();
    // Least form of a sync: processes the stored records, posts QVCSettingsDidUpdateNotification
    // and reports success.
    void updateSettingsWithCompletion(const std::function<void(bool)>& completion = {});

    // The CRM client's setting records keyed by setting id.
    const std::map<std::string, QVCSettingPtr>& settings() const { return settings_; }
    void setSettings(std::map<std::string, QVCSettingPtr> settings) {
        settings_ = std::move(settings);
    }
    std::vector<QVCSettingPtr> settingRecords() const;

    void trackEvent(unsigned eventId, const std::optional<std::string>& settingId,
                    const std::map<std::string, std::string>& params = {});
    void increaseDoubleCounter(const std::string& counterName);
    // Counters and user attributes: each queues one attribute operation on the CRM client.
    void increaseLongCounter(const std::string& counterName);
    void increaseCounterDoubleValue(const std::string& counterName, double value);
    void increaseCounterLongValue(const std::string& counterName, std::int64_t value);
    void addStringValue(const std::string& value, const std::string& list);
    void setStringValue(const std::string& value, const std::string& name);
    void setLongValue(std::int64_t value, const std::string& name);
    void setDoubleValue(double value, const std::string& name);
    // A new, present language becomes the CRM user's and is sent in a profile update.
    void updateUserLanguage(const std::optional<std::string>& language);
    void processCheckpoint(const std::string& checkpoint, const base::Value& operations = {});

    // Store identifier used when store pages are opened.
    void setAppStoreId(const std::string& appStoreId) { appStoreId_ = appStoreId; }
    const std::string& appStoreId() const { return appStoreId_; }

    // Push glue (svc::PushService::shared()). Initializes the service with the code, no
    // application name, and makes this manager its delegate.
    void initializePushServiceWithAppCode(const std::string& appCode);
    // A push's user info, or the launch options: clears the application badge and answers what
    // the push service answers.
    bool handleRemotePushReceived(const base::Value& userInfo);
    void sendAppOpen();
    // The token goes to the push service and becomes the CRM user's push token.
    void handleRemotePushRegistration(const base::Data& deviceToken);
    // Tells the push service, clears the CRM user's push token and logs the failure.
    void handleRemotePushRegistrationFailure(const base::Error& error);
    const base::Data& pushToken() const { return pushToken_; }

    // One run of the application: adds 1 to "runs_<short version, dots as '-'>" and then to
    // "runs", and processes the checkpoint "app_launched".
    void processRun();
    // "runs_" and the main bundle's short version with every "." replaced by "-".
    static std::string runsForVersionAttribute();

    const std::string& appId() const { return appId_; }
    const std::vector<TrackedEvent>& trackedEvents() const { return events_; }
    // Sum of the queued "add" operations per counter.
    const std::map<std::string, double>& doubleCounters() const { return counters_; }
    const std::vector<std::string>& processedCheckpoints() const { return checkpoints_; }
    // Every queued "add" operation, in order.
    const std::vector<CounterOperation>& counterOperations() const { return operations_; }

  private:
    std::string appId_;
    std::vector<std::shared_ptr<QVCSettingHandler>> handlers_;
    std::map<std::string, QVCSettingPtr> settings_;
    std::vector<TrackedEvent> events_;
    std::map<std::string, double> counters_;
    std::vector<std::string> checkpoints_;
    std::vector<CounterOperation> operations_;
    std::string appStoreId_;
    base::Data pushToken_;
};
