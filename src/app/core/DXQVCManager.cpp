/*
 * Extends the shared CRM manager with the application's own settings and connects it to the social
 * client. On construction it registers two readers with the base class, then fills the settings
 * from the package if there are none. Setting handlers later turn setting records into the workout
 * package list and the redirect setting, which the accessors expose. Push tokens and push data are
 * passed on to the social and ads clients.
 */
#include "app/core/DXQVCManager.h"

#include "app/core/CRFileUtils.h"
#include "app/core/DXRedirectURLSetting.h"
#include "app/core/DXWorkoutPackageSetting.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/WeakCallback.h"
#include "social/ads/QVSAds.h"
#include "social/ads/QVSAppOffer.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSSession.h"

std::shared_ptr<DXQVCManager> DXQVCManager::defaultManager() {
    if (auto mine = std::dynamic_pointer_cast<DXQVCManager>(QVCBaseManager::existingManager()))
        return mine;
    // The first ask, or one after the base class was asked first: this one takes its place, as
    // the base object cannot serve this class's callers (they would get none and fail).
    auto mine = std::make_shared<DXQVCManager>();
    // Installed only once the constructor has finished, so code that runs during construction must
    // not rely on finding this object through defaultManager().
    QVCBaseManager::setDefaultManager(mine);
    return mine;
}

namespace {

// Session fields use empty text for a missing value; the CRM state expects no value instead.
std::optional<std::string> present(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

// What the CRM manager reads of the social client.
QVCSocialState socialState() {
    // Filled in stages: without a social manager the state keeps its defaults, and without a
    // session it holds only the device state and location, with hasSession left as it was.
    QVCSocialState state;
    auto social = QVSAppManager::manager();
    if (!social) return state;
    state.deviceState = social->deviceState();
    if (const auto& location = social->location())
        state.location = QVCLocation{location->latitude, location->longitude};
    const auto& session = social->session();
    if (!session) return state;
    state.hasSession = true;
    state.deviceId = present(session->deviceId);
    state.isUserAuthorized = session->isUserAuthorized;
    state.userId = session->userId;
    state.facebookId = present(session->facebookId);
    state.email = present(session->email);
    state.name = present(session->userInfo.name);
    state.firstname = present(session->userInfo.firstname);
    state.lastname = present(session->userInfo.lastname);
    state.gender = present(session->userInfo.gender);
    state.birthday = session->userInfo.birthday;
    return state;
}

// The ads marketplace's cross-promotion offers decide whether a promoted application is to be
// bought or downloaded.
std::vector<std::string> marketplaceTargets() {
    std::vector<std::string> targets;
    for (const auto& offer : QVSAppOffer::offers()) targets.push_back(offer.targetUrl());
    return targets;
}

}  // namespace

void DXQVCManager::updateSocialPushToken(const std::optional<base::Data>& token) {
    QVSAppManager::manager()->updateApnsToken(token);
}

void DXQVCManager::processAdsRemoteNotification(const base::Value& customData) {
    (void)QVSAds::ads()->processRemoteNotification(customData);
}

DXQVCManager::DXQVCManager() {
    // Both readers are free functions that hold no manager, so they stay valid when the shared
    // manager is replaced. They are registered before the defaults load, so anything that load
    // triggers can already use them.
    QVCBaseManager::setSocialStateReader(&socialState);
    QVCAppSetting::setOfferTargetsProvider(&marketplaceTargets);
    loadDefaultSettings();
}

void DXQVCManager::loadDefaultSettings() {
    // Settings the client already holds win over the packaged ones. A missing file ends quietly
    // and malformed JSON is logged; either way the settings stay empty.
    if (!settings().empty()) return;
    auto text = base::readTextFile(CRFileUtils::resourcePath("Settings.json"));
    if (!text) return;
    auto parsed = base::parseJson(text.value());
    if (!parsed || !parsed->isDictionary()) {
        LOG_WARNING("Settings.json is not a JSON object; no default settings");
        return;
    }
    std::map<std::string, QVCSettingPtr> records;
    // Each top-level key becomes the id of one record, which carries its value both parsed and as
    // JSON text.
    for (const auto& [settingId, value] : *parsed->getDictionary())
        records[settingId] =
            std::make_shared<QVCSetting>(settingId, value, jsonStringFromDictionary(value));
    if (!records.empty()) setSettings(std::move(records));
}

void DXQVCManager::setupSettingHandlers() {
    // The base handlers come first and these two are appended. The manager itself holds the list,
    // so they are bound weakly; a strong reference back would keep the manager alive for good.
    QVCBaseManager::setupSettingHandlers();
    settingHandlers().push_back(QVCSettingHandler::handlerWithSettingType(
        kGlobalSettingType, base::bindWeak(this, &DXQVCManager::updateGlobalSettings)));
    settingHandlers().push_back(QVCSettingHandler::handlerWithSettingType(
        kRedirectSettingType,
        base::bindWeak(this, [](DXQVCManager& self, const std::vector<QVCSettingPtr>& records) {
            // An empty record list clears the redirect setting, whereas updateGlobalSettings keeps
            // its previous list in that case.
            self.redirectURLSetting_ =
                records.empty() ? nullptr
                                : QVCBaseSetting::setting<DXRedirectURLSetting>(*records.front());
        })));
}

void DXQVCManager::updateGlobalSettings(const std::vector<QVCSettingPtr>& records) {
    if (records.empty() || !records.front()) return;
    std::vector<std::shared_ptr<DXWorkoutPackageSetting>> list;
    // A local copy, because `ids` below points into it and has to stay valid through the loop.
    base::Value value = records.front()->value();
    const auto all = settings();
    if (const base::Value* ids = value.find(kPackagesListKey); ids && ids->isArray()) {
        for (const auto& element : *ids->getArray()) {
            // Ids that are not strings are looked up by their text form, as the settings map is
            // keyed by strings.
            std::string id = element.isString() ? *element.getString() : element.description();
            auto found = all.find(id);
            // Ids without a record are skipped and the list's order is kept: ids a, b, c with
            // records for only a and c give two entries, a then c.
            if (found == all.end() || !found->second) continue;
            if (auto entry = QVCBaseSetting::setting<DXWorkoutPackageSetting>(*found->second))
                list.push_back(entry);
        }
    }
    // The list is replaced as a whole. If the record has no package array the result is an empty
    // list, which differs from the unset state before the first update.
    workoutSettings_ = std::move(list);
}

std::string DXQVCManager::jsonStringFromDictionary(const base::Value& object) {
    try {
        return base::toJson(object, true);
    } catch (const std::exception& e) {
        LOG_ERROR("DXQVCManager jsonFormDict: error: {}", e.what());
        return "{}";
    }
}

void DXQVCManager::trackEvent(const std::string& event, unsigned eventId,
                              const std::string& category, const std::string& action,
                              const std::optional<std::string>& label,
                              const std::optional<std::int64_t>& value) {
    // All five keys are sent every time, with empty text for an absent label or value. A value is
    // narrowed to 32 bits before it is written.
    std::map<std::string, std::string> params{
        {"event", event},
        {"action", action},
        {"category", category},
        {"label", label.value_or("")},
        {"value", value ? std::to_string(static_cast<std::int32_t>(*value)) : std::string()},
    };
    // The event goes to whichever manager the base has installed. The qualified name selects the
    // base's overload, which takes the id and a parameter map.
    QVCBaseManager::defaultManager()->QVCBaseManager::trackEvent(eventId, std::nullopt, params);
}
