/*
 * Maps between language keys, two-letter codes and display names, and reacts to language and
 * version changes by refreshing the workout store. The mappings search one fixed table, and the
 * current language is read from AppSettings on each call instead of being kept here. A language
 * change first switches the texts and then resets or fills the store. The imported flag in
 * AppSettings and the presence of packaged data together decide which kind of fill runs.
 */
#include "app/core/Model.h"

#include "app/core/AppSettings.h"
#include "app/core/CoreDataInitializer.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/FitnessLesson.h"
#include "app/core/Localization.h"
#include "app/core/RealtimeLesson.h"
#include "app/core/RealtimeLessonInfo.h"
#include "app/core/RealtimeLessonVideo.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/core/RealtimeTableLesson.h"
#include "app/core/TableLesson.h"
#include "app/core/WorkoutDatabase.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedSlot.h"
#include "qv/QVLocalization.h"

std::shared_ptr<Model> Model::instance() {
    static base::SharedSlot<Model> slot([] {
        auto m = std::make_shared<Model>();
        // The constructor does not subscribe, so a Model made directly hears no notifications;
        // only the shared one does.
        m->subscribe();
        return m;
    });
    return slot.get();
}

Model::Model() = default;

Model::~Model() = default;

void Model::subscribe() {
    auto& center = base::NotificationCenter::defaultCenter();
    // The callbacks capture a bare this and must not run once the Model is gone, so the
    // subscriptions are kept as its members.
    languageChanged_ =
        center.addObserver(kDXLanguageChangedNotification,
                           [this](const base::Notification&) { languageChangedTrigger(); });
    appVersionChanged_ =
        center.addObserver(kDXAppVersionChangedNotification,
                           [this](const base::Notification&) { appVersionChangedTrigger(); });
}

const std::vector<Model::Language>& Model::availableLanguages() {
    // A code cannot be cut from its key: Spanish has the key sp_SP but the code es.
    static const std::vector<Language> table = {
        {"en_US", "en", "English"}, {"ru_RU", "ru", "Русский"},  {"de_DE", "de", "Deutsch"},
        {"sp_SP", "es", "Español"}, {"fr_FR", "fr", "Français"}, {"it_IT", "it", "Italiano"},
    };
    return table;
}

bool Model::isLocalizationAvailable(const std::string& key) {
    for (const auto& l : availableLanguages())
        if (l.key == key) return true;
    return false;
}

std::string Model::localizationKeyWithLang(const std::string& code) {
    for (const auto& l : availableLanguages())
        if (l.code == code) return l.key;
    return "en_US";
}

std::string Model::localizationKeyWithSystemLang(const std::string& code) {
    // Without a separator find_first_of gives npos and substr keeps the whole text. So "de" stays
    // "de", "es-ES" becomes "es" and then sp_SP, and "pt_BR" becomes "pt", which has no row and
    // ends as en_US.
    return localizationKeyWithLang(code.substr(0, code.find_first_of("-_")));
}

std::string Model::localizatedDownloadedLink() const {
    auto key = AppSettings::currentLanguage();
    if (key && *key != "en_US")
        for (const auto& l : availableLanguages())
            if (l.key == *key) return l.code;
    return "en";
}

std::optional<std::string> Model::localizationLanguage() const {
    auto key = AppSettings::currentLanguage();
    if (!key) return std::nullopt;
    for (const auto& l : availableLanguages())
        if (l.key == *key) return l.displayName;
    return std::nullopt;
}

std::string Model::localizatedMeasurement() const {
    return Localization::instance()->stringWithKey(AppSettings::useMetricSystem() ? "txt_metric"
                                                                                  : "txt_imperial");
}

void Model::languageChangedTrigger() {
    // The code comes from the stored setting, so the new language must be in AppSettings before
    // this runs. Both text sources switch before the store is touched, so a lookup made during the
    // refill finds the new language.
    std::string code = localizatedDownloadedLink();
    QVLocalization::changeApplicationLanguage(code);
    DXULocalizationManager::shared()->switchLanguage(code);
    // When either condition fails, the early return in seedCatalogueIfMissing cannot apply, so
    // that branch goes on to a fill: a migration if the imported flag is set, a first fill if not.
    if (AppSettings::dataImported() && CoreDataInitializer::hasPackagedData())
        CoreDataInitializer::resetCoreData();
    else
        seedCatalogueIfMissing();
}

bool Model::seedCatalogueIfMissing() {
    if (AppSettings::dataImported() && CoreDataInitializer::hasPackagedData()) return true;
    // A store that lost its catalogue keeps what else it holds; a first fill that never saved
    // starts again.
    bool saved = AppSettings::dataImported() ? CoreDataInitializer::migrateCoreData()
                                             : CoreDataInitializer::initializeCoreData();
    // Set only after a successful save, so a failed first fill is tried again on the next call.
    if (saved) AppSettings::setDataImported(true);
    return saved;
}

void Model::appVersionChangedTrigger() {
    CoreDataInitializer::migrateCoreData();
}

void Model::clearFitnessData() {
    RealtimeLessonVideo::clearAllVideos();
    FitnessLesson::clearAllLessons();
    RealtimeLessonInfo::clearAllInfos();
    RealtimeLesson::clearAllLessons();
    TableLesson::clearAllLessons();
    RealtimeTableLesson::clearAllLessons();
    RealtimeLessonsGroup::clearAllGroups();
    // Comes after all the deletes so that the save covers every one of them.
    WorkoutDatabase::shared()->saveContext();
}
