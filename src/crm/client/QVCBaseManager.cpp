#include "crm/client/QVCBaseManager.h"

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"

namespace {
std::shared_ptr<QVCBaseManager>& sharedSlot() {
    static std::shared_ptr<QVCBaseManager> slot;
    return slot;
}
}  // namespace

std::shared_ptr<QVCBaseManager> QVCBaseManager::defaultManager() {
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_shared<QVCBaseManager>();
    return slot;
}

void QVCBaseManager::setDefaultManager(std::shared_ptr<QVCBaseManager> manager) {
    sharedSlot() = std::move(manager);
}

void QVCBaseManager::resetDefaultManager() {
    sharedSlot().reset();
}

void QVCBaseManager::setupWithAppId(const std::string& appId) {
    appId_ = appId;
    handlers_.clear();
    setupSettingHandlers();
    processSettings();
}

void QVCBaseManager::setupSettingHandlers() {
    // The base handlers (containers, offers, store items, ...) come with the full client.
}

std::vector<QVCSettingPtr> QVCBaseManager::settingRecords() const {
    std::vector<QVCSettingPtr> out;
    out.reserve(settings_.size());
    for (const auto& [id, record] : settings_) out.push_back(record);
    return out;
}

void QVCBaseManager::processSettings() {
    auto records = settingRecords();
    auto handlers = handlers_;  // a handler may change the list
    for (const auto& h : handlers)
        if (h) h->handleSettings(records);
}

void QVCBaseManager::updateSettingsWithCompletion(const std::function<void(bool)>& completion) {
    processSettings();
    base::NotificationCenter::defaultCenter().post(QVCSettingsDidUpdateNotification);
    if (completion) completion(true);
}

void QVCBaseManager::trackEvent(unsigned eventId, const std::optional<std::string>& settingId,
                                const std::map<std::string, std::string>& params) {
    events_.push_back({eventId, settingId, base::Clock::current()->now().seconds(), params});
}

void QVCBaseManager::increaseDoubleCounter(const std::string& counterName) {
    counters_[counterName] += 1.0;
}

void QVCBaseManager::processCheckpoint(const std::string& checkpoint, const base::Value&) {
    checkpoints_.push_back(checkpoint);
}
