#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/workouts/KeptWorkoutList.h"

#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlideOutViewController.h"

namespace store {
class Context;
class Model;
class Store;
}  // namespace store
namespace ui {
class ViewController;
class Window;
}  // namespace ui

// The application delegate: runs start-up (language and version triggers, the libraries, the
// window with the slide-out menu), then passes life-cycle events, opened URLs, pushes and
// reminders to their owners. The workout database stack is WorkoutDatabase's; the delegate
// answers for it. It is the delegate of the slide-out container and of navigation stacks but
// implements none of their operations.
class AppDelegate : public ui::ApplicationDelegate,
                    public ui::SlideOutViewControllerDelegate,
                    public ui::NavigationControllerDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
  public:
    static constexpr const char* kClassName = "AppDelegate";
    // CRM event of a launch from a workout reminder.
    static constexpr unsigned DXCRMAppOpenedFromPushEventId = 315;
    // Event table row "app started".
    static constexpr unsigned kAppStartedEvent = 1;
    static constexpr double kRearViewRevealWidth = 272;
    // Records of this logging context are dropped from the console and the system log.
    static constexpr int kIgnoredLogContext = 1501;
    // The alert of a launch whose workout database cannot be written.
    static constexpr const char* kStorageFullTitleKey = "txt_storage_full_title";
    static constexpr const char* kStorageFullMessageKey = "txt_storage_full_message";
    // The alert of a launch that found the workout database damaged or unreadable and set it
    // aside (the package's general error texts: it has none of its own for this).
    static constexpr const char* kStoreSetAsideTitleKey = "txtError";
    static constexpr const char* kStoreSetAsideMessageKey = "txtTryLater";

    // Registers the factory under "AppDelegate" with ui::Application, and the view classes that
    // layout files place.
    static void registerClass();
    static std::shared_ptr<AppDelegate> create();

    // Launch.
    bool applicationDidFinishLaunchingWithOptions(ui::Application& app,
                                                  const base::Value& options) override;
    // Life cycle.
    void applicationWillResignActive(ui::Application& app) override;
    void applicationDidEnterBackground(ui::Application& app) override;
    void applicationWillEnterForeground(ui::Application& app) override;
    void applicationDidBecomeActive(ui::Application& app) override;
    void applicationWillTerminate(ui::Application& app) override;
    void applicationDidReceiveMemoryWarning(ui::Application& app) override;
    // URLs: Facebook first, then the internal handler; always YES.
    bool applicationHandleOpenURL(ui::Application& app, const std::string& url) override;
    bool applicationOpenURL(ui::Application& app, const std::string& url,
                            const std::string& sourceApplication,
                            const base::Value& annotation) override;
    // Pushes and reminders.
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(
        ui::Application& app, const base::Data& deviceToken) override;
    void applicationDidFailToRegisterForRemoteNotificationsWithError(
        ui::Application& app, const base::Error& error) override;
    void applicationDidReceiveRemoteNotification(ui::Application& app,
                                                 const base::Value& userInfo) override;
    void applicationDidReceiveLocalNotification(ui::Application& app,
                                                const base::Value& notification) override;

    std::shared_ptr<ui::Window> window() const override { return window_; }
    // The slide-out container, the window's root.
    const std::shared_ptr<ui::SlideOutViewController>& viewController() const {
        return viewController_;
    }
    std::shared_ptr<ui::ViewController> revealVC() const;

    // The workout database stack (WorkoutDatabase::shared()).
    std::shared_ptr<store::Context> managedObjectContext();
    std::shared_ptr<store::Model> managedObjectModel();
    std::shared_ptr<store::Store> persistentStoreCoordinator();
    void saveContext();

    // Start-up steps, in the order the launch runs them.
    static std::string systemLanguage();
    void setupAppWithLaunchOptions(const base::Value& options);
    void setupCrmTracker();
    void setupSocial();
    void setupLoggers();
    void setupCrashReports();
    void setupRate();
    void setupAnalyticsWithLaunchOptions(const base::Value& options);
    void processApplicationRun();
    void setupUI();
    // When the workout database could not be written at launch (a full disk), an alert says so:
    // the catalogue may be missing and nothing done now is kept. When the one found was damaged
    // or unreadable and a new one took its place, another alert says that something went wrong.
    // The home's tiles: from the list the last run kept (the store checked once the first screen
    // is up), else from the store now.
    void showWorkouts(const std::optional<std::vector<KeptWorkout>>& kept);
    void warnWhenTheStoreCannotBeWritten();
    // A write that failed for room (a full disk) later in the run: the storage alert, once a run
    // (not again after the launch's).
    void warnThatTheStorageIsFull();

  private:
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::SlideOutViewController> viewController_;

    bool storageFullTold_ = false;

    base::Subscription reachabilityObserver_;
    base::Subscription storageFullObserver_;
};
