#pragma once

#include <optional>
#include <string>

// Posted after the reminders flag is written; user info "value" holds the new flag.
constexpr const char* kDXScheduleAlertChangedNotification = "kDXScheduleAlertChangedNotification";

// The user's choices and the launch flags, kept in the user defaults. Every setter writes
// through and synchronizes at once. Main thread.
class AppSettings {
  public:
    static constexpr const char* kEverLaunchedKey = "everLaunched";
    static constexpr const char* kFirstLaunchKey = "firstLaunch";
    static constexpr const char* kBaseTrainingFirstLaunchKey = "baseTrainingFirstLaunch";
    static constexpr const char* kDataImportedKey = "dataImported";
    static constexpr const char* kAppVersionKey = "kDXAppVersion";
    static constexpr const char* kCurrentLanguageKey = "kDXCurrentLanguage";
    static constexpr const char* kVoiceInExercisesKey = "VoiceInExercises";
    static constexpr const char* kUseMetricSystemKey = "useMetricSystem";
    static constexpr const char* kAlertTrainingKey = "alertTraining";

    static std::optional<std::string> currentLanguage();
    // Stores the key only when it differs from the stored one.
    static void setCurrentLanguage(const std::string& language);

    static std::optional<std::string> appVersion();
    // A different version is stored and then runs the version-change steps: the language
    // fallback, a fresh language bundle copy, the stored language selected again, and
    // kDXAppVersionChangedNotification. An equal version does nothing.
    static void setAppVersion(const std::string& version);

    static bool dataImported();
    static void setDataImported(bool value);
    static bool bIsBaseTrainingFirstLaunch();
    static void setBIsBaseTrainingFirstLaunch(bool value);
    static bool bUseVoiceInExercises();
    static void setBUseVoiceInExercises(bool value);
    static bool useMetricSystem();
    static void setUseMetricSystem(bool value);

    // Absent counts as YES: the first read stores YES. Every write posts
    // kDXScheduleAlertChangedNotification, which the reminders follow.
    static bool bScheduleAlert();
    static void setBScheduleAlert(bool value);

    // YES when the social client's HTTP client reports the network reachable. When it is not
    // and showAlert is set, the "No internet connection" alert is shown.
    static bool checkInternetConnection(bool showAlert);
    // Where the alert goes (title, button); the start-up installs `showAlertView`, tests their
    // own. Without one it is only logged.
    using AlertPresenter = void (*)(const std::string& title, const std::string& button);
    static void setAlertPresenter(AlertPresenter presenter);
    // The real alert: the title and one button.
    static void showAlertView(const std::string& title, const std::string& button);

    // Every setter writes the settings file before it returns, except while a batch lives: then
    // one write ends the run-loop turn in which the last batch ends. The launch makes its marks
    // and first settings in one batch, so a kill before that write loses them all and the next
    // launch makes them again.
    class WriteBatch {
      public:
        WriteBatch();
        ~WriteBatch();
        WriteBatch(const WriteBatch&) = delete;
        WriteBatch& operator=(const WriteBatch&) = delete;
    };
};
