// The manager's push glue: tokens, notification types and received pushes.
#include <array>
#include <utility>

#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCOffer.h"
#include "crm/client/QVCPushData.h"
#include "crm/client/QVCRM.h"
#include "crm/client/QVCURLHandler.h"
#include "crm/client/QVCUserAttributeOperation.h"
#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/svc/DeviceIdentifiers.h"
#include "platform/ui/Application.h"

namespace {

// Links the application's push events to the CRM client. A token is stored as hexadecimal text on
// the platform record and, when it has changed, sets off a profile update; the notification types
// the user allows become user attributes. A received push goes from onPushReceived to
// processPushCustomData, which parses the custom data, hands it to the ads handler, and then acts
// on the optional click id, offer, tracking token and link. The offer may have to wait for the
// click to be stored and the settings refreshed, while tracking and the link do not wait for it.
struct NamedType {
    const char* name;
    unsigned bit;
};

// In the order their names are reported.
constexpr std::array<NamedType, 3> kNotificationTypeNames{{
    {"alert", ui::Application::kNotificationTypeAlert},
    {"badge", ui::Application::kNotificationTypeBadge},
    {"sound", ui::Application::kNotificationTypeSound},
}};

unsigned enabledNotificationTypes() {
    return ui::Application::shared().currentUserNotificationTypes().value_or(0);
}

}  // namespace

// A missing or empty token clears a stored one: the text stays empty, differs from the stored
// token and is saved. With nothing stored either, the method returns early and no update starts.
void QVCBaseManager::updatePushToken(const std::optional<base::Data>& token) {
    BASE_DCHECK_MAIN_THREAD();
    auto crm = QVCRM::sharedInstance();
    const auto& stored = crm->platform().pushToken();
    std::string text;
    if (token && !token->empty()) {
        text = base::text::hexEncode(*token);
    } else if (!stored || stored->empty()) {
        return;
    }
    // An unchanged token stops here, so repeated registrations cause no profile update. The
    // comparison comes before setPushToken, since stored may refer to the value that call
    // replaces.
    if (stored == text) return;
    crm->platform().setPushToken(text);
    crm->userOrPlatformChanged();
    crm->updateProfileTask();
}

void QVCBaseManager::registerRequiredNotificationTypes() {
    if (requiredNotificationTypes_ != 0) registerNotificationTypes(requiredNotificationTypes_);
}

void QVCBaseManager::registerNotificationTypes(unsigned types) {
    // The system here always offers user-notification settings.
    ui::Application::shared().registerUserNotificationSettings(types);
    registerForRemoteNotifications();
}

void QVCBaseManager::registerForRemoteNotifications() {
    ui::Application::shared().registerForRemoteNotifications();
}

void QVCBaseManager::unregisterForRemoteNotifications() {
    ui::Application::shared().unregisterForRemoteNotifications();
}

// Does nothing when the manager requires no types. Otherwise the enabled names are joined with
// spaces, so alert and sound give "alert sound"; with none enabled, an empty text is set.
void QVCBaseManager::updateCurrentNotificationSettings() {
    if (requiredNotificationTypes_ == 0) return;
    const unsigned enabled = enabledNotificationTypes();
    std::string names;
    for (const auto& type : kNotificationTypeNames) {
        if (!(enabled & type.bit)) continue;
        if (!names.empty()) names += " ";
        names += type.name;
    }
    setStringValue(names, kNotificationsTypesAttribute);
    // When no required type is on, the state attribute is left untouched here.
    if (requiredNotificationTypesEnabled()) updateNotificationState(kNotificationsEnabledState);
}

void QVCBaseManager::updateNotificationState(unsigned state) {
    setLongValue(state, kNotificationsStateAttribute);
}

// One required type is enough: with alert and sound required and only sound enabled, the result is
// true. With no required types it is false.
bool QVCBaseManager::requiredNotificationTypesEnabled() const {
    return (enabledNotificationTypes() & requiredNotificationTypes_) != 0;
}

void QVCBaseManager::onDidRegisterForRemoteNotifications(const std::string&) {
    BASE_DCHECK_MAIN_THREAD();
    auto push = svc::PushService::shared();
    push->setTags(
        base::Value::dictionary({{"openudid", svc::DeviceIdentifiers::sharedDeviceIdentifier()}}));
    // Stays empty when there is no main bundle; the version tag is set all the same.
    std::string version;
    if (auto bundle = base::Bundle::main())
        version = bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue();
    push->setTags(base::Value::dictionary({{"version", version}}));
}

void QVCBaseManager::onPushReceived(svc::PushService& service, const base::Value& push, bool) {
    BASE_DCHECK_MAIN_THREAD();
    if (auto text = service.customData(push)) processPushCustomData(*text);
}

void QVCBaseManager::processPushCustomData(const std::string& text) {
    BASE_DCHECK_MAIN_THREAD();
    auto data = QVCPushData::parse(text);
    if (!data) return;
    processAdsRemoteNotification(data->object);

    // Holds its own copy of the id, because the callbacks below can run after data is gone.
    // Without an id it does nothing.
    auto offerStep = [settingId = data->settingId](QVCBaseManager& self) {
        if (settingId) self.processPushOffer(*settingId);
    };
    // With a push id, the offer waits for the click operation and then for a successful settings
    // update; if that update fails, the offer step is skipped. Without one, the offer is looked up
    // at once among those already held.
    if (data->crmPushId) {
        std::vector<QVCUserAttributeOperation> operations;
        if (auto click = QVCUserAttributeOperation::addOperationWithNameStringValue(
                kClickedPushesAttribute, *data->crmPushId))
            operations.push_back(*click);
        // The offer comes with the settings that follow the stored click.
        QVCRM::sharedInstance()->performUserAttributeOperations(
            std::move(operations), base::bindWeak(this, [offerStep](QVCBaseManager& self) {
                self.updateSettingsWithCompletion(
                    base::bindWeak(&self, [offerStep](QVCBaseManager& manager, bool ok) {
                        if (ok) offerStep(manager);
                    }));
            }));
    } else {
        offerStep(*this);
    }

    if (data->trackableToken)
        trackEvent(kTrackableTokenEventId, std::nullopt, {}, *data->trackableToken);

    if (data->link) {
        if (QVCPushData::isAllowedLink(*data->link)) {
            QVCURLHandler::resolveRedirectsAndOpenWithUrl(*data->link, data->itunes);
        } else {
            LOG_WARNING("crm: a push link of another scheme is not opened");
        }
    }
}

void QVCBaseManager::processPushOffer(const std::string& settingId) {
    // Recorded even when no offer matches below, and a repeated id is added again.
    pushOffers_.push_back(settingId);
    // Only a push offer answers a push; a checkpoint offer with that id shows nothing.
    for (const auto& [id, offer] : offersBySettingId()) {
        if (id == settingId && dynamic_cast<const QVCPushOffer*>(offer.get())) {
            processOffer(offer);
            return;
        }
    }
}
