/*
 * Reads and writes the user's settings in the standard user defaults, funnelling the setters
 * through one helper that decides when the file is written. Outside a batch the helper
 * synchronizes at once; inside one it leaves the write to the end of the last batch. A shared
 * depth counter links the two. Setting a new app version also drives the language set-up, and
 * setting the reminders flag notifies observers. The reachability check reports through a
 * replaceable presenter function.
 */
#include "app/core/AppSettings.h"

#include "app/core/DXULocalizationManager.h"
#include "app/core/Localization.h"
#include "app/core/Model.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "social/core/QVSAppManager.h"

namespace {
// Returned by reference so that setAlertPresenter can assign through it. The pointer may be null,
// which checkInternetConnection tests before calling.
AppSettings::AlertPresenter& alertPresenter() {
    static base::SharedSlot<AppSettings::AlertPresenter> presenter;
    return *presenter.get();
}

bool readBool(const char* key) {
    return base::UserDefaults::standard()->boolValue(key);
}

// Wraps the counter to give it a type of its own in the shared slot and a defined start of 0.
struct BatchDepth {
    int depth = 0;
};

int& batchDepth() {
    static base::SharedSlot<BatchDepth> slot;
    return slot.get()->depth;
}

void writeValue(const char* key, base::Value value) {
    auto defaults = base::UserDefaults::standard();
    (void)defaults->set(key, std::move(value));
    // Within a batch the value is already set in the defaults, so reads see it at once; just the
    // file write is put off.
    if (batchDepth() > 0) return;
    // On disk before the setter returns, so a kill right after it keeps the value; a failed write
    // is logged and the value goes with the next one.
    (void)defaults->synchronize();
}
}  // namespace

std::optional<std::string> AppSettings::currentLanguage() {
    return base::UserDefaults::standard()->stringForKey(kCurrentLanguageKey);
}

void AppSettings::setCurrentLanguage(const std::string& language) {
    // An empty optional never equals a string, so the first language is stored even when it is the
    // empty key.
    if (currentLanguage() == language) return;
    writeValue(kCurrentLanguageKey, base::Value(language));
}

std::optional<std::string> AppSettings::appVersion() {
    return base::UserDefaults::standard()->stringForKey(kAppVersionKey);
}

void AppSettings::setAppVersion(const std::string& version) {
    // On a first launch no version is stored, the comparison fails and the steps below run as they
    // do for an update.
    if (appVersion() == version) return;
    writeValue(kAppVersionKey, base::Value(version));

    // Fills in a language only when none is stored, so a user's choice survives an update. It has
    // to come before the bundle steps, which work from the language in force.
    if (!currentLanguage()) {
        auto preferred = base::UserDefaults::standard()->preferredLanguages();
        // An empty preference list yields an empty string, since front() on an empty vector is
        // undefined behaviour.
        std::string first = preferred.empty() ? std::string() : preferred.front();
        setCurrentLanguage(Model::localizationKeyWithSystemLang(first));
    }
    DXULocalizationManager::updateLocalizationBundle();
    // The fresh copy's root follows the preferred-language order; the stored language rules.
    DXULocalizationManager::shared()->switchLanguage(
        Model::instance()->localizatedDownloadedLink());
    // Posted last, so observers find the version stored and the language already switched.
    base::NotificationCenter::defaultCenter().post(kDXAppVersionChangedNotification);
}

bool AppSettings::dataImported() {
    return readBool(kDataImportedKey);
}
void AppSettings::setDataImported(bool value) {
    writeValue(kDataImportedKey, base::Value(value));
}
bool AppSettings::bIsBaseTrainingFirstLaunch() {
    return readBool(kBaseTrainingFirstLaunchKey);
}
void AppSettings::setBIsBaseTrainingFirstLaunch(bool value) {
    writeValue(kBaseTrainingFirstLaunchKey, base::Value(value));
}
bool AppSettings::bUseVoiceInExercises() {
    return readBool(kVoiceInExercisesKey);
}
void AppSettings::setBUseVoiceInExercises(bool value) {
    writeValue(kVoiceInExercisesKey, base::Value(value));
}
bool AppSettings::useMetricSystem() {
    return readBool(kUseMetricSystemKey);
}
void AppSettings::setUseMetricSystem(bool value) {
    writeValue(kUseMetricSystemKey, base::Value(value));
}

bool AppSettings::bScheduleAlert() {
    auto defaults = base::UserDefaults::standard();
    // boolForKey tells an absent key from a stored NO, which boolValue alone would not show. This
    // read can therefore write the flag and post the notification.
    if (!defaults->boolForKey(kAlertTrainingKey)) setBScheduleAlert(true);
    return defaults->boolValue(kAlertTrainingKey);
}

// Has no equality check: setting the same value again still posts. Within a batch the notification
// goes out before the file is written.
void AppSettings::setBScheduleAlert(bool value) {
    writeValue(kAlertTrainingKey, base::Value(value));
    base::NotificationCenter::defaultCenter().post(kDXScheduleAlertChangedNotification, nullptr,
                                                   base::Value::dictionary({{"value", value}}));
}

bool AppSettings::checkInternetConnection(bool showAlert) {
    int status = QVSAppManager::manager()->httpClient()->networkReachabilityStatus();
    // Zero and negative states both count as offline; a status of 1 or 2 is available.
    bool available = status > 0;
    if (!available && showAlert) {
        std::string title =
            Localization::instance()->stringWithKey("_loc:No internet connection message");
        std::string button = Localization::instance()->stringWithKey("OK");
        if (auto presenter = alertPresenter())
            presenter(title, button);
        else
            LOG_INFO("alert: {}", title);
    }
    return available;
}

void AppSettings::setAlertPresenter(AlertPresenter presenter) {
    // A null presenter is accepted and brings back the logging fallback.
    alertPresenter() = presenter;
}

void AppSettings::showAlertView(const std::string& title, const std::string& button) {
    auto alert = std::make_shared<ui::AlertView>(title, std::string(), nullptr, button,
                                                 std::vector<std::string>{});
    alert->show();
}

AppSettings::WriteBatch::WriteBatch() {
    ++batchDepth();
}

AppSettings::WriteBatch::~WriteBatch() {
    // Batches nest: with two alive the depth is 2, the inner end lowers it to 1 and returns, and
    // the outer end reaches 0 and requests the write.
    if (--batchDepth() > 0) return;
    // With what the rest of the turn sets (the launch's runs counter): one write.
    base::UserDefaults::standard()->synchronizeSoon();
}
