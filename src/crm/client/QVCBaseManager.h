#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/client/QVCSetting.h"
#include "crm/client/QVCSettingHandler.h"
#include "platform/base/Value.h"

constexpr const char* QVCSettingsDidUpdateNotification = "QVCSettingsDidUpdateNotification";

// The CRM manager: settings records and their handlers, events, counters and checkpoints.
// Least form: events, counter operations and checkpoints are recorded in memory, and the setting
// records are kept here (ordered by setting id) until the CRM client holds them.
class QVCBaseManager : public std::enable_shared_from_this<QVCBaseManager> {
  public:
    struct TrackedEvent {
        unsigned eventId = 0;
        std::optional<std::string> settingId;
        double time = 0;
        std::map<std::string, std::string> params;
    };

    QVCBaseManager() = default;
    virtual ~QVCBaseManager() = default;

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
    void processCheckpoint(const std::string& checkpoint, const base::Value& operations = {});

    const std::string& appId() const { return appId_; }
    const std::vector<TrackedEvent>& trackedEvents() const { return events_; }
    // Sum of the queued "add" operations per counter.
    const std::map<std::string, double>& doubleCounters() const { return counters_; }
    const std::vector<std::string>& processedCheckpoints() const { return checkpoints_; }

  private:
    std::string appId_;
    std::vector<std::shared_ptr<QVCSettingHandler>> handlers_;
    std::map<std::string, QVCSettingPtr> settings_;
    std::vector<TrackedEvent> events_;
    std::map<std::string, double> counters_;
    std::vector<std::string> checkpoints_;
};
