/*
 * Turns the settings records held by QVCRM into containers, offers, apps and options, and picks
 * and presents offers at named checkpoints. setupWithAppId() has to come first, as it installs the
 * handlers through which processSettings() passes the records. A checkpoint sends its attribute
 * operations, requests fresh settings, lets the handlers refill the tables, and then selects the
 * offer with the highest priority. Notifications about the signed-in user, device and location
 * feed the user profile and the event log. The setting tables, custom tags and pending checkpoints
 * are shared by these paths, which is why the main entry points check for the main thread.
 */
#include "crm/client/QVCBaseManager.h"

#include <algorithm>
#include <chrono>

#include "crm/client/QVCAlertOffer.h"
#include "crm/client/QVCContainer.h"
#include "crm/client/QVCHealthKitOffer.h"
#include "crm/client/QVCOffer.h"
#include "crm/client/QVCPageContainer.h"
#include "crm/client/QVCPageOffer.h"
#include "crm/client/QVCPushData.h"
#include "crm/client/QVCRM.h"
#include "crm/client/QVCRateOffer.h"
#include "crm/client/QVCSettingFiles.h"
#include "crm/client/QVCTrackEventRequest.h"
#include "crm/client/QVCURLHandler.h"
#include "crm/client/QVCUserAttributeOperation.h"
#include "crm/wire/RXLog.h"
#include "platform/base/Bundle.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "qv/QVEventsLogger.h"
#include "qv/QVLocalization.h"

namespace {
base::SharedSlot<QVCBaseManager>& sharedSlot() {
    // Built on first use, so it is ready even when another static object asks for the manager
    // during start-up.
    static base::SharedSlot<QVCBaseManager> slot;
    return slot;
}
}  // namespace

std::shared_ptr<QVCBaseManager> QVCBaseManager::defaultManager() {
    return sharedSlot().get();
}

// A log folder that cannot be made is only logged and the manager still works. The setting kinds
// are registered here so that their classes are known before a handler first turns a record into
// an object.
QVCBaseManager::QVCBaseManager() {
    logDirectory_ = base::files::join(base::files::libraryPath(), "QVCRM");
    if (base::Status made = base::files::createDirectories(*logDirectory_); !made.ok())
        RX_LOG("Unable to create CRM log folder: {}", made.error().description());
    registerSettingKinds();
}

std::shared_ptr<QVCBaseManager> QVCBaseManager::existingManager() {
    return sharedSlot().peek();
}

void QVCBaseManager::setDefaultManager(std::shared_ptr<QVCBaseManager> manager) {
    sharedSlot().set(std::move(manager));
}

void QVCBaseManager::resetDefaultManager() {
    sharedSlot().reset();
}

// The order matters. Language and currency are in place before processSettings(), because that
// pass may send a request at once when it finds new tags, and the request carries both. The
// handlers are installed before it too, or the records already held would reach nobody.
void QVCBaseManager::setupWithAppId(const std::string& appId) {
    BASE_DCHECK_MAIN_THREAD();
    appId_ = appId;
    auto crm = QVCRM::sharedInstance();
    crm->setAppId(appId);
    if (auto language = QVLocalization::applicationLanguage(); crm->user().language != language) {
        crm->user().language = std::move(language);
        crm->userOrPlatformChanged();
    }
    currency_ = "USD";
    // Cleared before the settings are processed, so that a notifications record asking for some
    // types counts as a change and leads to registration.
    requiredNotificationTypes_ = 0;
    QVCSettingFiles::removePartialDownloads();  // what a process that ended mid-download left
    setupSettingHandlers();
    processSettings();
    auto& center = base::NotificationCenter::defaultCenter();
    // Storing the subscription in a member replaces the one from an earlier setup, so a repeated
    // setup does not leave two observers. The callback holds the manager weakly, as the manager
    // owns the subscription.
    deviceObserver_ = center.addObserver(
        QVCSocialState::kDeviceDidAuthorize,
        base::bindWeak(this, [](QVCBaseManager& self, const base::Notification&) {
            self.deviceDidAuthorize();
        }));
    userObserver_ = center.addObserver(
        QVCSocialState::kUserDidAuthorize,
        base::bindWeak(this, [](QVCBaseManager& self, const base::Notification&) {
            self.userDidAuthorize();
        }));
    locationObserver_ = center.addObserver(
        QVCSocialState::kLocationDidUpdate,
        base::bindWeak(this, [](QVCBaseManager& self, const base::Notification&) {
            self.locationDidUpdate();
        }));
}

namespace {

// One reader serves the whole process. It is returned by reference so that setSocialStateReader()
// can assign through it.
QVCBaseManager::SocialStateReader& socialStateReader() {
    static QVCBaseManager::SocialStateReader reader;
    return reader;
}

std::optional<QVCSocialState> socialState() {
    // Without a reader there is no state, and the methods that ask for it return early without
    // touching the user.
    if (!socialStateReader()) return std::nullopt;
    return socialStateReader()();
}

// Whole years from the birthday to now, in the Gregorian calendar at GMT.
int ageInYears(double birthday, double now) {
    auto date = [](double seconds) {
        // Rounding down keeps dates before 1970 on the right day: -1 second falls on 31 December
        // 1969, where cutting towards zero would give 1 January 1970.
        const auto days = std::chrono::floor<std::chrono::days>(
            std::chrono::sys_seconds(std::chrono::seconds(static_cast<std::int64_t>(seconds))));
        return std::chrono::year_month_day(days);
    };
    const auto born = date(birthday);
    const auto today = date(now);
    // Born on 15 June 2000 and asked on 14 June 2020, the years differ by 20, but (6, 14) comes
    // before (6, 15), so the result is 19. A day later it is 20.
    int years = int(today.year()) - int(born.year());
    if (std::pair(unsigned(today.month()), unsigned(today.day())) <
        std::pair(unsigned(born.month()), unsigned(born.day())))
        --years;
    return years;
}

}  // namespace

void QVCBaseManager::setSocialStateReader(SocialStateReader reader) {
    socialStateReader() = std::move(reader);
}

// The notification carries no data that is used; the state is read afresh. An authorized device
// with a session and a non-empty id is required, and the login is logged when the call reports a
// sign-up.
void QVCBaseManager::deviceDidAuthorize() {
    BASE_DCHECK_MAIN_THREAD();
    auto state = socialState();
    if (!state || state->deviceState != QVCSocialState::kDeviceAuthorized) return;
    if (!state->hasSession || !state->deviceId || state->deviceId->empty()) return;
    bool signUp = false;
    QVCRM::sharedInstance()->authorizeWithDeviceId(state->deviceId, &signUp);
    if (signUp) QVEventsLogger::logger()->logDeviceLoginWithDeviceId(state->deviceId);
}

void QVCBaseManager::userDidAuthorize() {
    BASE_DCHECK_MAIN_THREAD();
    auto state = socialState();
    if (!state || !state->hasSession || !state->isUserAuthorized || !state->userId) return;
    const std::string login = std::to_string(*state->userId);
    bool signUp = false;
    bool upgrade = false;
    QVCRM::sharedInstance()->authorizeWithUserId(login, &signUp, &upgrade);
    auto events = QVEventsLogger::logger();
    // A new account has its profile copied from the social state before the registration is
    // logged. An existing account logs its id and login and leaves the profile alone.
    if (signUp) {
        checkUserSession();
        events->logUserId(login);
        const bool facebook = state->facebookId && !state->facebookId->empty();
        events->logUserRegistrationWithId(login, facebook ? "facebook" : "email");
    } else {
        events->logUserId(login);
        events->logUserLoginWithId(login);
    }
    // Runs after both branches and after authorization, so the settings request it leads to is
    // made once the user's id has been handed to QVCRM.
    processCheckpoint(kUserDidAuthorizeCheckpoint);
}

// Copies into the CRM user the profile fields that are present and different, logging those that
// changed. A field missing from the social state keeps its stored value, so partial data does not
// erase anything.
void QVCBaseManager::checkUserSession() {
    auto state = socialState();
    if (!state || !state->hasSession) return;
    auto crm = QVCRM::sharedInstance();
    QVCUser& user = crm->user();
    auto events = QVEventsLogger::logger();
    bool changed = false;
    // Returns true just when it wrote something, which lets the callers below log a value on
    // change and not at each check. It also raises the shared flag, so several changed fields lead
    // to a single profile update.
    auto copy = [&changed](const std::optional<std::string>& from, std::optional<std::string>& to) {
        if (!from || from == to) return false;
        to = from;
        changed = true;
        return true;
    };
    if (state->name && *state->name != user.nick) {
        user.nick = *state->name;
        changed = true;
        events->logUsername(state->name);
    }
    copy(state->firstname, user.firstname);
    copy(state->lastname, user.lastname);
    if (copy(state->email, user.email)) events->logUserEmail(state->email);
    // The logger takes a number: "m" gives 1 and other text gives 2.
    if (copy(state->gender, user.gender)) events->logGender(*state->gender == "m" ? 1 : 2);
    if (state->birthday && state->birthday != user.birthday) {
        user.birthday = state->birthday;
        changed = true;
        const int age = ageInYears(*state->birthday, base::Clock::current()->now().seconds());
        // A birthday less than a year ago gives 0 and one in the future can give a negative
        // number; neither is logged, though the birthday itself is still stored.
        if (age >= 1) events->logAge(age);
    }
    if (changed) {
        // The user is marked as changed before the profile task is started, the same order as in
        // locationDidUpdate() and updateUserLanguage().
        crm->userOrPlatformChanged();
        crm->updateProfileTask();
    }
    if (state->facebookId && !state->facebookId->empty() && state->facebookId != facebookId_) {
        setStringValue(*state->facebookId, "facebook_id");
        events->logUserFacebookId(state->facebookId);
    }
}

void QVCBaseManager::locationDidUpdate() {
    BASE_DCHECK_MAIN_THREAD();
    auto state = socialState();
    if (!state || !state->location) return;
    auto crm = QVCRM::sharedInstance();
    // The location belongs to the platform part of the profile, not to the user, but it is marked
    // and sent by the same two calls.
    crm->platform().setLocation(state->location);
    crm->userOrPlatformChanged();
    crm->updateProfileTask();
    QVEventsLogger::logger()->logLocation(
        svc::Location{state->location->latitude, state->location->longitude, 0});
}

namespace {

// The first record of a single-valued type, and its value.
base::Value firstValue(const std::vector<QVCSettingPtr>& records) {
    // With no record the result is an empty value and not an error, so a setting that is no longer
    // delivered is cleared by its handler: appButtons_, for one, becomes empty.
    return records.empty() || !records.front() ? base::Value() : records.front()->value();
}

std::optional<std::vector<std::string>> stringList(const base::Value* list) {
    // No result means that there was no list, which callers can tell from a list that is empty.
    // Integers are turned into text, so ["a", 7] gives "a" and "7"; items that are neither text
    // nor integer are dropped.
    if (!list || !list->isArray()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& item : *list->getArray()) {
        if (const std::string* s = item.getString())
            out.push_back(*s);
        else if (auto i = item.getInteger())
            out.push_back(std::to_string(*i));
    }
    return out;
}

// One of the single-record settings: made from the first record once, refreshed in place after.
template <class T>
void updateSingle(std::shared_ptr<T>& slot, const std::vector<QVCSettingPtr>& records) {
    // An object that exists is never replaced here, so pointers handed out earlier stay current.
    // If its record is gone it is refreshed from an empty value. With neither object nor record,
    // the slot stays null.
    const QVCSettingPtr first = records.empty() ? nullptr : records.front();
    if (slot) {
        slot->updateFromDictionary(first ? first->value() : base::Value());
    } else if (first) {
        slot = QVCBaseSetting::setting<T>(*first);
    }
}

}  // namespace

// Binds each setting type to the code that stores it. The handlers do not depend on their order:
// the list in "apps" and the records of "app" are joined in processSettings() after they have all
// run.
void QVCBaseManager::setupSettingHandlers() {
    using Records = const std::vector<QVCSettingPtr>&;
    // A second setup would otherwise append a second set, and each record would be handled twice.
    handlers_.clear();
    // The manager owns these handlers, so they are bound weakly to avoid a cycle.
    auto add = [this](std::vector<std::string> types, auto fn) {
        handlers_.push_back(
            QVCSettingHandler::handlerWithSettingTypes(std::move(types), base::bindWeak(this, fn)));
    };
    add(containerTypes_, [](QVCBaseManager& m, Records r) { m.updateContainersWithSettings(r); });
    add(offerTypes_, [](QVCBaseManager& m, Records r) { m.updateOffersWithSettings(r); });
    add({"app"}, [](QVCBaseManager& m, Records r) { m.updateAppsWithSettings(r); });
    add({"apps"}, [](QVCBaseManager& m, Records r) {
        base::Value value = firstValue(r);
        // Holds just the ids to show and their order; the app records themselves come under "app".
        m.appSettingIds_ = r.empty() ? std::nullopt : stringList(value.find("apps"));
    });
    add({"notifications"},
        [](QVCBaseManager& m, Records r) { m.updateNotificationsWithSettings(r); });
    add({"redirects"}, [](QVCBaseManager& m, Records r) { m.updateRedirectsWithSettings(r); });
    add({"app_buttons"}, [](QVCBaseManager& m, Records r) { m.appButtons_ = firstValue(r); });
    add({"schemes"}, [](QVCBaseManager& m, Records r) {
        base::Value value = firstValue(r);
        m.schemes_ = stringList(value.find("schemes"));
    });
    add({"tag"}, [](QVCBaseManager& m, Records r) {
        // Kept in a local because name and tag are pointers obtained from it and used in later
        // statements.
        base::Value value = firstValue(r);
        const base::Value* name = value.find("name");
        const base::Value* tag = value.find("value");
        // Tags are added or overwritten and not removed here, so a tag stays in later requests
        // after its record is gone. A changed value makes processSettings() ask the server again.
        if (name && tag && name->isString()) m.customTags_[*name->getString()] = *tag;
    });
    add({"minidashboard"}, [](QVCBaseManager& m, Records r) {
        base::Value value = firstValue(r);
        const base::Value* enabled = value.find("enabled");
        m.miniDashboardEnabled_ = enabled ? *enabled : base::Value();
        const base::Value* app = value.find("app");
        // An id that is not text is stored as its description, since it is later compared with
        // setting ids, which are text. A missing or null id clears the field.
        m.miniDashboardAppId_ =
            app && !app->isNull()
                ? std::optional(app->isString() ? *app->getString() : app->description())
                : std::nullopt;
    });
    add({"cloud_settings"},
        [](QVCBaseManager& m, Records r) { updateSingle(m.cloudSettings_, r); });
    add({"food_settings"}, [](QVCBaseManager& m, Records r) { updateSingle(m.foodSettings_, r); });
    add({"qvsocial_settings"},
        [](QVCBaseManager& m, Records r) { updateSingle(m.socialSettings_, r); });
}

namespace {

// A table rebuilt from the records: objects still delivered are kept and refreshed in place.
template <class T>
std::map<std::string, std::shared_ptr<T>> refreshTable(
    const std::map<std::string, std::shared_ptr<T>>& current,
    const std::vector<QVCSettingPtr>& records) {
    // The new table starts empty, so an object whose id is no longer among the records drops out.
    // With a and b held and b and c delivered, b is refreshed, c is made and a is left behind.
    std::map<std::string, std::shared_ptr<T>> table;
    for (const auto& record : records) {
        if (!record) continue;
        std::shared_ptr<T> object;
        // Reusing the object matters to those who hold a pointer to it, such as menuRateOffer_:
        // they see the new content without looking it up again.
        if (auto found = current.find(record->settingId()); found != current.end()) {
            object = found->second;
            object->updateFromDictionary(record->value());
        } else {
            object = T::setting(*record);
        }
        // A record from which no object could be made is left out, so the tables hold no null
        // pointers for the loops that use them.
        if (object) table[object->settingId()] = object;
    }
    return table;
}

}  // namespace

void QVCBaseManager::updateContainersWithSettings(const std::vector<QVCSettingPtr>& records) {
    containersBySettingId_ = refreshTable(containersBySettingId_, records);
}

void QVCBaseManager::updateOffersWithSettings(const std::vector<QVCSettingPtr>& records) {
    auto table = refreshTable(offersBySettingId_, records);
    // A rate offer without a checkpoint is the one for the menu. Should several be delivered, the
    // last in id order wins; with none, the earlier menu offer is cleared.
    std::shared_ptr<QVCRateOffer> menuOffer;
    for (const auto& [id, offer] : table) {
        auto rate = std::dynamic_pointer_cast<QVCRateCheckpointOffer>(offer);
        if (rate && !rate->checkpoint()) menuOffer = rate;
    }
    offersBySettingId_ = std::move(table);
    menuRateOffer_ = std::move(menuOffer);
}

std::shared_ptr<QVCContainer> QVCBaseManager::containerSettingWithId(
    const std::string& settingId) const {
    auto found = containersBySettingId_.find(settingId);
    return found == containersBySettingId_.end() ? nullptr : found->second;
}

std::shared_ptr<QVCOffer> QVCBaseManager::offerSettingWithId(const std::string& settingId) const {
    auto found = offersBySettingId_.find(settingId);
    return found == offersBySettingId_.end() ? nullptr : found->second;
}

// Rebuilds the table as refreshTable() does, but keyed by the record's id. Known apps are changed
// in place, and those same objects are in apps_, so processSettings() has to note what was shown
// before this runs.
void QVCBaseManager::updateAppsWithSettings(const std::vector<QVCSettingPtr>& records) {
    std::map<std::string, std::shared_ptr<QVCAppSetting>> apps;
    for (const auto& record : records) {
        if (!record) continue;
        std::shared_ptr<QVCAppSetting> app;
        if (auto found = appsBySettingId_.find(record->settingId());
            found != appsBySettingId_.end()) {
            app = found->second;
            app->updateFromDictionary(record->value());
        } else {
            app = QVCBaseSetting::setting<QVCAppSetting>(*record);
        }
        if (app) apps[record->settingId()] = app;
    }
    appsBySettingId_ = std::move(apps);
}

void QVCBaseManager::updateRedirectsWithSettings(const std::vector<QVCSettingPtr>& records) {
    base::Value value = firstValue(records);
    auto patterns = stringList(value.find("patterns"));
    // A missing record, a value that is not a list and an empty list all lead to the default
    // patterns. Delivered patterns replace the defaults and do not add to them.
    if (patterns && !patterns->empty())
        redirectPatterns_ = std::move(*patterns);
    else
        redirectPatterns_ = QVCURLHandler::defaultRedirectPatterns();
}

// Each known name sets its own bit, so ["alert", "sound"] gives 4 | 2 = 6. Repeated names change
// nothing, and unknown names or items that are not text are skipped.
unsigned QVCBaseManager::notificationTypes(const base::Value& names) {
    unsigned types = 0;
    if (const base::Array* list = names.getArray()) {
        for (const auto& name : *list) {
            const std::string* text = name.getString();
            if (!text) continue;
            if (*text == "alert") types |= 4;
            if (*text == "badge") types |= 1;
            if (*text == "sound") types |= 2;
        }
    }
    return types;
}

void QVCBaseManager::updateNotificationsWithSettings(const std::vector<QVCSettingPtr>& records) {
    // Unlike most other settings, a missing record leaves the current types as they are. A record
    // without "types" does count, and asks for 0.
    if (records.empty() || !records.front()) return;
    base::Value value = records.front()->value();
    const base::Value* types = value.find("types");
    updateRequiredNotificationTypes(types ? notificationTypes(*types) : 0);
}

void QVCBaseManager::updateRequiredNotificationTypes(unsigned types) {
    // This is reached with each batch of settings that has a notifications record, so without the
    // check the registration would be repeated after every request.
    if (types == requiredNotificationTypes_) return;
    requiredNotificationTypes_ = types;
    updateCurrentNotificationSettings();
    registerRequiredNotificationTypes();
}

// Reports which of the schemes named by the settings can be opened on this device, as one text
// separated by spaces. With a, b and c named and b not installed, it sends "a c"; with none
// installed, the attribute is sent empty.
void QVCBaseManager::updateUserSchemes() {
    std::string installed;
    for (const auto& scheme : schemes_.value_or(std::vector<std::string>{})) {
        if (!ui::Application::shared().canOpenURL(scheme + "://")) continue;
        if (!installed.empty()) installed += " ";
        installed += scheme;
    }
    setStringValue(installed, "schemes");
}

void QVCBaseManager::updateUserCurrency(const std::optional<std::string>& currency) {
    if (currency == currency_) return;
    currency_ = currency;
    // A new currency starts a new chain of requests, so it gets the full allowance of repeats
    // caused by tags. The currency is a request parameter, which is why the settings have to be
    // fetched again.
    tagRerequests_ = 0;
    requestSettings({});
}

std::map<std::string, QVCSettingPtr> QVCBaseManager::settings() const {
    // Before any settings have arrived this gives an empty map, so callers need not tell "none
    // yet" from "none".
    return QVCRM::sharedInstance()->settings().value_or(QVCRM::Settings{});
}

void QVCBaseManager::setSettings(std::map<std::string, QVCSettingPtr> settings) {
    QVCRM::sharedInstance()->setSettings(std::move(settings));
}

std::vector<QVCSettingPtr> QVCBaseManager::settingRecords() const {
    std::vector<QVCSettingPtr> out;
    const auto& all = QVCRM::sharedInstance()->settings();
    if (!all) return out;
    out.reserve(all->size());
    for (const auto& [id, record] : *all) out.push_back(record);
    return out;
}

// Lists id and content in display order. Comparing two such lists finds a changed, added, removed
// or moved app, which comparing pointers would miss because the objects are updated in place.
std::vector<std::pair<std::string, base::Value>> QVCBaseManager::appsShown() const {
    std::vector<std::pair<std::string, base::Value>> out;
    out.reserve(apps_.size());
    for (const auto& app : apps_) out.emplace_back(app->settingId(), app->dictionary());
    return out;
}

// Runs a whole pass: the handlers store the records, the app list is put together from their
// results, and then either the settings are requested again because of new tags or the update is
// announced.
void QVCBaseManager::processSettings() {
    BASE_DCHECK_MAIN_THREAD();
    const base::Dictionary tagsBefore = customTags_;
    // Taken before the handlers run: they update the application records in place.
    if (!appsBeforePass_) appsBeforePass_ = appsShown();
    // The records are gathered once, so all the handlers of this pass work from the same list.
    auto records = settingRecords();
    auto handlers = handlers_;  // a handler may change the list
    for (const auto& h : handlers)
        if (h) h->handleSettings(records);

    // The order comes from appSettingIds_, not from the table. With ids b, x, a and records for a
    // and b, the list becomes b, a; an id without a record is skipped.
    apps_.clear();
    for (const auto& id : appSettingIds_.value_or(std::vector<std::string>{}))
        if (auto found = appsBySettingId_.find(id); found != appsBySettingId_.end())
            apps_.push_back(found->second);
    if (miniDashboardAppId_ &&
        (!miniDashboardApp_ || miniDashboardApp_->settingId() != *miniDashboardAppId_)) {
        // Looked up when the id names a different app from the one held; otherwise the object is
        // already the right one. An id without a record gives null.
        auto found = appsBySettingId_.find(*miniDashboardAppId_);
        miniDashboardApp_ = found == appsBySettingId_.end() ? nullptr : found->second;
    }

    if (tagsBefore != customTags_ && tagRerequests_ < kMaxTagRerequests) {
        // The new tags select other settings: ask again before announcing anything. At most
        // kMaxTagRerequests times in a row: tags that change with every reply would ask for ever.
        ++tagRerequests_;
        // Calls requestSettings() directly, since updateSettingsWithCompletion() would set the
        // count back to 0 and the limit would never be reached.
        requestSettings({});
        return;
    }
    // The chain ends here, because the tags have settled or the limit was reached, so the next
    // change of tags has the full allowance again.
    tagRerequests_ = 0;
    // Every pass with apps announces them. A list that has just gone empty is announced too:
    // else the menu would go on showing apps the server no longer delivers.
    const bool announceApps = !apps_.empty() || appsShown() != *appsBeforePass_;
    // Cleared only by a pass that gets this far. A pass that asked again keeps the first list, so
    // the comparison above covers the whole chain of requests and not just its last reply.
    appsBeforePass_.reset();
    postSettingsNotifications(announceApps);
}

void QVCBaseManager::postSettingsNotifications(bool announceApps) {
    // Posted to the main loop so that observers run after the present pass has returned, not in
    // the middle of it. Just the flag is captured, so the announcement does not depend on the
    // manager. The apps notification goes out before the general one.
    base::RunLoop::main().post([announceApps] {
        auto& center = base::NotificationCenter::defaultCenter();
        if (announceApps) center.post(QVCAppsDidUpdateNotification);
        center.post(QVCSettingsDidUpdateNotification);
    });
}

base::Dictionary QVCBaseManager::settingsRequestParameters() const {
    base::Dictionary params;
    auto crm = QVCRM::sharedInstance();
    if (crm->user().language) params["lang"] = *crm->user().language;
    params["idiom"] = ui::Device::current().isPad() ? "ipad" : "iphone";
    params["model"] = QVCPlatform::model();
    if (currency_) params["currency"] = *currency_;
    // Written last, so a custom tag with the name of a built-in parameter replaces it: a tag
    // called "lang" wins over the user's language.
    for (const auto& [name, value] : customTags_) params[name] = value;
    return params;
}

// The entry for requests that start a new chain: it restores the allowance for repeats caused by
// tags and then sends the request.
void QVCBaseManager::updateSettingsWithCompletion(const std::function<void(bool)>& completion) {
    BASE_DCHECK_MAIN_THREAD();
    tagRerequests_ = 0;
    requestSettings(completion);
}

void QVCBaseManager::requestSettings(std::function<void(bool)> completion) {
    ++settingsRequests_;
    // On success the settings are processed before the completion is called, so a caller such as
    // processCheckpoint() selects from the tables just refilled. After an error the tables keep
    // their earlier content.
    QVCRM::sharedInstance()->getUserSettingsWithParams(
        settingsRequestParameters(),
        base::bindWeak(this,
                       [completion](QVCBaseManager& self, const std::optional<base::Error>& error) {
                           if (!error) self.processSettings();
                           // Told of a failure too, or the caller would wait for ever.
                           if (completion) completion(!error);
                       }));
}

void QVCBaseManager::trackEvent(unsigned eventId, const std::optional<std::string>& settingId,
                                const std::map<std::string, std::string>& params,
                                const std::optional<std::string>& token) {
    base::Dictionary values;
    for (const auto& [name, value] : params) values[name] = value;
    QVCRM::sharedInstance()->trackEvent(eventId, settingId, values, token);
}

void QVCBaseManager::trackEventSettingIdNameValue(unsigned eventId,
                                                  const std::optional<std::string>& settingId,
                                                  const std::string& name, base::Value value) {
    QVCRM::sharedInstance()->trackEvent(eventId, settingId, name, std::move(value));
}

namespace {
void perform(std::optional<QVCUserAttributeOperation> operation) {
    // The functions that make an operation may return none, in which case nothing is sent.
    if (operation) QVCRM::sharedInstance()->performUserAttributeOperations({*operation});
}
}  // namespace

void QVCBaseManager::increaseDoubleCounter(const std::string& counterName) {
    perform(QVCUserAttributeOperation::addOperationWithNameDoubleValue(counterName, 1.0));
}

// Copies the events that QVCRM holds into plain records. A parameter without a name is left out,
// one without text becomes an empty string, and of two with the same name the later stays.
std::vector<QVCBaseManager::TrackedEvent> QVCBaseManager::trackedEvents() const {
    std::vector<TrackedEvent> out;
    for (const auto& event : QVCRM::sharedInstance()->events()) {
        TrackedEvent record{
            unsigned(event->eventId()), event->settingId(), event->timestamp(), {}, event->token()};
        for (const auto& param : event->params())
            if (param.name) record.params[*param.name] = param.valueText().value_or("");
        out.push_back(std::move(record));
    }
    return out;
}

std::vector<QVCBaseManager::CounterOperation> QVCBaseManager::counterOperations() const {
    std::vector<CounterOperation> out;
    for (const auto& operation : QVCRM::sharedInstance()->operations()) {
        const auto& attribute = operation.attribute;
        // Keeps additions of a double. Set operations are left out, and so are the integer
        // additions made by increaseLongCounter() and increaseCounterLongValue().
        if (operation.type != QVCUserAttributeOperation::kAdd || !attribute || !attribute->name ||
            !attribute->doubleValue)
            continue;
        out.push_back({*attribute->name, *attribute->doubleValue});
    }
    return out;
}

std::map<std::string, double> QVCBaseManager::doubleCounters() const {
    std::map<std::string, double> sums;
    // Additions to one name are summed, so 1.0 and 2.5 give 3.5. The sums cover the operations
    // QVCRM lists at this moment and are not lifetime totals.
    for (const auto& [name, value] : counterOperations()) sums[name] += value;
    return sums;
}

void QVCBaseManager::increaseLongCounter(const std::string& counterName) {
    // The explicit 64-bit type makes this an integer addition, where increaseDoubleCounter() sends
    // 1.0, so doubleCounters() does not count it.
    perform(QVCUserAttributeOperation::addOperationWithName(counterName, std::int64_t(1)));
}

void QVCBaseManager::increaseCounterDoubleValue(const std::string& counterName, double value) {
    perform(QVCUserAttributeOperation::addOperationWithNameDoubleValue(counterName, value));
}

void QVCBaseManager::increaseCounterLongValue(const std::string& counterName, std::int64_t value) {
    perform(QVCUserAttributeOperation::addOperationWithName(counterName, value));
}

void QVCBaseManager::addStringValue(const std::string& value, const std::string& list) {
    // The arguments change places: this method takes the value first, but the operation wants the
    // attribute's name first. The set methods below do the same.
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
    // No language means no change and does not clear the stored one. An unchanged language returns
    // as well, which saves a needless profile update.
    if (!language || crm->user().language == language) return;
    crm->user().language = language;
    crm->userOrPlatformChanged();
    crm->updateProfileTask();
}

// The offer types considered at a checkpoint when the caller names none. Page offers and those
// registered with a "push_" name are not among them, so a plain checkpoint does not pick them.
const std::vector<std::string>& QVCBaseManager::checkpointOfferTypes() {
    static const std::vector<std::string> kinds = {"alert_offer", "banner_offer", "rate_offer",
                                                   "healthkit_offer", "notifications_offer"};
    return kinds;
}

// The form that also presents the result: it allows the default offer types and passes the chosen
// offer to processOffer(). Having no offer is a normal outcome and shows nothing.
void QVCBaseManager::processCheckpoint(const std::string& checkpoint,
                                       std::vector<QVCUserAttributeOperation> operations) {
    BASE_DCHECK_MAIN_THREAD();
    processCheckpoint(
        checkpoint, std::move(operations), checkpointOfferTypes(),
        base::bindWeak(this, [](QVCBaseManager& self, const std::shared_ptr<QVCOffer>& offer) {
            if (offer) self.processOffer(offer);
        }));
}

void QVCBaseManager::processCheckpoint(
    const std::optional<std::string>& checkpoint, std::vector<QVCUserAttributeOperation> operations,
    const std::optional<std::vector<std::string>>& allowedOfferTypes, OfferCompletion completion) {
    BASE_DCHECK_MAIN_THREAD();
    // Without a checkpoint the completion is still called, with no offer, so the caller is not
    // left waiting. No operations are sent in this case.
    if (!checkpoint) {
        if (completion) completion(nullptr);
        return;
    }
    // One entry is added per call and one is erased per answer. Two calls with the same name that
    // are both under way leave one entry after the first answer, so the name stays listed until
    // both are done.
    checkpoints_.push_back(*checkpoint);
    // The checkpoint is forgotten once it has an answer (an offer or none).
    auto answered = [name = *checkpoint, completion](QVCBaseManager& self,
                                                     const std::shared_ptr<QVCOffer>& offer) {
        if (auto at = std::find(self.checkpoints_.begin(), self.checkpoints_.end(), name);
            at != self.checkpoints_.end())
            self.checkpoints_.erase(at);
        if (completion) completion(offer);
    };
    // The settings are requested from the completion of the operations and not alongside them, so
    // that the reply can take the new attribute values into account.
    performOperations(
        std::move(operations), base::bindWeak(this, [name = *checkpoint, allowedOfferTypes,
                                                     answered](QVCBaseManager& self) {
            self.processCheckpoint(name, allowedOfferTypes, base::bindWeak(&self, answered));
        }));
}

// The last stage of a checkpoint: it fetches fresh settings and then selects. It does not add to
// checkpoints_; that is done by the form that takes operations.
void QVCBaseManager::processCheckpoint(
    const std::string& checkpoint, const std::optional<std::vector<std::string>>& allowedOfferTypes,
    OfferCompletion completion) {
    BASE_DCHECK_MAIN_THREAD();
    updateSettingsWithCompletion(base::bindWeak(
        this, [checkpoint, allowedOfferTypes, completion](QVCBaseManager& self, bool succeeded) {
            // A failed request completes with no offer: the checkpoint (and its caller) would
            // otherwise stay unanswered for good.
            auto offer = succeeded ? self.selectOffer(checkpoint, allowedOfferTypes) : nullptr;
            if (completion) completion(offer);
        }));
}

void QVCBaseManager::performOperations(std::vector<QVCUserAttributeOperation> operations,
                                       std::function<void()> completion) {
    QVCRM::sharedInstance()->performUserAttributeOperations(std::move(operations),
                                                            std::move(completion));
}

std::shared_ptr<QVCOffer> QVCBaseManager::selectOffer(
    const std::string& checkpoint,
    const std::optional<std::vector<std::string>>& allowedOfferTypes) const {
    std::shared_ptr<QVCOffer> best;
    // Starting from 0 with a strict comparison means that an offer of priority 0 or less is not
    // chosen. Of equal priorities the first in id order stays: with a = 5, b = 5 and c = 7, a
    // leads, b is passed over and c wins.
    std::int32_t bestPriority = 0;
    for (const auto& [id, offer] : offersBySettingId_) {
        const auto* at = dynamic_cast<const QVCCheckpointOffer*>(offer.get());
        // An offer that cannot be shown here is passed over, so it never wins the checkpoint
        // and leaves it with nothing shown where a lower one could be.
        if (!at || !offer->canBeShown()) continue;
        const auto& type = offer->type();
        if (!type) continue;
        // Without a list of types all of them are allowed, while an empty list allows none.
        if (allowedOfferTypes && std::find(allowedOfferTypes->begin(), allowedOfferTypes->end(),
                                           *type) == allowedOfferTypes->end())
            continue;
        // An offer that has no checkpoint, such as the rate offer for the menu, does not equal any
        // name and is passed over here.
        if (at->checkpoint() != checkpoint) continue;
        if (offer->priority() <= bestPriority) continue;
        // Offers marked as presented are skipped, so the marking done in processOffer() decides
        // whether an offer can be chosen again.
        if (offer->isPresented()) continue;
        best = offer;
        bestPriority = offer->priority();
    }
    return best;
}

// The offer's class decides how it is shown: rating prompts first, then alerts, and the rest are
// tried as banners. An offer is marked as presented only from the callback that knows something is
// being shown.
void QVCBaseManager::processOffer(const std::shared_ptr<QVCOffer>& offer) {
    BASE_DCHECK_MAIN_THREAD();
    if (auto rate = std::dynamic_pointer_cast<QVCRateOffer>(offer)) {
        auto prompt = rate->rate();
        if (!prompt) return;
        // Kept in a member so that the prompt outlives this call, as its answer may come later.
        currentRatePrompt_ = prompt;
        // The offer is captured by value, so it still exists to be marked even if a new batch of
        // settings has dropped it from the table in the meantime.
        prompt->promptForRatingIfPossibleWithMessage({}, false, [rate](bool willShow) {
            if (willShow) rate->markPresented();
        });
        return;
    }
    if (auto alertOffer = std::dynamic_pointer_cast<QVCAlertOffer>(offer)) {
        alertOffer->getAlertOfferWithCompletion(
            [alertOffer](const std::shared_ptr<ui::AlertView>& alert) {
                // Nothing on screen marks nothing.
                if (!alert) return;
                // The offer hears of the alert before it appears and is marked after, so it can
                // still prepare the view.
                alertOffer->willPresentAlertView(alert);
                alert->show();
                alertOffer->markPresented();
            });
        return;
    }
    processBannerOffer(offer);
}

void QVCBaseManager::processBannerOffer(const std::shared_ptr<QVCOffer>& offer) {
    auto bannerOffer = std::dynamic_pointer_cast<QVCBannerOffer>(offer);
    // An offer that is not a banner ends here without effect, as processOffer() sends on whatever
    // it did not recognise.
    if (!bannerOffer) return;
    bannerOffer->getBannerOfferWithCompletion(
        [bannerOffer](const std::shared_ptr<QVCBannerView>& banner) {
            // Nothing on screen marks nothing.
            if (!banner) return;
            // While a transition runs, show() only queues the banner. The offer is marked straight
            // away in both cases, so the next checkpoint does not pick it a second time while it
            // waits.
            banner->show();
            bannerOffer->markPresented();
        });
}

// Ties the type names found in the settings to the classes made from them. The names of the
// checkpoint offers have to match those in checkpointOfferTypes(), because selectOffer() compares
// the offer's type as text.
void QVCBaseManager::registerSettingKinds() {
    QVCContainer::registerContainerType<QVCAlertContainer>("alert");
    QVCContainer::registerContainerType<QVCPageContainer>("page");
    QVCContainer::registerContainerType<QVCBannerContainer>("banner");
    QVCContainer::registerContainerType<QVCRateContainer>("qvrate");
    QVCOffer::registerOfferType<QVCPageOffer>("page_offer");
    QVCOffer::registerOfferType<QVCAlertCheckpointOffer>("alert_offer");
    QVCOffer::registerOfferType<QVCBannerCheckpointOffer>("banner_offer");
    QVCOffer::registerOfferType<QVCRateCheckpointOffer>("rate_offer");
    QVCOffer::registerOfferType<QVCHealthKitCheckpointOffer>("healthkit_offer");
    QVCOffer::registerOfferType<QVCNotificationsCheckpointOffer>("notifications_offer");
    QVCOffer::registerOfferType<QVCAlertPushOffer>("push_alert_offer");
    QVCOffer::registerOfferType<QVCBannerPushOffer>("push_banner_offer");
    QVCOffer::registerOfferType<QVCRatePushOffer>("push_rate_offer");
    QVCOffer::registerOfferType<QVCHealthKitPushOffer>("push_healthkit_offer");
}

void QVCBaseManager::trackEventWithParams(unsigned eventId,
                                          const std::optional<std::string>& settingId,
                                          const base::Dictionary& params) {
    QVCRM::sharedInstance()->trackEvent(eventId, settingId, params);
}

void QVCBaseManager::initializePushServiceWithAppCode(const std::string& appCode) {
    auto push = svc::PushService::shared();
    push->initializeWithAppCode(appCode);
    // The service gets a weak pointer, which is empty unless a shared_ptr already owns the
    // manager. This call therefore cannot move into the constructor.
    push->setDelegate(weak_from_this());
}

bool QVCBaseManager::handleRemotePushReceived(const base::Value& userInfo) {
    // The badge is cleared for each push received, whatever the service answers; the result is
    // that of the service alone.
    ui::Application::shared().setApplicationIconBadgeNumber(0);
    return svc::PushService::shared()->handlePushReceived(userInfo);
}

void QVCBaseManager::sendAppOpen() {
    svc::PushService::shared()->sendAppOpen();
}

// The token goes to three receivers: the push service, the CRM and the social side. It is stored
// before the last two are told.
void QVCBaseManager::handleRemotePushRegistration(const base::Data& deviceToken) {
    BASE_DCHECK_MAIN_THREAD();
    svc::PushService::shared()->handlePushRegistration(deviceToken);
    pushToken_ = deviceToken;
    updatePushToken(deviceToken);
    updateSocialPushToken(deviceToken);
}

// Undoes what a successful registration sets: the stored token is emptied, and the CRM and the
// social side are told that there is none, so that neither goes on with an earlier token.
void QVCBaseManager::handleRemotePushRegistrationFailure(const base::Error& error) {
    BASE_DCHECK_MAIN_THREAD();
    svc::PushService::shared()->handlePushRegistrationFailure(error);
    updateSocialPushToken(std::nullopt);
    pushToken_.clear();
    updatePushToken(std::nullopt);
    BASE_LOG(base::log::Level::Error, kPushLogContext,
             "Error in remote notifications registration. Error: {}", error.description());
}

std::string QVCBaseManager::runsForVersionAttribute() {
    std::string version;
    if (auto bundle = base::Bundle::main())
        version = bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue();
    // Version 2.4.1 becomes 2-4-1, so the attribute is kRunsAttribute followed by "_2-4-1".
    // Without a main bundle the version is empty and the name ends in the underscore.
    std::replace(version.begin(), version.end(), '.', '-');
    return std::string(kRunsAttribute) + "_" + version;
}

// Counts the launch twice, once for this version and once overall. The counters travel with the
// checkpoint instead of being sent alone, so they go out before the settings for this launch are
// requested.
void QVCBaseManager::processRun() {
    std::vector<QVCUserAttributeOperation> operations;
    for (const std::string& name : {runsForVersionAttribute(), std::string(kRunsAttribute)}) {
        if (auto add = QVCUserAttributeOperation::addOperationWithNameDoubleValue(name, 1.0))
            operations.push_back(std::move(*add));
    }
    processCheckpoint(kAppLaunchedCheckpoint, std::move(operations));
    updateCurrentNotificationSettings();
    // Uses the schemes held at this moment, which come from the last settings processed and need
    // not include those requested by the checkpoint above.
    updateUserSchemes();
}
