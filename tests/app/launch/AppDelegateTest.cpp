#include "app/launch/AppDelegate.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/achievements/AchivementSection.h"
#include "app/builder/builder/BaseExercisesViewController.h"
#include "app/core/AppSettings.h"
#include "app/core/CRFileUtils.h"
#include "app/core/DXQVCManager.h"
#include "app/core/DXQVCURLHandler.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Model.h"
#include "app/core/PlannedFitnessLesson.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/core/WorkoutDatabase.h"
#include "app/launch/LaunchConfiguration.h"
#include "app/look/MyNavigationController.h"
#include "app/shell/DXSocialTracker.h"
#include "app/shell/MyQVSNavigationController.h"
#include "app/shell/MyQVSocialFlow.h"
#include "app/shell/ReminderManager.h"
#include "app/shell/menu/LeftViewController_iPhone.h"
#include "app/workouts/DXMainViewController.h"
#include "app/workouts/DXWorkoutsManager.h"
#include "app/workouts/KeptWorkoutList.h"
#include "app/workouts/RealtimeLessonsGroupViewController.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/URLCache.h"
#include "platform/store/Context.h"
#include "platform/svc/FacebookSettings.h"
#include "platform/svc/RecordingCrashReportService.h"
#include "platform/svc/RecordingFacebookAppEvents.h"
#include "platform/svc/RecordingFacebookSession.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/svc/RecordingMobileAppTracker.h"
#include "platform/svc/RecordingPushService.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/TerminalLinks.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "qv/QVFacebook.h"
#include "qv/QVLibraryScreensController.h"
#include "qv/QVRate.h"
#include "social/ads/QVSAds.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSLocalizer.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSViewController.h"
#include "social/frame/QVSocialFlow.h"
#include "social/screens/QVSDefaultLoginViewController.h"
#include "support/FileSizeLimit.h"
#include "support/NamedPipe.h"
#include "support/WithoutReadOverride.h"

namespace {

using ui::Application;

// What the database held each time one of the two triggers had run, and whether the window
// was up by then.
struct Fill {
    std::string notification;
    std::size_t workouts = 0;
    bool windowShown = false;
};

// The recorders are members, so a test can ask them after the launch what the application sent.
// The application, the defaults and the database are shared objects that outlast a single launch()
// call.
class Launch : public ::testing::Test {
  protected:
    // The system's preferred language comes from the environment, read when the defaults load.
    void setSystemLanguage(const char* language) {
        // The language is read when the defaults load, so the variable has to be set before they
        // are thrown away and built anew.
        setenv("LANGUAGE", language, 1);
        base::UserDefaults::resetStandard();
    }

    // nextProcess() calls this too. It puts the same recorder objects back in place, so their
    // calls add up over the processes of one test, and it sets the language to German again.
    void SetUp() override {
        setSystemLanguage("de");
        // Social servers named: the launch registers the device (its request goes nowhere here).
        setenv("CORVANA_SSO_HOST", "sso.halvio.test", 1);
        svc::GoogleAnalytics::setShared(ga);
        svc::MobileAppTracker::setShared(mat);
        svc::FacebookSession::setActiveSession(facebook);
        svc::FacebookAppEvents::setShared(facebookEvents);
        svc::CrashReportService::setShared(crashReports);
        svc::PushService::setShared(push);
    }
    void TearDown() override {
        // The observers hold a pointer to this fixture and write into its fills, so they have to
        // go before the application is taken down and the fixture dies.
        observers.clear();
        Application::shared().reset();
    }

    // Records every trigger post after the triggers themselves have run.
    void watchTriggers() {
        // Creating the model registers its own observers first. Ours are added after them, so by
        // the time they run the fill for that post has been made and can be counted.
        Model::instance();
        for (const char* name :
             {kDXLanguageChangedNotification, kDXAppVersionChangedNotification}) {
            // The subscription is kept in the fixture because the observer lasts as long as it
            // does; clearing the list ends the recording.
            observers.push_back(base::NotificationCenter::defaultCenter().addObserver(
                name, [this](const base::Notification& n) {
                    fills.push_back({n.name, RealtimeLessonsGroup::allObjects().size(),
                                     Application::shared().keyWindow() != nullptr});
                }));
        }
    }

    // One launch as the system runs it, up to the first turn of the main loop.
    std::shared_ptr<AppDelegate> launch() {
        // Clears the window and state of an earlier launch but leaves defaults, database and other
        // shared objects alone. Calling it twice in one test therefore means a second launch in
        // the same process; nextProcess() is needed to drop those objects as well.
        Application::shared().reset();
        auto delegate = AppDelegate::create();
        Application::shared().setDelegate(delegate);
        Application::shared().launch();
        return delegate;
    }

    // The next start of the process on the same home, once this one has written what it queued.
    void nextProcess() {
        // The order counts: queued writes run while the objects that own them still exist, then
        // observers and application go, then the shared objects. SetUp comes last, because the
        // recorders installed before would have been dropped with the rest.
        base::RunLoop::main().runPending();
        observers.clear();
        Application::shared().reset();
        base::resetSharedObjects();
        SetUp();
    }

    static std::shared_ptr<DXQVCManager> crm() { return DXQVCManager::defaultManager(); }
    // Each comparison adds 1 or 0, so the sum is the number of "app_launched" checkpoints
    // processed so far.
    static std::size_t processedRuns() {
        std::size_t runs = 0;
        for (const auto& c : crm()->processedCheckpoints()) runs += c == "app_launched";
        return runs;
    }
    static std::size_t eventsWithId(unsigned id) {
        std::size_t n = 0;
        for (const auto& e : crm()->trackedEvents()) n += e.eventId == id;
        return n;
    }
    // "&ec" is the key under which Google Analytics sends the category of an event; a hit without
    // it is passed over.
    bool reportedAppStarted() const {
        for (const auto& hit : ga->hits()) {
            auto category = hit.find("&ec");
            if (category != hit.end() && category->second.stringValue() == "app started")
                return true;
        }
        return false;
    }

    std::vector<Fill> fills;
    std::vector<base::Subscription> observers;
    std::shared_ptr<svc::RecordingGoogleAnalytics> ga =
        std::make_shared<svc::RecordingGoogleAnalytics>();
    std::shared_ptr<svc::RecordingMobileAppTracker> mat =
        std::make_shared<svc::RecordingMobileAppTracker>();
    std::shared_ptr<svc::RecordingFacebookSession> facebook =
        std::make_shared<svc::RecordingFacebookSession>();
    std::shared_ptr<svc::RecordingFacebookAppEvents> facebookEvents =
        std::make_shared<svc::RecordingFacebookAppEvents>();
    std::shared_ptr<svc::RecordingCrashReportService> crashReports =
        std::make_shared<svc::RecordingCrashReportService>();
    std::shared_ptr<svc::RecordingPushService> push = std::make_shared<svc::RecordingPushService>();
};

TEST_F(Launch, FirstLaunchInGermanFillsTheDatabaseTwiceThenShowsTheHomeScreen) {
    // Has to come before the launch, since both triggers fire inside it.
    watchTriggers();
    auto delegate = launch();

    EXPECT_EQ(AppSettings::currentLanguage(), "de_DE");
    EXPECT_FALSE(AppSettings::useMetricSystem());
    EXPECT_TRUE(AppSettings::bUseVoiceInExercises());
    EXPECT_TRUE(AppSettings::bIsBaseTrainingFirstLaunch());
    EXPECT_TRUE(AppSettings::dataImported());
    auto defaults = base::UserDefaults::standard();
    // A first launch sets both marks. They part at the next one, where the first-launch mark is
    // false again.
    EXPECT_TRUE(defaults->boolValue(AppSettings::kEverLaunchedKey));
    EXPECT_TRUE(defaults->boolValue(AppSettings::kFirstLaunchKey));
    EXPECT_EQ(AppSettings::appVersion(), "1.0");
    EXPECT_TRUE(base::files::isExcludedFromBackup(CRFileUtils::documentsDirectory()));
    // The launch's marks and first settings reach the disk together, at the end of its turn.
    base::RunLoop::main().runPending();
    // A second object on the same path reads the file, so these checks see what was written and
    // not what the shared defaults hold in memory.
    const base::UserDefaults onDisk(defaults->path());
    EXPECT_TRUE(onDisk.boolValue(AppSettings::kEverLaunchedKey));
    EXPECT_EQ(onDisk.stringForKey(AppSettings::kCurrentLanguageKey), "de_DE");
    EXPECT_TRUE(onDisk.boolValue(AppSettings::kDataImportedKey));

    // The stored language fires the first trigger and the stored version the second, in that
    // order; each refills the database.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].notification, kDXLanguageChangedNotification);
    EXPECT_EQ(fills[1].notification, kDXAppVersionChangedNotification);
    // Both fills have to be done before the window appears, so that the home screen finds its
    // workouts when it is built.
    for (const Fill& fill : fills) {
        SCOPED_TRACE(fill.notification);
        EXPECT_GT(fill.workouts, 0u);
        EXPECT_FALSE(fill.windowShown);
    }
    EXPECT_TRUE(reportedAppStarted());
    // The achievements are seeded with the database, once, in the language in force.
    auto sections = AchivementSection::allSections();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].sectionTitle(), "Tage in Folge");
    EXPECT_EQ(sections[1].sortedAchivements().size(), 6u);

    auto window = Application::shared().keyWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window, delegate->window());
    EXPECT_TRUE(window->isVisible());
    // The way down from the window: a slide-out container as root, the menu behind it, a
    // navigation stack in front and the home screen at the bottom of that stack. The casts are
    // asserted because the next step uses their result.
    auto container =
        std::dynamic_pointer_cast<ui::SlideOutViewController>(window->rootViewController());
    ASSERT_TRUE(container);
    EXPECT_EQ(container, delegate->viewController());
    EXPECT_EQ(delegate->revealVC(), container);
    EXPECT_EQ(container->rearViewRevealWidth(), 272);
    EXPECT_EQ(container->delegate(), delegate);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<LeftViewController_iPhone>(container->rearViewController()));
    auto navigation =
        std::dynamic_pointer_cast<MyNavigationController>(container->frontViewController());
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->navigationBar()->barStyle(), ui::NavigationBar::Style::Black);
    ASSERT_FALSE(navigation->viewControllers().empty());
    auto home =
        std::dynamic_pointer_cast<DXMainViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(home);
    // The home screen itself must be the one the workouts manager reports to, not some other
    // screen of the same type.
    EXPECT_EQ(DXWorkoutsManager::shared()->delegate(), home);
    EXPECT_TRUE(std::dynamic_pointer_cast<MyQVSocialFlow>(QVSocialFlow::defaultFlow()));
}

// metric is the unit setting expected after a first launch in that language; of the languages
// listed here, Russian alone turns it on.
struct LanguageCase {
    const char* variable;  // the one locale variable set
    const char* value;
    const char* storedKey;
    bool metric;
};

// GoogleTest finds this by the type of its argument, in the same namespace, and uses it in
// messages; without it a failing case would be shown as raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* out) {
    *out << c.variable << "=" << c.value;
}

class FirstLaunchLanguage : public Launch, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(FirstLaunchLanguage, StoresTheKeyOfTheSystemLanguage) {
    // SetUp has already set LANGUAGE to "de", and these variables outrank one another. Clearing
    // all four leaves the case's own variable to decide, and the defaults are reset so that they
    // read it.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
    setenv(GetParam().variable, GetParam().value, 1);
    base::UserDefaults::resetStandard();
    launch();
    EXPECT_EQ(AppSettings::currentLanguage(), GetParam().storedKey);
    EXPECT_EQ(AppSettings::useMetricSystem(), GetParam().metric);
    // The social texts follow from the first launch on, and the terms page asks for them.
    const std::string code = Model::instance()->localizatedDownloadedLink();
    EXPECT_FALSE(code.empty());
    EXPECT_EQ(QVSLocalizer::localizer()->language(), code);
    const std::string terms = QVSDefaultLoginViewController::termsPageUrl();
    // "?lang=" has 6 characters, so the last code.size() + 6 characters are compared: 8 for a code
    // like "de". The rest of the address is left open.
    EXPECT_EQ(terms.substr(terms.size() - code.size() - 6), "?lang=" + code) << terms;
}

// The desktop's locale names carry a region: each of the six languages comes from them.
INSTANTIATE_TEST_SUITE_P(SystemLanguages, FirstLaunchLanguage,
                         ::testing::Values(LanguageCase{"LANGUAGE", "ru", "ru_RU", true},
                                           LanguageCase{"LANGUAGE", "pt", "en_US", false},
                                           LanguageCase{"LANGUAGE", "es", "sp_SP", false},
                                           LanguageCase{"LANG", "de_DE.UTF-8", "de_DE", false},
                                           LanguageCase{"LANG", "ru_RU.UTF-8", "ru_RU", true},
                                           LanguageCase{"LANGUAGE", "de_DE:de", "de_DE", false},
                                           LanguageCase{"LC_ALL", "fr_FR.UTF-8", "fr_FR", false},
                                           LanguageCase{"LC_MESSAGES", "es_ES.UTF-8", "sp_SP",
                                                        false},
                                           LanguageCase{"LANG", "it_CH.UTF-8", "it_IT", false},
                                           LanguageCase{"LANG", "en_GB.UTF-8", "en_US", false},
                                           LanguageCase{"LANG", "pt_BR.UTF-8", "en_US", false},
                                           LanguageCase{"LANG", "C.UTF-8", "en_US", false}),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores, so "LANG" with
                             // "de_DE.UTF-8" becomes "LANG_de_DE_UTF_8". The cast is needed
                             // because isalnum is undefined for negative char values.
                             std::string name =
                                 std::string(info.param.variable) + "_" + info.param.value;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(SystemLanguage, MapsThePreferredLanguageToALanguageKey) {
    // The first entry alone decides: "xx" followed by "de" gives English, not German. The region
    // may follow a hyphen or an underscore and does not matter, as "es_MX" shows. Portuguese, an
    // unknown language and a bare "-" fall back to en_US.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"de", "en"}, "de_DE"},    {{"pt"}, "en_US"},    {{"it_IT"}, "it_IT"},
        {{"fr"}, "fr_FR"},          {{"de-DE"}, "de_DE"}, {{"xx", "de"}, "en_US"},
        {{"ru-RU", "en"}, "ru_RU"}, {{"es_MX"}, "sp_SP"}, {{"pt-BR"}, "en_US"},
        {{"sp_SP"}, "sp_SP"},       {{"-"}, "en_US"},
    };
    for (const auto& [preferred, key] : cases) {
        SCOPED_TRACE(::testing::PrintToString(preferred));
        base::UserDefaults::standard()->setPreferredLanguages(preferred);
        EXPECT_EQ(AppDelegate::systemLanguage(), key);
    }
}

TEST_F(Launch, ConfiguresTheLibrariesWithTheApplicationsIdentifiers) {
    launch();

    EXPECT_EQ(crm()->appId(), LaunchConfiguration::kDefaultCrmAppId);
    EXPECT_EQ(crm()->appStoreId(), LaunchConfiguration::kDefaultAppStoreId);
    // The push library must be set up exactly once per launch; for the report that the app was
    // opened, at least one call is enough.
    EXPECT_EQ(push->calls("initializeWithAppCode").size(), 1u);
    EXPECT_EQ(push->calls("initializeWithAppCode").front().args["appCode"].stringValue(),
              LaunchConfiguration::kDefaultPushAppCode);
    EXPECT_FALSE(push->calls("sendAppOpen").empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<DXSocialTracker>(QVSAppManager::manager()->tracker()));

    EXPECT_EQ(QVFacebook::defaultFacebook()->appNamespace(),
              LaunchConfiguration::kDefaultFacebookNamespace);
    EXPECT_EQ(svc::FacebookSettings::defaultAppID(), LaunchConfiguration::kDefaultFacebookAppId);

    // The cast succeeds only if the launch put this kind of formatter on the system sink; the
    // ignored context is then looked up in its list.
    auto filter = std::dynamic_pointer_cast<base::log::ContextFilterFormatter>(
        base::log::systemSink()->formatter());
    ASSERT_TRUE(filter);
    EXPECT_TRUE(filter->isOnBlacklist(AppDelegate::kIgnoredLogContext));

    EXPECT_EQ(crashReports->identifier(), LaunchConfiguration::kDefaultCrashReportIdentifier);
    EXPECT_TRUE(crashReports->sendsCrashReportsAutomatically());
    EXPECT_FALSE(crashReports->updateChecksEnabled());
    EXPECT_EQ(crashReports->feedbackOptions(),
              (svc::CrashReportService::FeedbackOptions{false, false, false}));
    EXPECT_TRUE(crashReports->isStarted());

    auto rate = QVRate::sharedInstance();
    EXPECT_EQ(rate->appStoreID(), LaunchConfiguration::kDefaultAppStoreId);
    EXPECT_TRUE(rate->forceToAppStore());
    EXPECT_TRUE(rate->shouldReplaceEUtoUSA());

    EXPECT_EQ(Application::shared().scheduledLocalNotifications().size(), 5u);
    EXPECT_TRUE(Application::shared().isIdleTimerDisabled());
    EXPECT_FALSE(Application::shared().isStatusBarHidden());

    auto cache = net::URLCache::sharedURLCache();
    // 4194304 bytes are 4 MiB (4 x 1024 x 1024) in memory and 33554432 bytes are 32 MiB on disk.
    EXPECT_EQ(cache->memoryCapacity(), 4194304u);
    EXPECT_EQ(cache->diskCapacity(), 33554432u);
    EXPECT_EQ(cache->diskPath(), CRFileUtils::cachesPath("app_cache"));
}

TEST_F(Launch, ProcessesTheRunAndQueuesTheSocialWorkForTheNextTurn) {
    // A badge left from before, so that the 0 at the end shows that the launch cleared it.
    Application::shared().setApplicationIconBadgeNumber(3);
    launch();
    EXPECT_EQ(processedRuns(), 1u);  // the activation right after launch counts nothing
    // Both counters are still 0 because the social work waits in the main loop; the same counters
    // read 1 after the loop has run.
    EXPECT_EQ(QVSAppManager::manager()->deviceAuthorizationRequests(), 0);
    EXPECT_EQ(QVSAds::ads()->appLaunchCount(), 0);

    base::RunLoop::main().runPending();
    EXPECT_EQ(QVSAppManager::manager()->deviceAuthorizationRequests(), 1);
    EXPECT_EQ(QVSAds::ads()->appLaunchCount(), 1);
    EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 0);
}

TEST_F(Launch, WithoutSocialServersTheLaunchSetsUpTheStoreAndStaysOffTheNetwork) {
    // SetUp has named a server, so the variable must go before the launch reads it.
    unsetenv("CORVANA_SSO_HOST");
    launch();
    base::RunLoop::main().runPending();
    // The social store and the ad counter do not depend on a server; registering the device does,
    // so its state stays as it was.
    EXPECT_NE(QVSCoreData::socialDefaultContext(), nullptr);
    EXPECT_EQ(QVSAppManager::manager()->deviceAuthorizationRequests(), 0);
    EXPECT_EQ(QVSAppManager::manager()->deviceState(), QVSAppManager::DeviceNotRegistered);
    EXPECT_EQ(QVSAds::ads()->appLaunchCount(), 1);
}

TEST_F(Launch, ALaterLaunchOfTheSameVersionFiresNoTrigger) {
    launch();
    // Placed between the two launches: the triggers of the first have fired by then, so anything
    // recorded belongs to the second.
    watchTriggers();
    launch();

    EXPECT_TRUE(fills.empty());
    EXPECT_FALSE(base::UserDefaults::standard()->boolValue(AppSettings::kFirstLaunchKey));
    EXPECT_EQ(AppSettings::currentLanguage(), "de_DE");
    EXPECT_EQ(QVSLocalizer::localizer()->language(), "de");
    EXPECT_EQ(processedRuns(), 2u);  // each launch counts a forced run
    ASSERT_TRUE(Application::shared().keyWindow());
}

// A later launch draws the home's tiles from the list the last run kept and opens the workout
// store only once the first screen is up; without a kept list it reads the store first.
TEST_F(Launch, ALaterLaunchDrawsTheKeptTilesAndReadsTheStoreOnceTheFirstScreenIsUp) {
    launch();
    auto title = ui::TestDriver().find<ui::Label>("workoutTitleLabel");
    ASSERT_TRUE(title);
    const std::string firstWorkout = title->text();
    // The kept list has to exist after the first run, or the next launch would take the other way
    // and read the store at once.
    ASSERT_TRUE(KeptWorkoutList::read());

    // Within the same process the store would be open already; only a restart can show that the
    // launch leaves it closed.
    nextProcess();
    launch();
    // Asked before the loop runs, because the reading of the store waits there. After runPending()
    // both answers turn round while the title on the screen stays the same.
    EXPECT_FALSE(WorkoutDatabase::shared()->storeOpened());
    EXPECT_TRUE(DXWorkoutsManager::shared()->showsKeptList());
    auto shown = ui::TestDriver().find<ui::Label>("workoutTitleLabel");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), firstWorkout);
    base::RunLoop::main().runPending();
    EXPECT_TRUE(WorkoutDatabase::shared()->storeOpened());
    EXPECT_FALSE(DXWorkoutsManager::shared()->showsKeptList());
    EXPECT_EQ(ui::TestDriver().find<ui::Label>("workoutTitleLabel")->text(), firstWorkout);

    nextProcess();
    // Removed after nextProcess(), which lets the old run finish its queued writes; done earlier,
    // such a write could bring the file back.
    ASSERT_TRUE(base::files::removeAll(KeptWorkoutList::path()).ok());
    launch();
    EXPECT_TRUE(WorkoutDatabase::shared()->storeOpened());
    EXPECT_FALSE(DXWorkoutsManager::shared()->showsKeptList());
    EXPECT_EQ(ui::TestDriver().find<ui::Label>("workoutTitleLabel")->text(), firstWorkout);
}

TEST_F(Launch, BecomingActiveCountsARunOnlyAfterTheQuietPeriod) {
    launch();
    base::RunLoop::main().runPending();
    auto& app = Application::shared();

    app.enterBackground();
    // A stay of 1700 s in the background adds no run, and the next one, of 1801 s, does. The
    // device authorization follows the same decision but waits for the loop, so runPending() comes
    // before its counter is read.
    base::RunLoop::main().advance(1700);
    app.becomeActive();
    base::RunLoop::main().runPending();
    EXPECT_EQ(processedRuns(), 1u);
    EXPECT_EQ(QVSAppManager::manager()->deviceAuthorizationRequests(), 1);

    app.enterBackground();
    base::RunLoop::main().advance(1801);
    app.becomeActive();
    EXPECT_EQ(processedRuns(), 2u);
    base::RunLoop::main().runPending();
    EXPECT_EQ(QVSAppManager::manager()->deviceAuthorizationRequests(), 2);
}

TEST_F(Launch, AReminderSendsEvent315OnlyWhenItOpenedTheApplication) {
    launch();
    auto& app = Application::shared();

    // The application is active here, so the person already has it open and the reminder did not
    // open it.
    app.deliverLocalNotification(base::Value::dictionary({{"alertBody", "Workout time"}}));
    EXPECT_EQ(eventsWithId(AppDelegate::DXCRMAppOpenedFromPushEventId), 0u);

    app.enterBackground();
    app.deliverLocalNotification(base::Value::dictionary({{"alertBody", "Workout time"}}));
    // Asserted and not just expected, because back() on an empty list is undefined.
    ASSERT_EQ(eventsWithId(315), 1u);
    const auto event = crm()->trackedEvents().back();
    EXPECT_FALSE(event.settingId.has_value());
    EXPECT_TRUE(event.params.empty());

    app.enterForeground();  // inactive: opened from the notification
    // An empty payload is enough: the event depends on the state of the application, not on what
    // the reminder says.
    app.deliverLocalNotification(base::Value());
    EXPECT_EQ(eventsWithId(315), 2u);
}

TEST_F(Launch, EveryOpenedURLIsAnsweredYes) {
    launch();
    std::vector<std::int64_t> openedWorkouts;
    // The observer writes into openedWorkouts by reference. It is declared after the list, so it
    // is destroyed before it.
    auto opened = base::NotificationCenter::defaultCenter().addObserver(
        kDeepLinkOpenWorkout, [&](const base::Notification& n) {
            openedWorkouts.push_back(n.userInfo["workout_id"].intValue());
        });
    auto& app = Application::shared();
    const std::string facebookURL =
        std::string("fb") + LaunchConfiguration::kDefaultFacebookAppId + "://authorize#token=x";

    // The counts are for a single delivery of the link. A link to attribute is one that neither
    // Facebook nor the internal handler recognises; "4x" shows that the whole id must be a number
    // and that a bad internal link is still not passed on.
    struct URLCase {
        const char* what;
        std::string url;
        std::size_t workouts;    // posts of kDeepLinkOpenWorkout
        std::size_t attributed;  // passed on to install attribution
    };
    const URLCase cases[] = {
        {"Facebook's", facebookURL, 0, 0},
        {"a workout link", "corvana://x/open/workouts?workout_id=4", 1, 0},
        {"an internal link without a command", "corvana://x/open", 0, 0},
        {"an internal link with a bad id", "corvana://x/open/workouts?workout_id=4x", 0, 0},
        {"nobody's", "elsewhere://campaign?id=1", 0, 1},
    };
    for (const URLCase& c : cases) {
        SCOPED_TRACE(c.what);
        openedWorkouts.clear();
        mat->clearCalls();
        EXPECT_TRUE(app.deliverOpenURL(c.url, "com.example.source"));
        EXPECT_EQ(openedWorkouts.size(), c.workouts);
        EXPECT_EQ(mat->calls("applicationDidOpenURL").size(), c.attributed);
        // the short form offers it to Facebook and the internal handler only
        EXPECT_TRUE(app.delegate()->applicationHandleOpenURL(app, c.url));
        // The list was not cleared since the first delivery, so a workout link has now been posted
        // twice. The attribution count stays where it was, because the short form does not pass
        // links on.
        EXPECT_EQ(openedWorkouts.size(), 2 * c.workouts);
        EXPECT_EQ(mat->calls("applicationDidOpenURL").size(), c.attributed);
    }
    auto offeredToFacebook = facebook->calls("handleOpenURL");
    ASSERT_FALSE(offeredToFacebook.empty());
    // The first link of the table is Facebook's, so the first offer is the one that the session
    // has to accept.
    EXPECT_TRUE(offeredToFacebook.front().args["handled"].boolValue());

    // A link the application opens itself arrives through the system on a later turn.
    EXPECT_TRUE(app.openURL("corvana://x/open/workouts?workout_id=9"));
    base::RunLoop::main().runPending();
    EXPECT_EQ(openedWorkouts.back(), 9);
}

// What the mail link's alerts say, one entry per alert on screen.
std::vector<std::string> mailAlerts() {
    std::vector<std::string> out;
    // Counts alerts with one of these two titles and leaves out others that a launch may have put
    // on the screen.
    for (const auto& alert : ui::AlertView::visibleAlerts())
        if (alert->title() == "Mail relay" || alert->title() == "Mail not sent")
            out.push_back(alert->message());
    return out;
}

bool showsLibraryScreens() {
    auto top = Application::shared().keyWindow()->rootViewController();
    // The library's screens may be presented over another presented screen, so the whole chain is
    // followed from the root until nothing more is presented.
    for (; top; top = top->presentedViewController())
        if (std::dynamic_pointer_cast<QVLibraryScreensController>(top)) return true;
    return false;
}

TEST_F(Launch, LibraryLinksAreTheTerminalsAlone) {
    launch();
    auto& app = Application::shared();
    auto& loop = base::RunLoop::main();
    loop.advance(1);
    const std::string mail = "corvana://qv/mail?email=ann%40halvio.test&subject=Hi&text=x";

    // Opened by the application (an ad's target, an offer's link, a rate offer's url) or
    // delivered by the system (a push, a page): nothing of the library's happens.
    EXPECT_TRUE(app.openURL("corvana://qv/screens"));
    EXPECT_TRUE(app.openURL(mail));
    EXPECT_TRUE(app.deliverOpenURL("corvana://qv/screens"));
    EXPECT_TRUE(app.delegate()->applicationHandleOpenURL(app, mail));
    loop.advance(1);
    EXPECT_FALSE(showsLibraryScreens());
    EXPECT_TRUE(mailAlerts().empty());

    // The terminal's open reaches the library; without a relay password the alert says why.
    unsetenv("CORVANA_MAIL_RELAY_PASSWORD");
    EXPECT_TRUE(ui::TerminalLinks::open(mail));
    loop.advance(1);
    auto alerts = mailAlerts();
    // Without exactly one alert, the index below would have nothing to point at or might pick the
    // wrong one.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("CORVANA_MAIL_RELAY_PASSWORD"), std::string::npos) << alerts[0];
    EXPECT_TRUE(ui::TerminalLinks::open("corvana://qv/screens"));
    loop.advance(1);
    EXPECT_TRUE(showsLibraryScreens());
}

// Whether anything went on from the home screen: a screen pushed on the front stack or
// presented over the container (the download dialog).
bool leftTheHomeScreen() {
    // A root that is no slide-out container is taken as the stack itself. Where no navigation
    // stack is found at all, the answer is true, since that cannot be the home screen either.
    auto root = Application::shared().keyWindow()->rootViewController();
    if (root->presentedViewController()) return true;
    auto reveal = std::dynamic_pointer_cast<ui::SlideOutViewController>(root);
    auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
        reveal ? reveal->frontViewController() : root);
    return !stack || stack->viewControllers().size() != 1;
}

TEST_F(Launch, TheDialogsLinkStartsOnlyAWorkoutItNames) {
    setenv("CORVANA_CONTENT_URL", "http://127.0.0.1:9", 1);  // the download goes nowhere
    launch();
    auto& loop = base::RunLoop::main();
    loop.advance(1);
    // The id is missing, empty, a word, a number with a letter behind it, negative, and a number
    // no workout has. open() answers true for each of them, so its answer does not tell whether a
    // workout started; the screen does.
    for (const char* url :
         {"corvana://app/open/dialogs",
          "corvana://app/open/dialogs?workout_id=", "corvana://app/open/dialogs?workout_id=seven",
          "corvana://app/open/dialogs?workout_id=1x", "corvana://app/open/dialogs?workout_id=-1",
          "corvana://app/open/dialogs?workout_id=999"}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(ui::TerminalLinks::open(url));
        loop.advance(1);
        EXPECT_FALSE(leftTheHomeScreen());
    }
    // Only the terminal follows it.
    EXPECT_TRUE(Application::shared().openURL("corvana://app/open/dialogs?workout_id=1"));
    loop.advance(1);
    EXPECT_FALSE(leftTheHomeScreen());
    EXPECT_TRUE(ui::TerminalLinks::open("corvana://app/open/dialogs?workout_id=1"));
    loop.advance(1);
    EXPECT_TRUE(leftTheHomeScreen()) << "the download of its files, then the player";
}

// A linked application screen opened while the social screens are in front goes on an
// application stack with the application's bars, never on the social stack with its look.
TEST_F(Launch, LinkedScreensLeaveTheSocialStackAndItsLook) {
    launch();
    auto& loop = base::RunLoop::main();
    loop.advance(1);
    auto reveal = std::dynamic_pointer_cast<ui::SlideOutViewController>(
        Application::shared().keyWindow()->rootViewController());
    ASSERT_TRUE(reveal);
    // front builds a new social screen for each round, since the link of the round before has
    // replaced what stood in front.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ui::ViewController>()> front;
    };
    const Case cases[] = {
        {"a social stack",
         [] { return MyQVSNavigationController::create(std::make_shared<QVSViewController>()); }},
        {"a container",
         [] {
             return QVSContainerController::create(
                 MyQVSNavigationController::create(std::make_shared<QVSViewController>()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This swaps the front of the container, without animation, so that the link finds the
        // social look in place.
        reveal->pushFrontViewController(c.front(), false);
        loop.advance(1);
        EXPECT_TRUE(ui::TerminalLinks::open("corvana://app/open/builder"));
        loop.advance(1);
        auto stack =
            std::dynamic_pointer_cast<ui::NavigationController>(reveal->frontViewController());
        // The stack has to be a plain one; the next check makes sure that it is not of the social
        // kind, whose bar would give the builder the wrong look.
        ASSERT_TRUE(stack);
        EXPECT_FALSE(std::dynamic_pointer_cast<QVSNavigationController>(stack));
        ASSERT_EQ(stack->viewControllers().size(), 2u) << "pushed over a new home screen";
        EXPECT_TRUE(std::dynamic_pointer_cast<DXMainViewController>(stack->viewControllers()[0]));
        EXPECT_TRUE(
            std::dynamic_pointer_cast<BaseExercisesViewController>(stack->topViewController()));
        EXPECT_EQ(stack->navigationBar()->titleColor(), gfx::Color::white())
            << "the application's bar";
    }
}

TEST_F(Launch, LifeCycleEventsReachTheirOwners) {
    launch();
    auto& app = Application::shared();
    // The context is held for the whole test, so that its unsaved changes can be asked about after
    // each event.
    auto context = WorkoutDatabase::shared()->managedObjectContext();
    ASSERT_TRUE(context);

    // Background: the screen may sleep, the database and the defaults reach the disk.
    auto workouts = RealtimeLessonsGroup::allObjects();
    ASSERT_FALSE(workouts.empty());
    // A deletion that is not saved here; the assert makes sure there is something that entering
    // the background has to write.
    CrManagedObject::deleteObject(workouts.front());
    ASSERT_TRUE(context->hasChanges());
    auto defaults = base::UserDefaults::standard();
    ASSERT_TRUE(defaults->set("probe", 7).ok());
    app.enterBackground();
    EXPECT_FALSE(app.isIdleTimerDisabled());
    EXPECT_FALSE(context->hasChanges());
    // Read through a new object on the same file, so a value that is still only in memory would
    // not be found.
    EXPECT_EQ(base::UserDefaults(defaults->path()).integerForKey("probe"), 7);

    app.enterForeground();
    EXPECT_TRUE(app.isIdleTimerDisabled());
    // Cleared between coming to the foreground and becoming active, so that the calls counted
    // below belong to the activation alone.
    facebookEvents->clearCalls();
    facebook->clearCalls();
    app.becomeActive();
    EXPECT_EQ(facebook->calls("handleDidBecomeActive").size(), 1u);
    EXPECT_EQ(facebookEvents->calls("activateApp").size(), 1u);

    // Memory warning: the shared URL cache lets go of everything.
    auto cache = net::URLCache::sharedURLCache();
    net::HttpRequest request("http://content.example/list.json");
    net::HttpResponse response;
    response.url = request.url();
    response.statusCode = 200;
    response.body = "[1,2,3]";
    cache->storeCachedResponse(response, request);
    // Proves that the response was in the cache; otherwise its absence after the warning would
    // show nothing.
    ASSERT_TRUE(cache->cachedResponseForRequest(request));
    app.receiveMemoryWarning();
    EXPECT_FALSE(cache->cachedResponseForRequest(request));
    EXPECT_EQ(cache->currentMemoryUsage(), 0u);

    // Terminate: the Facebook session closes, the database is saved and a setting of this very
    // turn reaches the disk without waiting for the turn's end.
    CrManagedObject::deleteObject(RealtimeLessonsGroup::allObjects().front());
    // Switched over and not set to a fixed value, so that the file can agree with it only if this
    // very change was written.
    AppSettings::setUseMetricSystem(!AppSettings::useMetricSystem());
    const bool metric = AppSettings::useMetricSystem();
    app.terminate();
    EXPECT_TRUE(facebook->isClosed());
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(base::UserDefaults(defaults->path()).boolForKey(AppSettings::kUseMetricSystemKey),
              metric);
}

TEST_F(Launch, PushesGoToTheCRMManager) {
    launch();
    auto& app = Application::shared();
    base::Data token{0xde, 0xad, 0xbe, 0xef};
    app.delegate()->applicationDidRegisterForRemoteNotificationsWithDeviceToken(app, token);
    // The token is kept byte for byte. A later failure to register empties it, so an outdated
    // token is not used on.
    EXPECT_EQ(crm()->pushToken(), token);
    app.delegate()->applicationDidFailToRegisterForRemoteNotificationsWithError(
        app, base::Error::withDescription("push", 3, "no entitlement"));
    EXPECT_TRUE(crm()->pushToken().empty());

    app.setApplicationIconBadgeNumber(4);
    // An empty "aps" is enough for both effects: the badge goes from 4 to 0 and the push service
    // hears of the message.
    app.deliverRemoteNotification(base::Value::dictionary({{"aps", base::Value::dictionary({})}}));
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
    EXPECT_FALSE(push->calls("handlePushReceived").empty());
}

}  // namespace

TEST_F(Launch, TheOfflineAlertShowsOnTheScreenAfterTheLaunch) {
    launch();
    // With the status at 0 the check answers that there is no connection. Its argument decides
    // whether the person is told: true shows an alert, false adds none, so the number stays at 1.
    QVSAppManager::manager()->httpClient()->setNetworkReachabilityStatus(0);
    EXPECT_FALSE(AppSettings::checkInternetConnection(true));
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    // In the system's language (German here).
    EXPECT_EQ(alerts.front()->title(), DXULocalizationManager::shared()->localizedStringForKey(
                                           "_loc:No internet connection message"));
    // Rules out that both sides of the comparison above are just the untranslated key.
    EXPECT_NE(alerts.front()->title(), "_loc:No internet connection message");
    EXPECT_FALSE(AppSettings::checkInternetConnection(false));
    EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
}

// Room for the small files of a launch, not for the workout database's catalogue.
constexpr rlim_t kNearlyFullDisk = 64 * 1024;

// A disk too full for the workout database: the catalogue cannot be stored, and an alert says
// so in the person's language instead of leaving an empty or unsaved home screen silent. The next
// launch with room fills the catalogue as a first one would.
TEST_F(Launch, AStoreThatCannotBeWrittenIsToldAndTheNextLaunchWithRoomIsNormal) {
    {
        // The braces lift the limit before the checks and, above all, before the next process,
        // which needs room to fill the catalogue.
        testsupport::FileSizeLimit full(kNearlyFullDisk);
        launch();
    }
    // The database keeps the failure as a state that can be asked for after the limit is gone; the
    // alert is still up as well.
    EXPECT_TRUE(WorkoutDatabase::shared()->writesFailing());
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->title(), "Nicht genug Speicherplatz");
    EXPECT_EQ(alerts.front()->message(), DXULocalizationManager::shared()->localizedStringForKey(
                                             AppDelegate::kStorageFullMessageKey));
    // Checks a piece of the German text itself, because the comparison above would also hold if
    // both sides lacked a translation.
    EXPECT_NE(alerts.front()->message().find("Speicherplatz frei"), std::string::npos);

    // A restart, not just another launch(): the new process has to notice on its own that the
    // catalogue is missing and must not inherit the failing state.
    nextProcess();
    launch();
    base::RunLoop::main().runPending();  // the store is read once the first screen is up
    EXPECT_FALSE(WorkoutDatabase::shared()->writesFailing());
    EXPECT_FALSE(RealtimeLessonsGroup::allObjects().empty());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

// What the database held before a launch on a full disk is still there after it, even when the
// launch meant to rebuild the catalogue for a new version.
TEST_F(Launch, ALaunchOnAFullDiskLosesNothingSavedBefore) {
    launch();
    const std::size_t workouts = RealtimeLessonsGroup::allObjects().size();
    ASSERT_GT(workouts, 0u);
    // A planned exercise is no part of the catalogue, so no fill could bring it back. If it is
    // there at the end, it was kept and not made again.
    auto planned = PlannedFitnessLesson::createObject();
    planned.setIndex(7);
    planned.setDuration(45);
    ASSERT_TRUE(WorkoutDatabase::shared()->saveContext());

    nextProcess();
    // An earlier version was the last to run: this launch rebuilds the catalogue.
    ASSERT_TRUE(base::UserDefaults::standard()->set(AppSettings::kAppVersionKey, "0.1").ok());
    // Written now, while there is room; under the limit it would depend on the small files getting
    // through.
    ASSERT_TRUE(base::UserDefaults::standard()->synchronize().ok());
    {
        testsupport::FileSizeLimit full(kNearlyFullDisk);
        launch();
        base::RunLoop::main().runPending();
        // Looked at while the disk is still full: the failed rebuild has to be told with one
        // alert.
        EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    }

    nextProcess();
    launch();
    // The third start has room. The planned exercise has its old values, and the number of
    // workouts equals that of the first launch, so the rebuild neither lost nor doubled them.
    auto kept = PlannedFitnessLesson::allObjects();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().index(), 7);
    EXPECT_EQ(kept.front().duration(), 45);
    EXPECT_EQ(RealtimeLessonsGroup::allObjects().size(), workouts);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

// What lies in the workout database's place and cannot be opened: the launch says something went
// wrong (not that the disk is full), sets it aside as a damaged database and shows the workouts
// from a new one; the next launch is a plain one.
TEST_F(Launch, AStoreThatCannotBeOpenedIsSetAsideAndTheHomeScreenShowsTheWorkouts) {
    launch();
    const std::string path = WorkoutDatabase::shared()->storePath();
    auto title = ui::TestDriver().find<ui::Label>("workoutTitleLabel");
    ASSERT_TRUE(title);
    // The first tile's title serves as the measure: a store filled anew must put the same workout
    // in the first place.
    const std::string firstWorkout = title->text();
    ASSERT_FALSE(firstWorkout.empty());
    using Pipe = std::unique_ptr<testsupport::NamedPipe>;
    struct Case {
        const char* name;
        std::function<Pipe()> place;
    };
    const Case cases[] = {
        {"named pipe", [&] { return std::make_unique<testsupport::NamedPipe>(path); }},
        {"folder",
         [&] {
             std::filesystem::create_directory(path);
             return Pipe();
         }},
        {"file without permission",
         [&] {
             ::chmod(path.c_str(), 0);
             return Pipe();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes the run before and lets go of its store before the file is exchanged; otherwise
        // an open connection would go on with the old file.
        nextProcess();
        if (std::string(c.name) != "file without permission") {
            // Pipe and folder need a free path, so the store goes, and its "-wal" and "-shm" files
            // with it, lest they lie beside an entry they do not belong to. The case without
            // permission keeps the real store that the round before created and changes its mode
            // only.
            for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
        }
        // Held until the end of the round, so that it can be asked after the launch whether
        // something opened it.
        Pipe pipe = c.place();
        {
            // Root would read a file of mode 0 regardless of its permissions. The braces keep this
            // to the launch and the first turn of the loop.
            testsupport::WithoutReadOverride asItsUser;
            launch();
            base::RunLoop::main().runPending();  // the store is read once the first screen is up
        }
        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts.front()->title(), "Fehler");
        EXPECT_EQ(alerts.front()->message(),
                  DXULocalizationManager::shared()->localizedStringForKey(
                      AppDelegate::kStoreSetAsideMessageKey));
        EXPECT_NE(alerts.front()->message().find("schiefgelaufen"), std::string::npos);
        // Tells this trouble apart from a full disk: the new store can be written, and only the
        // setting aside is reported.
        EXPECT_FALSE(WorkoutDatabase::shared()->writesFailing());
        EXPECT_TRUE(WorkoutDatabase::shared()->unreadableStoreSetAside());
        auto shown = ui::TestDriver().find<ui::Label>("workoutTitleLabel");
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text(), firstWorkout);
        // The launch has to recognise the pipe without opening it for reading, which could hang
        // until a writer appears.
        if (pipe) EXPECT_FALSE(pipe->heldAReader());
    }

    // A start on the store that the last round created: there is nothing to set aside, so neither
    // the alert nor the flag may come again.
    nextProcess();
    launch();
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    EXPECT_FALSE(WorkoutDatabase::shared()->unreadableStoreSetAside());
    EXPECT_FALSE(RealtimeLessonsGroup::allObjects().empty());
}

// Another user's workout database (as root) is neither opened, moved nor changed: the launch says
// something went wrong and shows the workouts from a store kept in memory for the run.
TEST_F(Launch, AnotherUsersStoreIsLeftAsItIsAndTheWorkoutsShowFromMemory) {
    // Giving a file to another user takes root's rights, so for an ordinary user the test is
    // skipped, not failed.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the store to another user";
    launch();
    const std::string path = WorkoutDatabase::shared()->storePath();
    const std::string firstWorkout = ui::TestDriver().find<ui::Label>("workoutTitleLabel")->text();
    nextProcess();
    // The owner changes after nextProcess(), when the old run has finished writing, and the state
    // to compare with is taken after that.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    launch();
    base::RunLoop::main().runPending();  // the store is read once the first screen is up
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->message(), DXULocalizationManager::shared()->localizedStringForKey(
                                             AppDelegate::kStoreSetAsideMessageKey));
    // Tells this case from the one above: no new file takes the place of the old store, so the
    // workouts shown last for this run alone.
    EXPECT_TRUE(WorkoutDatabase::shared()->storeKeptInMemory());
    auto shown = ui::TestDriver().find<ui::Label>("workoutTitleLabel");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), firstWorkout);
    // The run has to end before the second look, so that a late write or the closing of the store
    // would show in the file's data.
    nextProcess();
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, 65534u);
    // The same inode means that the file was not replaced by a copy, and the same modification
    // time that nothing was written to it.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    // SQLite creates this file beside a database that it opens in write-ahead mode, so its absence
    // is a further sign that the store was left closed.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    // Gives the file back to root, as it was before the test changed its owner.
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
}
