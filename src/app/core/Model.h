#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Subscription.h"

constexpr const char* kDXLanguageChangedNotification = "kDXLanguageChangedNotification";
constexpr const char* kDXAppVersionChangedNotification = "kDXAppVersionChangedNotification";

// The language table and its mappings, and the two triggers that keep the workout database in
// step with the language and the installed version. Creating it registers the triggers; create
// it at start-up before anything else observes the language notification.
class Model {
  public:
    struct Language {
        std::string key;
        std::string code;
        std::string displayName;
    };

    static std::shared_ptr<Model> instance();
    ~Model();

    // The six languages in row order: en_US, ru_RU, de_DE, sp_SP, fr_FR, it_IT.
    static const std::vector<Language>& availableLanguages();
    static bool isLocalizationAvailable(const std::string& key);
    // Two-letter code -> language key; anything else -> "en_US".
    static std::string localizationKeyWithLang(const std::string& code);
    // The language key of a system language: its region dropped first ("de-DE" -> "de_DE"), since
    // the desktop's locale names always carry one.
    static std::string localizationKeyWithSystemLang(const std::string& code);
    // The stored key's two-letter code; "en" for anything else.
    std::string localizatedDownloadedLink() const;
    // Display name of the stored key; none when it is not in the table.
    std::optional<std::string> localizationLanguage() const;
    // "txt_metric" or "txt_imperial" by the metric flag.
    std::string localizatedMeasurement() const;

    void languageChangedTrigger();
    // Fills the store from the package when it lacks the workouts; the imported flag is set
    // only once a fill was saved. False when a fill was needed and could not be saved.
    bool seedCatalogueIfMissing();
    void appVersionChangedTrigger();
    // Deletes every exercise, table and workout record (achievements stay).
    void clearFitnessData();

    Model();

  private:
    void subscribe();

    base::Subscription languageChanged_;
    base::Subscription appVersionChanged_;
};
