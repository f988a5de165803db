/*
 * Runs the application's life cycle, from launch to termination. The launch settles language and
 * settings first, then sets up the libraries, fills the workout list and builds the window; work
 * that can wait, such as talking to servers, is queued until the first screen is up. The workout
 * list takes one of two paths: tiles kept from the last run are shown at once and the store is
 * checked later, or the store is read straight away. The remaining callbacks save state, pass
 * links and pushes on to their handlers, and warn when the workouts cannot be written.
 */
#include "app/launch/AppDelegate.h"

#include <utility>

#include <optional>

#include "app/achievements/AchivementInitialization.h"
#include "app/core/AppSettings.h"
#include "app/core/CRFileUtils.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/core/DXQVCURLHandler.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Localization.h"
#include "app/core/Model.h"
#include "app/core/WorkoutDatabase.h"
#include "app/launch/DXScreenLinks.h"
#include "app/launch/LaunchConfiguration.h"
#include "app/look/CRTextView.h"
#include "app/look/HighlightedButton.h"
#include "app/look/MyNavigationController.h"
#include "app/look/NDNSwitchButton.h"
#include "app/look/PJProgressView.h"
#include "app/look/UICheckBox.h"
#include "app/look/WLMSpinnerView.h"
#include "app/shell/DXSocialTracker.h"
#include "app/shell/DXSocialView.h"
#include "app/shell/MyQVSNavigationController.h"
#include "app/shell/MyQVSocialCustomization.h"
#include "app/shell/MyQVSocialFlow.h"
#include "app/shell/QVFacebookExtension.h"
#include "app/shell/ReminderManager.h"
#include "app/shell/menu/LeftViewController_iPad.h"
#include "app/shell/menu/LeftViewController_iPhone.h"
#include "app/workouts/DXMainViewController.h"
#include "app/workouts/DXWorkoutsManager.h"
#include "crm/client/QVCRM.h"
#include "crm/wire/RXMessageDispatcher.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/net/Reachability.h"
#include "platform/net/URLCache.h"
#include "platform/svc/CrashReportService.h"
#include "platform/svc/FacebookAppEvents.h"
#include "platform/svc/FacebookSession.h"
#include "platform/svc/FacebookSettings.h"
#include "platform/svc/Keychain.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Window.h"
#include "qv/QVEventsLogger.h"
#include "qv/QVFacebook.h"
#include "qv/QVLibraryLinks.h"
#include "qv/QVRate.h"
#include "qv/QVRunsCounter.h"
#include "social/ads/QVSAds.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSocialConfiguration.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/frame/QVSocialFlow.h"
#include "social/screens/QVSocialScreenLinks.h"
#include "social/screens/QVSocialScreens.h"

namespace {

constexpr const char* kShortVersionKey = "CFBundleShortVersionString";

void registerViewClasses() {
    WLMSpinnerView::registerClass();
    UICheckBox::registerClass();
    HighlightedButton::registerClass();
    CRTextView::registerClass();
    PJProgressView::registerClass();
    NDNSwitchButton::registerClass();
    DXSocialView::registerClass();
}

// Our own links come back to us the way the system hands them over: on a later turn.
void registerOwnURLScheme(ui::Application& app) {
    app.registerURLScheme(LaunchConfiguration::kURLScheme, [](const std::string& url) {
        // The answer true is given before the link is delivered, so it says that the link was
        // taken, not that anything handled it.
        base::postToMain([url] { ui::Application::shared().deliverOpenURL(url); });
        return true;
    });
}

// Links that only the terminal's `open` follows (screens and services with no other way in);
// a server, a push or a page never reaches them.
void registerTerminalLinks() {
    QVLibraryLinks::registerTerminalLinks(LaunchConfiguration::kURLScheme);
    DXScreenLinks::registerTerminalLinks(LaunchConfiguration::kURLScheme);
    QVSocialScreenLinks::registerTerminalLinks(LaunchConfiguration::kURLScheme);
}

// "everLaunched" once for good; "firstLaunch" YES only on the very first launch.
bool markLaunch() {
    // On the first run neither key is set: both become true and the result is true. On the second
    // run the first key is found, kFirstLaunchKey turns false and the result is false, as on later
    // runs.
    auto defaults = base::UserDefaults::standard();
    // A boolean always fits the defaults: these sets cannot fail.
    if (!defaults->boolValue(AppSettings::kEverLaunchedKey)) {
        (void)defaults->set(AppSettings::kEverLaunchedKey, true);
        (void)defaults->set(AppSettings::kFirstLaunchKey, true);
    } else {
        (void)defaults->set(AppSettings::kFirstLaunchKey, false);
    }
    // Written with the settings the launch makes, when its batch ends.
    return defaults->boolValue(AppSettings::kFirstLaunchKey);
}

}  // namespace

void AppDelegate::registerClass() {
    registerViewClasses();
    // The delegate is made through create, which puts it under a shared_ptr; setupUI relies on
    // that when it calls shared_from_this.
    ui::Application::registerDelegateClass(kClassName, [] { return create(); });
}

std::shared_ptr<AppDelegate> AppDelegate::create() {
    return std::make_shared<AppDelegate>();
}

// ---- launch

bool AppDelegate::applicationDidFinishLaunchingWithOptions(ui::Application& app,
                                                           const base::Value& options) {
    svc::Keychain::prepare();  // a keyring that is starting comes up while the launch goes on
    registerViewClasses();
    registerOwnURLScheme(app);
    registerTerminalLinks();
    AchivementInitialization::install();  // before the database is first filled
    AppSettings::setAlertPresenter(&AppSettings::showAlertView);
    // Lives to the end of this method, so the settings changed anywhere in the launch, including
    // by the set-up methods called below, fall within one batch.
    const AppSettings::WriteBatch settingsOfTheLaunch;

    // Stays empty on the first launch and when no tiles were kept. Empty means that the store is
    // read during the launch; a value, that this waits for the first screen.
    std::optional<std::vector<KeptWorkout>> keptTiles;
    if (markLaunch()) {
        std::string language = systemLanguage();
        // The language is stored before the notification goes out, so that whoever reacts to it
        // reads the new one. The download code is asked for after both and then drives the
        // application's texts and the social texts alike.
        AppSettings::setCurrentLanguage(language);
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
        const std::string code = Model::instance()->localizatedDownloadedLink();
        DXULocalizationManager::shared()->switchLanguage(code);
        // The social texts (and the terms page's language) follow from the first launch on.
        QVSLocalizer::localizer()->reloadBundleWithLanguage(code);
        AppSettings::setBUseVoiceInExercises(true);
        // Only the exact key "ru_RU" turns metric units on here; "en_US", for instance, leaves
        // them off. Later launches do not touch the choice.
        AppSettings::setUseMetricSystem(language == "ru_RU");
        AppSettings::setBIsBaseTrainingFirstLaunch(true);
        app.setApplicationIconBadgeNumber(0);
    } else {
        // With the tiles the last run listed, the store is checked once the first screen is up.
        keptTiles = KeptWorkoutList::read();
        if (!keptTiles) Model::instance()->seedCatalogueIfMissing();  // set aside or never filled
        std::string code = Model::instance()->localizatedDownloadedLink();
        DXULocalizationManager::shared()->switchLanguage(code);
        QVSLocalizer::localizer()->reloadBundleWithLanguage(code);
    }

    AppSettings::setAppVersion(
        base::Bundle::main()->objectForInfoDictionaryKey(kShortVersionKey).stringValue());

    // Keeps the screen from going dark during a workout. The background callback gives the normal
    // behaviour back, and the foreground and activation callbacks take it away again.
    app.setIdleTimerDisabled(true);
    app.setStatusBarHidden(false, ui::StatusBarAnimation::Fade);
    if (!CRFileUtils::addSkipBackupAttributeToItemAtURL(CRFileUtils::documentsDirectory())) {
        LOG_WARNING("start-up: could not exclude Documents from backup");
    }
    // Written once with the activation's update that follows in this turn, not twice.
    QVRunsCounter::counter()->updateVersionsAndNumberOfRunsForce(true, false);

    // The libraries come before the run is processed and the window is built, since both of those
    // use the managers configured here.
    setupAppWithLaunchOptions(options);
    processApplicationRun();
    showWorkouts(keptTiles);
    setupUI();
    // With kept tiles the store may not have been opened yet, so its flags would say nothing;
    // showWorkouts then asks after the first screen.
    if (!keptTiles) warnWhenTheStoreCannotBeWritten();
    storageFullObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        base::kStorageFullNotification,
        base::bindWeak(this, [](AppDelegate& me, const base::Notification&) {
            me.warnThatTheStorageIsFull();
        }));

    net::URLCache::setSharedURLCache(std::make_shared<net::URLCache>(
        net::URLCache::kDefaultMemoryCapacity, net::URLCache::kDefaultDiskCapacity,
        net::URLCache::kDefaultDiskPath));
    DXEventTracker::trackAction(kAppStartedEvent);
    return true;
}

void AppDelegate::showWorkouts(const std::optional<std::vector<KeptWorkout>>& kept) {
    if (!kept) {
        DXWorkoutsManager::shared()->updateWorkoutsToShow();
        return;
    }
    // Shows the tiles of the last run without waiting for the store, so they can be out of date
    // until the callback below replaces them.
    DXWorkoutsManager::showKept(*kept);
    ui::Application::shared().afterFirstScreen(base::bindWeak(this, [](AppDelegate& me) {
        // The order matters: the catalogue is filled before the list is built from it, and the
        // warning comes last because the database's flags mean something only after the store has
        // been asked for.
        Model::instance()->seedCatalogueIfMissing();
        DXWorkoutsManager::shared()->updateWorkoutsToShow();
        me.warnWhenTheStoreCannotBeWritten();
    }));
}

// Shows at most one alert, for the state the database is in now. A store that cannot be opened for
// a known reason comes first, then writes that fail without one, then a store that was replaced or
// is kept in memory; a working store shows nothing.
void AppDelegate::warnWhenTheStoreCannotBeWritten() {
    auto database = WorkoutDatabase::shared();
    const char* titleKey = kStorageFullTitleKey;
    const char* messageKey = kStorageFullMessageKey;
    auto loc = Localization::instance();
    // A reason is recorded only when no store opened and space was not the cause, so a save that
    // failed on an open store falls through to the storage message.
    if (database->writesFailing() && !database->storeUnusableReason().empty()) {
        // Not the storage's doing: "Not enough storage" would send the person to free space.
        LOG_ERROR("start-up: the workout database cannot be opened");
        // The reason becomes the middle of a sentence: "its folder cannot be made or used" gives
        // "Corvana cannot open its workout database: its folder cannot be made or used. Your
        // progress is not kept until it can."
        auto alert = std::make_shared<ui::AlertView>(
            loc->stringWithKey(kStoreSetAsideTitleKey),
            "Corvana cannot open its workout database: " + database->storeUnusableReason() +
                ". Your progress is not kept until it can.",
            nullptr, loc->stringWithKey("OK"), std::vector<std::string>{});
        alert->show();
        return;
    }
    if (database->writesFailing()) {
        LOG_ERROR("start-up: the workout database cannot be written");
    } else if (database->unreadableStoreSetAside() || database->storeKeptInMemory()) {
        LOG_ERROR("start-up: the workout database could not be read; a new one is in use");
        titleKey = kStoreSetAsideTitleKey;
        messageKey = kStoreSetAsideMessageKey;
    } else {
        return;
    }
    // Compares the pointers, not the texts: titleKey still holds this constant unless the branch
    // above replaced it. Setting the flag keeps a later storage notification from showing the same
    // alert again.
    if (titleKey == kStorageFullTitleKey) storageFullTold_ = true;
    auto alert = std::make_shared<ui::AlertView>(
        loc->stringWithKey(titleKey), loc->stringWithKey(messageKey), nullptr,
        loc->stringWithKey("OK"), std::vector<std::string>{});
    alert->show();
}

void AppDelegate::warnThatTheStorageIsFull() {
    // exchange returns the old value and sets the flag in one step: the first call sees false and
    // goes on, later ones see true and leave. The person is told once per run, however many writes
    // fail.
    if (std::exchange(storageFullTold_, true)) return;
    LOG_ERROR("the storage is full: what cannot be written is kept while the application runs");
    auto loc = Localization::instance();
    auto alert = std::make_shared<ui::AlertView>(
        loc->stringWithKey(kStorageFullTitleKey), loc->stringWithKey(kStorageFullMessageKey),
        nullptr, loc->stringWithKey("OK"), std::vector<std::string>{});
    alert->show();
}

std::string AppDelegate::systemLanguage() {
    Model::instance();  // its triggers must be registered before anything is posted
    std::vector<std::string> preferred = base::UserDefaults::standard()->preferredLanguages();
    // An empty list of preferred languages gives an empty text, which takes the same path as an
    // unknown language when no localization matches it.
    std::string first = preferred.empty() ? std::string() : preferred.front();
    // A language that has its own localization is used as it is; otherwise the model maps the
    // system's language to a key it knows.
    if (Model::isLocalizationAvailable(first)) return first;
    return Model::localizationKeyWithSystemLang(first);
}

// ---- library set-up

void AppDelegate::setupAppWithLaunchOptions(const base::Value& options) {
    // The CRM gets its ids and its held dispatcher before the calls at the end of this method use
    // it, so the push report and the app-open event come after its set-up.
    setupCrmTracker();
    setupSocial();
    setupLoggers();
    setupCrashReports();
    setupRate();
    setupAnalyticsWithLaunchOptions(options);
    ReminderManager::shared()->reset();
    auto crm = DXQVCManager::defaultManager();
    // The launch options take the same way as a push that arrives while the application runs, so a
    // launch from a push needs no handling of its own here.
    crm->handleRemotePushReceived(options);
    crm->sendAppOpen();
}

void AppDelegate::setupCrmTracker() {
    // What the launch tells the CRM's server waits for the first screen.
    auto dispatcher = QVCRM::sharedInstance()->dispatcher();
    // Held before the CRM is given its ids, so that nothing the set-up queues goes out early. The
    // callback on the next line is what lets it go; without it the messages would stay held.
    dispatcher->setSendingHeld(true);
    ui::Application::shared().afterFirstScreen([dispatcher] { dispatcher->setSendingHeld(false); });
    // So do the saved queues' items, read while the session is being made, before it sends them.
    ui::Application::shared().afterFirstScreen([] { QVCRM::sharedInstance()->readSavedQueues(); });
    auto crm = DXQVCManager::defaultManager();
    crm->setupWithAppId(LaunchConfiguration::crmAppId());
    crm->setAppStoreId(LaunchConfiguration::appStoreId());
    crm->initializePushServiceWithAppCode(LaunchConfiguration::pushAppCode());
    // Events of the social screens reach the application's own tracking through this object.
    QVSAppManager::manager()->setTracker(std::make_shared<DXSocialTracker>());
}

void AppDelegate::setupSocial() {
    QVFacebookExtension::setup();
    QVFacebook::defaultFacebook()->setAppNamespace(LaunchConfiguration::facebookNamespace());
    svc::FacebookSettings::setDefaultAppID(LaunchConfiguration::facebookAppId());
    // The social client's reachability, which the network checks read, follows the system's.
    auto reachability = net::Reachability::shared();
    // The observer covers later changes. The current status is also set by hand below, so the
    // client has a measured value without waiting for a change.
    reachabilityObserver_ = reachability->addObserver([](net::Reachability::Status status) {
        QVSAppManager::manager()->httpClient()->setNetworkReachabilityStatus(status);
    });
    reachability->startMonitoring();  // measures first
    QVSAppManager::manager()->httpClient()->setNetworkReachabilityStatus(
        reachability->networkReachabilityStatus());
}

void AppDelegate::setupLoggers() {
    // One formatter for the console and the system log, which share the system sink.
    base::log::setIgnoredContext(kIgnoredLogContext);
}

void AppDelegate::setupCrashReports() {
    auto service = svc::CrashReportService::shared();
    // The identifier and the options are given before start, so that the service begins with them
    // in place.
    service->configureWithIdentifier(LaunchConfiguration::crashReportIdentifier());
    service->setSendsCrashReportsAutomatically(true);
    service->setUpdateChecksEnabled(false);
    svc::CrashReportService::FeedbackOptions feedback;
    feedback.showAlertOnIncomingMessages = false;
    feedback.requireUserName = false;
    feedback.requireUserEmail = false;
    service->setFeedbackOptions(feedback);
    service->start();
}

void AppDelegate::setupRate() {
    auto rate = QVRate::sharedInstance();
    rate->setAppStoreID(LaunchConfiguration::appStoreId());
    rate->setForceToAppStore(true);
    rate->setShouldReplaceEUtoUSA(true);
}

void AppDelegate::setupAnalyticsWithLaunchOptions(const base::Value& options) {
    DXEventTracker::setupWithLaunchOptions(options, LaunchConfiguration::appStoreId());
}

// Handles one counted run. The launch calls it directly; applicationDidBecomeActive calls it again
// when the counter reports a new run, as when a person returns to an application that was left in
// the background.
void AppDelegate::processApplicationRun() {
    DXQVCManager::defaultManager()->processRun();
    // The servers are asked once the first screen is up.
    ui::Application::shared().afterFirstScreen([] {
        ui::Application::shared().setApplicationIconBadgeNumber(0);
        // Without social servers the registration could only fail: launch stays off the network.
        if (QVSocialConfiguration::isConfigured())
            QVSAppManager::manager()->authorizeDeviceWithCompletion();
        // Outside the condition above: the ads are told of the launch with or without social
        // servers.
        QVSAds::ads()->processAppLaunch();
    });
}

void AppDelegate::setupUI() {
    // The navigation styles, the social flow and the makers are installed before the window and
    // its controllers are built, so that the first screens already find them.
    MyNavigationController::setup();
    MyQVSNavigationController::setup();
    QVSocialFlow::setDefaultFlow(std::make_shared<MyQVSocialFlow>());
    QVSocialCustomization::setCustomization(std::make_shared<MyQVSocialCustomization>());
    QVSocialScreens::registerMakers();

    const ui::Device& device = ui::Device::current();
    window_ = std::make_shared<ui::Window>(device.screenBounds());

    auto home = DXMainViewController::create();
    std::shared_ptr<ui::ViewController> menu;
    if (device.isPad()) {
        menu = LeftViewController_iPad::create(LeftViewController_iPad::kLayoutName);
    } else {
        menu = LeftViewController_iPhone::create(LeftViewController_iPhone::kLayoutName);
    }
    // The home screen has two roles: it is the delegate of the workouts manager and the root of
    // the navigation. The manager's list was first filled before this line, by showWorkouts.
    DXWorkoutsManager::shared()->setDelegate(home);

    auto navigation = MyNavigationController::create(home);
    navigation->navigationBar()->setBarStyle(ui::NavigationBar::Style::Black);

    // The menu is the rear controller and the navigation the front one, which slides aside to
    // reveal it.
    viewController_ = std::make_shared<ui::SlideOutViewController>(menu, navigation);
    viewController_->setRearViewRevealWidth(kRearViewRevealWidth);
    // Needs this object to be owned by a shared_ptr already; on a delegate made any other way the
    // call would throw std::bad_weak_ptr.
    viewController_->setDelegate(shared_from_this());

    // The root goes in before the window is shown, so that it does not come up empty.
    window_->setRootViewController(viewController_);
    window_->makeKeyAndVisible();
}

std::shared_ptr<ui::ViewController> AppDelegate::revealVC() const {
    // Null until setupUI has made the window, so callers that can run early in the launch must
    // check it.
    return window_ ? window_->rootViewController() : nullptr;
}

// ---- database stack

std::shared_ptr<store::Context> AppDelegate::managedObjectContext() {
    return WorkoutDatabase::shared()->managedObjectContext();
}
std::shared_ptr<store::Model> AppDelegate::managedObjectModel() {
    return WorkoutDatabase::shared()->managedObjectModel();
}
std::shared_ptr<store::Store> AppDelegate::persistentStoreCoordinator() {
    return WorkoutDatabase::shared()->persistentStoreCoordinator();
}
void AppDelegate::saveContext() {
    // The result is dropped here: the database logs a failed save, keeps the changes for the next
    // one and remembers the failure in writesFailing.
    WorkoutDatabase::shared()->saveContext();
}

// ---- life cycle

void AppDelegate::applicationWillResignActive(ui::Application&) {}

void AppDelegate::applicationDidEnterBackground(ui::Application& app) {
    app.setIdleTimerDisabled(false);
    // The application may be ended in the background without another callback, so both the
    // workouts and the settings are written now.
    saveContext();
    // A failed write is logged, and the values stay pending for the next synchronize.
    (void)base::UserDefaults::standard()->synchronize();
}

void AppDelegate::applicationWillEnterForeground(ui::Application& app) {
    app.setIdleTimerDisabled(true);
}

void AppDelegate::applicationDidBecomeActive(ui::Application& app) {
    svc::FacebookSession::activeSession()->handleDidBecomeActive();
    svc::FacebookAppEvents::shared()->activateApp();
    app.setIdleTimerDisabled(true);
    // The counter decides whether this activation is a new run; if not, no run is processed. The
    // launch forces its count instead and processes the run without asking.
    if (QVRunsCounter::counter()->updateVersionsAndNumberOfRunsForce(false)) {
        processApplicationRun();
    }
    QVEventsLogger::logger()->logDidBecomeActive();
}

void AppDelegate::applicationWillTerminate(ui::Application&) {
    svc::FacebookSession::activeSession()->close();
    // The workouts and the keychain entries are written before the settings, so a setting changed
    // by one of those steps still goes out with the last write.
    saveContext();
    svc::Keychain::writeKept();  // a keyring unlocked a moment ago takes what waits for it
    // The settings of this turn are not left for a turn that never comes.
    (void)base::UserDefaults::standard()->synchronize();
}

void AppDelegate::applicationDidReceiveMemoryWarning(ui::Application&) {
    // Cached responses can be fetched again, so they are what is given up when memory runs short.
    net::URLCache::sharedURLCache()->removeAllCachedResponses();
}

// ---- URLs

bool AppDelegate::applicationHandleOpenURL(ui::Application&, const std::string& url) {
    // The Facebook session sees the link first, so a login on its way back is not taken for one of
    // the application's own links. The result is true even if neither handler knows the link.
    if (!svc::FacebookSession::activeSession()->handleOpenURL(url)) {
        DXQVCURLHandler::handleInternalURL(url);
    }
    return true;
}

bool AppDelegate::applicationOpenURL(ui::Application&, const std::string& url,
                                     const std::string& sourceApplication, const base::Value&) {
    if (svc::FacebookSession::activeSession()->handleOpenURL(url)) return true;
    if (DXQVCURLHandler::handleInternalURL(url)) return true;
    // Reached only by links that neither the session nor the application's own handler took; the
    // events logger gets them together with the name of the sending application.
    QVEventsLogger::logger()->applicationOpenURL(url, sourceApplication);
    return true;
}

// ---- pushes and reminders

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    ui::Application&, const base::Data& deviceToken) {
    DXQVCManager::defaultManager()->handleRemotePushRegistration(deviceToken);
}

void AppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(
    ui::Application&, const base::Error& error) {
    DXQVCManager::defaultManager()->handleRemotePushRegistrationFailure(error);
}

void AppDelegate::applicationDidReceiveRemoteNotification(ui::Application&,
                                                          const base::Value& userInfo) {
    // The same handler as for a push found in the launch options, so both kinds are treated alike.
    DXQVCManager::defaultManager()->handleRemotePushReceived(userInfo);
}

void AppDelegate::applicationDidReceiveLocalNotification(ui::Application& app, const base::Value&) {
    // Only a reminder that opened the application counts; in the foreground it is ignored.
    if (app.applicationState() == ui::ApplicationState::Active) return;
    DXQVCManager::defaultManager()->trackEvent(DXCRMAppOpenedFromPushEventId, std::nullopt);
}
