/*
 * Checks the stored app settings: what they read before anything is written, when a change reaches
 * the disk, which notifications it posts and how a version change settles the language. What is on
 * disk is read through a second UserDefaults opened on the same file, so a value held only in
 * memory doesn't pass. The settings sit in one shared store, so the tests that depend on a missing
 * key or an earlier version count on finding it that way. Connection checks use a replaceable
 * alert presenter to see whether the user would be told.
 */
#include <gtest/gtest.h>

#include "app/core/AppSettings.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Localization.h"
#include "app/core/Model.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "social/core/QVSAppManager.h"

namespace {
// Counts only posts delivered while the action runs; one that came later from the run loop would
// be missed. The handler refers to the local count, so the observer is confined to the inner block
// and doesn't outlast it.
int countPosts(const char* name, const std::function<void()>& action) {
    int count = 0;
    {
        auto observer = base::NotificationCenter::defaultCenter().addObserver(
            name, [&](const base::Notification&) { ++count; });
        action();
    }
    return count;
}
}  // namespace

TEST(AppSettings, FlagsNeverWrittenReadNoExceptReminders) {
    EXPECT_FALSE(AppSettings::dataImported());
    EXPECT_FALSE(AppSettings::useMetricSystem());
    EXPECT_FALSE(AppSettings::bIsBaseTrainingFirstLaunch());

    // The first read of the reminder flag isn't a plain read: it finds no value, stores yes and
    // posts one change.
    EXPECT_EQ(countPosts(kDXScheduleAlertChangedNotification,
                         [] { EXPECT_TRUE(AppSettings::bScheduleAlert()); }),
              1);
    EXPECT_EQ(base::UserDefaults::standard()->boolForKey("alertTraining"), true);
    // Stored now: a second read writes nothing.
    EXPECT_EQ(
        countPosts(kDXScheduleAlertChangedNotification, [] { AppSettings::bScheduleAlert(); }), 0);

    AppSettings::setBScheduleAlert(false);
    EXPECT_FALSE(AppSettings::bScheduleAlert());
}

TEST(AppSettings, EverySetterIsOnDiskBeforeItReturns) {
    const std::string path = base::UserDefaults::standard()->path();
    // Opens a new instance at each call, so what it returns has to come from the file as it is at
    // that moment.
    auto onDisk = [&path] { return base::UserDefaults(path); };
    const std::pair<const char*, std::function<void()>> setters[] = {
        {AppSettings::kCurrentLanguageKey, [] { AppSettings::setCurrentLanguage("fr_FR"); }},
        {AppSettings::kDataImportedKey, [] { AppSettings::setDataImported(true); }},
        {AppSettings::kBaseTrainingFirstLaunchKey,
         [] { AppSettings::setBIsBaseTrainingFirstLaunch(true); }},
        {AppSettings::kVoiceInExercisesKey, [] { AppSettings::setBUseVoiceInExercises(true); }},
        {AppSettings::kUseMetricSystemKey, [] { AppSettings::setUseMetricSystem(true); }},
        {AppSettings::kAlertTrainingKey, [] { AppSettings::setBScheduleAlert(false); }},
        {AppSettings::kAppVersionKey, [] { AppSettings::setAppVersion("2.0"); }},
    };
    for (const auto& [key, set] : setters) {
        SCOPED_TRACE(key);
        set();
        // No run-loop turn in between: a kill here must not lose the value.
        EXPECT_FALSE(onDisk().object(key).isNull());
    }
    // The shared instance is reset, so the reads below have to get their values back from the
    // file.
    base::UserDefaults::resetStandard();
    EXPECT_EQ(AppSettings::currentLanguage(), "fr_FR");
    EXPECT_TRUE(AppSettings::dataImported());
    EXPECT_TRUE(AppSettings::useMetricSystem());
}

TEST(AppSettings, TheStoredLanguageAgainWritesNothing) {
    AppSettings::setCurrentLanguage("de_DE");
    const std::string path = base::UserDefaults::standard()->path();
    // With the file deleted, its absence afterwards proves that setting the same language again
    // wrote nothing, neither at once nor on the next run-loop turn.
    ASSERT_TRUE(base::files::remove(path));
    AppSettings::setCurrentLanguage("de_DE");
    base::RunLoop::main().runPending();
    EXPECT_FALSE(base::files::exists(path));
    AppSettings::setCurrentLanguage("it_IT");
    EXPECT_TRUE(base::files::exists(path));
}

TEST(AppSettings, EqualVersionDoesNothingAndAnyNewOnePosts) {
    EXPECT_EQ(
        countPosts(kDXAppVersionChangedNotification, [] { AppSettings::setAppVersion("1.0"); }), 1);
    EXPECT_EQ(
        countPosts(kDXAppVersionChangedNotification, [] { AppSettings::setAppVersion("1.0"); }), 0);
    EXPECT_EQ(
        countPosts(kDXAppVersionChangedNotification, [] { AppSettings::setAppVersion("1.1"); }), 1);
}

TEST(AppSettings, VersionChangeWithoutLanguageDerivesItFromTheSystem) {
    // The system language's region is dropped: "ru-RU" is Russian, "pt-BR" none of the six.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"ru-RU", "en"}, "ru_RU"}, {{"de"}, "de_DE"}, {{"pt-BR", "de"}, "en_US"}};
    // Only the first preferred language counts: for "pt-BR" followed by "de" the result is
    // English, not German.
    for (const auto& [preferred, key] : cases) {
        SCOPED_TRACE(preferred.front());
        // Both keys are cleared in each round. A stored language would be kept instead of derived,
        // and a stored "1.0" would make setAppVersion("1.0") do nothing.
        base::UserDefaults::standard()->remove(AppSettings::kCurrentLanguageKey);
        base::UserDefaults::standard()->remove(AppSettings::kAppVersionKey);
        base::UserDefaults::standard()->setPreferredLanguages(preferred);
        AppSettings::setAppVersion("1.0");
        EXPECT_EQ(AppSettings::currentLanguage(), key);
    }
}

TEST(AppSettings, VersionChangeSelectsTheStoredLanguageAgain) {
    // The system prefers Russian and the stored key is German, so the text returned shows which of
    // the two was followed.
    base::UserDefaults::standard()->setPreferredLanguages({"ru"});
    AppSettings::setCurrentLanguage("de_DE");
    AppSettings::setAppVersion("2.0");
    // The fresh copy's root would answer in Russian (the preferred order); the stored key rules.
    EXPECT_EQ(DXULocalizationManager::shared()->selectionKind(), "folder");
    EXPECT_EQ(Localization::instance()->stringWithKey("txt_Coming soon"), "Demnächst");
}

namespace {
std::string gAlertTitle;
// A plain function can't capture anything, so the title goes into a variable at namespace scope.
void recordAlert(const std::string& title, const std::string&) {
    gAlertTitle = title;
}
}  // namespace

TEST(AppSettings, UnknownReachabilityCountsAsOffline) {
    AppSettings::setAlertPresenter(&recordAlert);
    DXULocalizationManager::shared()->switchLanguage("en");
    struct Case {
        int status;
        bool online;
    };
    // Status -1, for unknown, must count as offline just like 0; 1 and 2 both count as online.
    for (const Case& c : {Case{-1, false}, Case{0, false}, Case{1, true}, Case{2, true}}) {
        SCOPED_TRACE(::testing::Message() << "status " << c.status);
        // Cleared in each round, so a title left by an offline case isn't taken for an alert in
        // the next one.
        gAlertTitle.clear();
        QVSAppManager::manager()->httpClient()->setNetworkReachabilityStatus(c.status);
        EXPECT_EQ(AppSettings::checkInternetConnection(true), c.online);
        // An alert must appear exactly when the answer is offline.
        EXPECT_EQ(gAlertTitle.empty(), c.online);
    }
    QVSAppManager::manager()->httpClient()->setNetworkReachabilityStatus(0);
    gAlertTitle.clear();
    // With false the answer is the same, but the user isn't told.
    EXPECT_FALSE(AppSettings::checkInternetConnection(false));
    EXPECT_TRUE(gAlertTitle.empty());
    // The presenter is shared state, so it is removed again at the end.
    AppSettings::setAlertPresenter(nullptr);
}

TEST(AppSettings, ABatchWritesItsSettingsTogetherAtTheEndOfItsTurn) {
    const std::string path = base::UserDefaults::standard()->path();
    auto onDisk = [&path] { return base::UserDefaults(path); };
    {
        // Batches nest: the end of the inner one writes nothing while the outer one is open.
        const AppSettings::WriteBatch outer;
        {
            const AppSettings::WriteBatch inner;
            AppSettings::setCurrentLanguage("it_IT");
        }
        AppSettings::setDataImported(true);
        EXPECT_FALSE(onDisk().stringForKey(AppSettings::kCurrentLanguageKey));
    }
    // Even the end of the outer batch doesn't write yet. The run-loop turn that follows puts both
    // settings on disk together.
    EXPECT_FALSE(onDisk().boolForKey(AppSettings::kDataImportedKey));
    base::RunLoop::main().runPending();
    EXPECT_EQ(onDisk().stringForKey(AppSettings::kCurrentLanguageKey), "it_IT");
    EXPECT_EQ(onDisk().boolForKey(AppSettings::kDataImportedKey), true);
    // After the batch, at once again.
    AppSettings::setUseMetricSystem(true);
    EXPECT_EQ(onDisk().boolForKey(AppSettings::kUseMetricSystemKey), true);
}
