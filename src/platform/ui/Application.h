#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/LocalNotifications.h"

namespace ui {

class Application;
class Window;

// The application's delegate: launch, life cycle, URLs, pushes and local notifications.
class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    virtual bool applicationDidFinishLaunchingWithOptions(Application&,
                                                          const base::Value& /*options*/) {
        return true;
    }
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    virtual void applicationDidReceiveMemoryWarning(Application&) {}
    virtual bool applicationHandleOpenURL(Application&, const std::string& /*url*/) {
        return false;
    }
    virtual bool applicationOpenURL(Application& app, const std::string& url,
                                    const std::string& /*sourceApplication*/,
                                    const base::Value& /*annotation*/) {
        return applicationHandleOpenURL(app, url);
    }
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(Application&,
                                                                             const base::Data&) {}
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(Application&,
                                                                             const base::Error&) {}
    virtual void applicationDidReceiveRemoteNotification(Application&, const base::Value&) {}
    virtual void applicationDidReceiveLocalNotification(Application&, const base::Value&) {}
    // The application's main window, when the delegate keeps one.
    virtual std::shared_ptr<Window> window() const { return nullptr; }
};

enum class ApplicationState { Active, Inactive, Background };
enum class StatusBarStyle { Default, LightContent, BlackOpaque };
enum class StatusBarAnimation { None, Fade, Slide };

// The shared application: its delegate, state, windows and the system services screens use
// (opening URLs, badge, idle timer, status bar).
class Application {
  public:
    static constexpr const char* kDidBecomeActiveNotification =
        "UIApplicationDidBecomeActiveNotification";
    static constexpr const char* kWillResignActiveNotification =
        "UIApplicationWillResignActiveNotification";
    static constexpr const char* kDidEnterBackgroundNotification =
        "UIApplicationDidEnterBackgroundNotification";
    static constexpr const char* kWillEnterForegroundNotification =
        "UIApplicationWillEnterForegroundNotification";
    static constexpr const char* kWillTerminateNotification =
        "UIApplicationWillTerminateNotification";
    static constexpr const char* kDidReceiveMemoryWarningNotification =
        "UIApplicationDidReceiveMemoryWarningNotification";
    static constexpr const char* kDidFinishLaunchingNotification =
        "UIApplicationDidFinishLaunchingNotification";
    // Posted when the status bar shows or hides.
    static constexpr const char* kDidChangeStatusBarFrameNotification =
        "UIApplicationDidChangeStatusBarFrameNotification";

    using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;
    using URLHandler = std::function<bool(const std::string& url)>;

    static Application& shared();

    const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> d) { delegate_ = std::move(d); }

    // The entry: makes the delegate of the registered class, launches (options from the command
    // line are none), becomes active and runs the main loop until quit(). Returns 0, or 1 when
    // the class is unknown.
    static int main(int argc, char** argv, const std::string& delegateClassName);
    // The same, but after the launch `runLoop` drives the main loop (a front end) in place of
    // running it until quit(); its answer is the exit status.
    using LoopRunner = std::function<int(Application&)>;
    static int main(int argc, char** argv, const std::string& delegateClassName,
                    const LoopRunner& runLoop);
    static void registerDelegateClass(const std::string& name, DelegateFactory factory);
    // Without running the loop: the launch sequence alone (tests).
    bool launch(const base::Value& options = {});
    void quit();

    // Work the first screen does not need (the network, the keychain): it runs on the loop once
    // the front end has shown that screen, and not at all when the application terminates
    // first. Without a front end (launch() alone) it runs on the loop's next turn.
    void afterFirstScreen(std::function<void()> work);
    // From the front end: its first screen is up.
    void firstScreenShown();
    // The first screen is up and what waited for it has run (its own outside work, requests and
    // worker results, may still be on its way: RunLoop::runUntilQuiet waits for that).
    bool hasRunAfterFirstScreen() const { return !awaitsFirstScreen_ && afterFirstScreen_.empty(); }

    // Life cycle, as the system drives it.
    ApplicationState applicationState() const { return state_; }
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void terminate();
    void receiveMemoryWarning();
    // Deliveries from the system.
    bool deliverOpenURL(const std::string& url, const std::string& sourceApplication = {},
                        const base::Value& annotation = {});
    void deliverRemoteNotification(const base::Value& payload);
    void deliverLocalNotification(const base::Value& notification);

    // Windows.
    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    void setKeyWindow(const std::shared_ptr<Window>& window);
    const std::vector<std::shared_ptr<Window>>& windows() const { return windows_; }
    void removeWindow(const std::shared_ptr<Window>& window);

    // Opening URLs through handlers registered by scheme ("http", "mailto", "fb"...). Every
    // request is recorded; one with no handler fails.
    void registerURLScheme(const std::string& scheme, URLHandler handler);
    void unregisterURLScheme(const std::string& scheme);
    bool canOpenURL(const std::string& url) const;
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }
    // Told of every URL the application asks to open, and whether a handler took it.
    using OpenURLObserver = std::function<void(const std::string& url, bool opened)>;
    void setOpenURLObserver(OpenURLObserver observer) { openURLObserver_ = std::move(observer); }

    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int n) { badge_ = n; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool d) { idleTimerDisabled_ = d; }
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, StatusBarAnimation animation = StatusBarAnimation::None);
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle s, bool animated = false);
    bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
    void setNetworkActivityIndicatorVisible(bool v) { networkActivity_ = v; }
    static constexpr double kStatusBarHeight = 20;  // while shown
    double statusBarHeight() const { return statusBarHidden_ ? 0 : kStatusBarHeight; }
    // Across the top of the screen; zero while hidden.
    gfx::Rect statusBarFrame() const;
    // The screen without the status bar.
    gfx::Rect applicationFrame() const;
    // The interface orientation (`InterfaceOrientation`), as the screens hear it.
    unsigned statusBarOrientation() const;

    // Notification permission and remote-notification registration, as the system does them.
    // Types are the bit set badge 1, sound 2, alert 4.
    static constexpr unsigned kNotificationTypeBadge = 1;
    static constexpr unsigned kNotificationTypeSound = 2;
    static constexpr unsigned kNotificationTypeAlert = 4;
    // Asks the user for the types; the user allows what the permission answer lets through.
    void registerUserNotificationSettings(unsigned types);
    // The types the user allowed; none before the first registration.
    const std::optional<unsigned>& currentUserNotificationTypes() const { return allowedTypes_; }
    // On the next loop turn the delegate hears the device token, or the registration error.
    void registerForRemoteNotifications();
    void unregisterForRemoteNotifications();
    bool isRegisteredForRemoteNotifications() const { return remoteRegistered_; }
    // The system's answers: the types a user allows (all asked when none), the device token
    // and a registration failure (none: the token is delivered).
    void setNotificationPermissionAnswer(std::optional<unsigned> allowed) {
        permissionAnswer_ = allowed;
    }
    void setRemoteNotificationToken(base::Data token) { deviceToken_ = std::move(token); }
    void setRemoteNotificationError(std::optional<base::Error> error) {
        remoteError_ = std::move(error);
    }

    // Local notifications, as the system keeps them for the application: in the home across
    // restarts; one falling due while the process runs reaches the delegate as
    // deliverLocalNotification does.
    void scheduleLocalNotification(const LocalNotification& notification);
    void cancelAllLocalNotifications();
    // Pending ones, soonest first.
    std::vector<LocalNotification> scheduledLocalNotifications();
    // A person tapping the pending one at `index`: it goes, and the delegate receives it as the
    // system hands over a tapped notification (the application not yet active). False when
    // there is none at that index.
    bool openLocalNotification(std::size_t index);

    // Drops the delegate, windows and settings (tests).
    void reset();

  private:
    Application() = default;
    void post(const char* name);

    std::shared_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::Inactive;
    std::weak_ptr<Window> keyWindow_;
    std::vector<std::shared_ptr<Window>> windows_;
    std::map<std::string, URLHandler> schemes_;
    std::vector<std::string> openedURLs_;
    OpenURLObserver openURLObserver_;
    int badge_ = 0;
    bool idleTimerDisabled_ = false;
    bool statusBarHidden_ = false;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    bool networkActivity_ = false;
    std::optional<unsigned> allowedTypes_;
    std::optional<unsigned> permissionAnswer_;
    bool remoteRegistered_ = false;
    base::Data deviceToken_ = defaultDeviceToken();
    std::optional<base::Error> remoteError_;
    std::unique_ptr<LocalNotifications> localNotifications_;
    LocalNotifications& localNotifications();
    // Set by main() when a front end runs the loop: the work after the first screen waits for
    // its word.
    bool awaitsFirstScreen_ = false;
    bool terminated_ = false;
    std::vector<std::function<void()>> afterFirstScreen_;
    void runAfterFirstScreen();

    static base::Data defaultDeviceToken();
};

}  // namespace ui
