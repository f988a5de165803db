#include "crm/client/QVCBaseManager.h"

#include <algorithm>

#include "crm/client/QVCRM.h"
#include "crm/client/QVCUserAttributeOperation.h"
#include "platform/base/Bundle.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedSlot.h"
#include "platform/ui/Application.h"

namespace {
base::SharedSlot<QVCBaseManager>& sharedSlot() {
    static base::SharedSlot<QVCBaseManager> slot;
    return slot;
}
}  // namespace

std::shared_ptr<QVCBaseManager> QVCBaseManager::defaultManager() {
    return sharedSlot().get();
}

void QVCBaseManager::setDefaultManager(std::shared_ptr<QVCBaseManager> manager) {
    sharedSlot().set(std::move(manager));
}

void QVCBaseManager::resetDefaultManager() {
    sharedSlot().reset();
}

void QVCBaseManager::setupWithAppId(const std::string& appId) {
    appId_ = appId;
    QVCRM::sharedInstance()->setAppId(appId);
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
    base::Dictionary values;
    for (const auto& [name, value] : params) values[name] = value;
    QVCRM::sharedInstance()->trackEvent(eventId, settingId, values);
}

void QVCBaseManager::increaseDoubleCounter(const std::string& counterName) {
    counters_[counterName] += 1.0;
    operations_.push_back({counterName, 1.0});
    if (auto operation =
            QVCUserAttributeOperation::addOperationWithNameDoubleValue(counterName, 1.0)) {
        QVCRM::sharedInstance()->performUserAttributeOperations({*operation});
    }
}

namespace {
void perform(std::optional<QVCUserAttributeOperation> operation) {
    if (operation) QVCRM::sharedInstance()->performUserAttributeOperations({*operation});
}
}  // namespace

void QVCBaseManager::increaseLongCounter(const std::string& counterName) {
    perform(QVCUserAttributeOperation::addOperationWithName(counterName, std::int64_t(1)));
}

void QVCBaseManager::increaseCounterDoubleValue(const std::string& counterName, double value) {
    perform(QVCUserAttributeOperation::addOperationWithNameDoubleValue(counterName, value));
}

void QVCBaseManager::increaseCounterLongValue(const std::string& counterName, std::int64_t value) {
    perform(QVCUserAttributeOperation::addOperationWithName(counterName, value));
}

void QVCBaseManager::addStringValue(const std::string& value, const std::string& list) {
    perform(QVCUserAttributeOperation::addOperationWithNameStringValue(list, value));
}

void QVCBaseManager::setStringValue(const std::string& value, const std::string& name) {
    perform(QVCUserAttributeOperation::setOperationWithNameStringValue(name, value));
}

void QVCBaseManager::setLongValue(std::int64_t value, const std::string& name) {
    perform(QVCUserAttributeOperation::setOperationWithName(name, value));
}

void QVCBaseManager::setDoubleValue(double value, const std::string& name) {
    perform(QVCUserAttributeOperation::setOperationWithNameDoubleValue(name, value));
}

void QVCBaseManager::updateUserLanguage(const std::optional<std::string>& language) {
    auto crm = QVCRM::sharedInstance();
    if (!language || crm->user().language == language) return;
    crm->user().language = language;
    crm->userOrPlatformChanged();
    crm->updateProfileTask();
}

void QVCBaseManager::processCheckpoint(const std::string& checkpoint, const base::Value&) {
    checkpoints_.push_back(checkpoint);
}

void QVCBaseManager::initializePushServiceWithAppCode(const std::string& appCode) {
    auto push = svc::PushService::shared();
    push->initializeWithAppCode(appCode);
    push->setDelegate(weak_from_this());
}

bool QVCBaseManager::handleRemotePushReceived(const base::Value& userInfo) {
    ui::Application::shared().setApplicationIconBadgeNumber(0);
    return svc::PushService::shared()->handlePushReceived(userInfo);
}

void QVCBaseManager::sendAppOpen() {
    svc::PushService::shared()->sendAppOpen();
}

void QVCBaseManager::handleRemotePushRegistration(const base::Data& deviceToken) {
    svc::PushService::shared()->handlePushRegistration(deviceToken);
    // The social client's push token joins when that client is here.
    pushToken_ = deviceToken;
}

void QVCBaseManager::handleRemotePushRegistrationFailure(const base::Error& error) {
    svc::PushService::shared()->handlePushRegistrationFailure(error);
    pushToken_.clear();
    LOG_WARNING("crm: push registration failed: {}", error.description());
}

std::string QVCBaseManager::runsForVersionAttribute() {
    std::string version;
    if (auto bundle = base::Bundle::main())
        version = bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue();
    std::replace(version.begin(), version.end(), '.', '-');
    return std::string(kRunsAttribute) + "_" + version;
}

void QVCBaseManager::processRun() {
    const std::string versionRuns = runsForVersionAttribute();
    increaseDoubleCounter(versionRuns);
    increaseDoubleCounter(kRunsAttribute);
    base::Value operations = base::Value::array(
        {base::Value::dictionary({{"type", "add"}, {"name", versionRuns}, {"value", 1.0}}),
         base::Value::dictionary({{"type", "add"}, {"name", kRunsAttribute}, {"value", 1.0}})});
    processCheckpoint(kAppLaunchedCheckpoint, operations);
    // Notification settings and URL schemes are reported once the client talks to the server.
}
