/*
 * Holds the application's state and passes system events to the delegate first, then to
 * notification observers where there is a notification. main() finds the delegate's factory by
 * name, sets the delegate, launches and hands over to a loop. Life-cycle calls chain so that steps
 * are not skipped: going to the background resigns active first, and becoming active from the
 * background enters the foreground first. Deferred work and push registration answers arrive
 * through the main run loop, not inside the call that asked for them.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/ui/Device.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
std::map<std::string, Application::DelegateFactory>& delegateClasses() {
    // Made on first use, so a class can register during static initialisation, whatever order the
    // files start in.
    static std::map<std::string, Application::DelegateFactory> classes;
    return classes;
}

std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    for (char c : scheme) {
        // The cast matters: isalnum is undefined for negative char values, which bytes above 127
        // can be.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return base::text::asciiLowercase(scheme);
}
}  // namespace

Application& Application::shared() {
    // The constructor is private, so make_shared cannot reach it; the lambda inside this member
    // can.
    static base::SharedSlot<Application> slot(
        [] { return std::shared_ptr<Application>(new Application()); });
    return *slot.get();
}

void Application::registerDelegateClass(const std::string& name, DelegateFactory factory) {
    // Registering a name again replaces its factory.
    delegateClasses()[name] = std::move(factory);
}

int Application::main(int argc, char** argv, const std::string& delegateClassName) {
    return main(argc, argv, delegateClassName, {});
}

int Application::main(int, char**, const std::string& delegateClassName,
                      const LoopRunner& runLoop) {
    auto it = delegateClasses().find(delegateClassName);
    if (it == delegateClasses().end()) {
        LOG_ERROR("ui: no application delegate class named '{}'", delegateClassName);
        return 1;
    }
    Application& app = shared();
    app.setDelegate(it->second());
    // Set before launch(), so work the delegate queues while launching waits for the front end's
    // screen.
    app.awaitsFirstScreen_ = bool(runLoop);
    app.launch();
    if (runLoop) return runLoop(app);
    base::RunLoop::main().run();
    return 0;
}

bool Application::launch(const base::Value& options) {
    bool ok = true;
    state_ = ApplicationState::Inactive;
    terminated_ = false;
    // The delegate's answer is only passed back; the application becomes active even when it is
    // false.
    if (delegate_) ok = delegate_->applicationDidFinishLaunchingWithOptions(*this, options);
    post(kDidFinishLaunchingNotification);
    (void)localNotifications().pending();  // those falling due while running are delivered
    becomeActive();
    return ok;
}

void Application::quit() {
    base::RunLoop::main().quit();
}

void Application::afterFirstScreen(std::function<void()> work) {
    // Work offered after termination, or an empty function, is dropped.
    if (terminated_ || !work) return;
    afterFirstScreen_.push_back(std::move(work));
    // One turn runs all that waits; the first to wait asks for it.
    if (!awaitsFirstScreen_ && afterFirstScreen_.size() == 1)
        base::postToMain([this] { runAfterFirstScreen(); });
}

void Application::firstScreenShown() {
    // Only the first call after a launch with a front end counts; later ones return here.
    if (!awaitsFirstScreen_) return;
    awaitsFirstScreen_ = false;
    if (!afterFirstScreen_.empty()) base::postToMain([this] { runAfterFirstScreen(); });
}

// The list is emptied before any work runs, so a job that calls afterFirstScreen again does not
// disturb the loop below and gets a turn of its own.
void Application::runAfterFirstScreen() {
    // A terminated application starts nothing more.
    auto work = std::exchange(afterFirstScreen_, {});
    if (terminated_) return;
    for (auto& w : work) w();
}

void Application::post(const char* name) {
    base::NotificationCenter::defaultCenter().post(name, this);
}

void Application::resignActive() {
    if (state_ != ApplicationState::Active) return;
    // The delegate and observers hear this while applicationState() is still Active; the other
    // transitions change the state before telling them.
    if (delegate_) delegate_->applicationWillResignActive(*this);
    post(kWillResignActiveNotification);
    state_ = ApplicationState::Inactive;
    allowedTypes_.reset();
    permissionAnswer_.reset();
    remoteRegistered_ = false;
    deviceToken_ = defaultDeviceToken();
    remoteError_.reset();
}

base::Data Application::defaultDeviceToken() {
    // A device's token is 32 bytes and stays the same between runs.
    base::Data token(32);
    // Plain arithmetic on the index, so every call gives the same bytes. From i = 7 the product
    // passes 255 and the cast keeps its low byte.
    for (std::size_t i = 0; i < token.size(); ++i) token[i] = std::uint8_t(0x5a ^ (i * 37));
    return token;
}

void Application::registerUserNotificationSettings(unsigned types) {
    const unsigned known = kNotificationTypeBadge | kNotificationTypeSound | kNotificationTypeAlert;
    // Only types that are asked for, known and permitted remain: asking 5 with an answer of 4
    // gives 4. A result of 0 still differs from an empty value, which means nothing was
    // registered.
    allowedTypes_ = types & known & permissionAnswer_.value_or(known);
}

void Application::registerForRemoteNotifications() {
    remoteRegistered_ = true;
    // The answer is fixed at the time of the call; a token or error set before the loop turn
    // affects only later registrations.
    const auto token = deviceToken_;
    const auto error = remoteError_;
    base::postToMain([token, error] {
        auto& app = Application::shared();
        // Unregistering before the turn comes cancels the answer.
        if (!app.remoteRegistered_ || !app.delegate_) return;
        if (error) {
            // Cleared first, so the delegate already sees the application as unregistered when it
            // hears of the failure.
            app.remoteRegistered_ = false;
            app.delegate_->applicationDidFailToRegisterForRemoteNotificationsWithError(app, *error);
        } else {
            app.delegate_->applicationDidRegisterForRemoteNotificationsWithDeviceToken(app, token);
        }
    });
}

void Application::unregisterForRemoteNotifications() {
    remoteRegistered_ = false;
}

void Application::enterBackground() {
    // An active application passes through Inactive, so the delegate hears of resigning before the
    // background. From Inactive this call does nothing.
    resignActive();
    if (state_ == ApplicationState::Background) return;
    state_ = ApplicationState::Background;
    if (delegate_) delegate_->applicationDidEnterBackground(*this);
    post(kDidEnterBackgroundNotification);
}

void Application::enterForeground() {
    if (state_ != ApplicationState::Background) return;
    // Coming forward ends at Inactive; becomeActive() is a separate step.
    state_ = ApplicationState::Inactive;
    if (delegate_) delegate_->applicationWillEnterForeground(*this);
    post(kWillEnterForegroundNotification);
}

void Application::becomeActive() {
    if (state_ == ApplicationState::Background) enterForeground();
    // Checked after enterForeground() because a delegate or observer may already have made the
    // application active from there.
    if (state_ == ApplicationState::Active) return;
    state_ = ApplicationState::Active;
    if (delegate_) delegate_->applicationDidBecomeActive(*this);
    post(kDidBecomeActiveNotification);
}

void Application::terminate() {
    // Set before the delegate is told, so work it offers from applicationWillTerminate is refused.
    terminated_ = true;
    afterFirstScreen_.clear();
    if (delegate_) delegate_->applicationWillTerminate(*this);
    post(kWillTerminateNotification);
}

void Application::receiveMemoryWarning() {
    if (delegate_) delegate_->applicationDidReceiveMemoryWarning(*this);
    post(kDidReceiveMemoryWarningNotification);
}

bool Application::deliverOpenURL(const std::string& url, const std::string& sourceApplication,
                                 const base::Value& annotation) {
    if (!delegate_) return false;
    return delegate_->applicationOpenURL(*this, url, sourceApplication, annotation);
}

void Application::deliverRemoteNotification(const base::Value& payload) {
    if (delegate_) delegate_->applicationDidReceiveRemoteNotification(*this, payload);
}

void Application::deliverLocalNotification(const base::Value& notification) {
    if (delegate_) delegate_->applicationDidReceiveLocalNotification(*this, notification);
}

LocalNotifications& Application::localNotifications() {
    // Made on first use and again after reset(). The callback can hold a bare this because the
    // application owns the object.
    if (!localNotifications_) {
        localNotifications_ = std::make_unique<LocalNotifications>(
            [this](const LocalNotification& n) { deliverLocalNotification(n.toValue()); });
    }
    return *localNotifications_;
}

void Application::scheduleLocalNotification(const LocalNotification& notification) {
    localNotifications().schedule(notification);
}

void Application::cancelAllLocalNotifications() {
    localNotifications().cancelAll();
}

std::vector<LocalNotification> Application::scheduledLocalNotifications() {
    return localNotifications().pending();
}

bool Application::openLocalNotification(std::size_t index) {
    // Taken before any state change, so a bad index leaves the life cycle untouched.
    auto n = localNotifications().take(index);
    if (!n) return false;
    // A tap opens the application: it hears of the notification before it becomes active.
    if (state_ == ApplicationState::Active) resignActive();
    deliverLocalNotification(n->toValue());
    becomeActive();
    return true;
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
    if (!window) return;
    // The key window is held weakly; windows_ is what keeps it alive. A window already listed
    // keeps its place.
    keyWindow_ = window;
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) {
        windows_.push_back(window);
    }
}

void Application::removeWindow(const std::shared_ptr<Window>& window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    if (keyWindow_.lock() == window) {
        keyWindow_.reset();
        // The most recently added of the remaining windows becomes key.
        if (!windows_.empty()) keyWindow_ = windows_.back();
    }
}

void Application::registerURLScheme(const std::string& scheme, URLHandler handler) {
    // Stored in lowercase to match what schemeOf returns, so "HTTP" and "http" are one entry.
    schemes_[base::text::asciiLowercase(scheme)] = std::move(handler);
}

void Application::unregisterURLScheme(const std::string& scheme) {
    schemes_.erase(base::text::asciiLowercase(scheme));
}

bool Application::canOpenURL(const std::string& url) const {
    std::string scheme = schemeOf(url);
    return !scheme.empty() && schemes_.count(scheme) > 0;
}

bool Application::openURL(const std::string& url) {
    // Recorded before the lookup, so requests that fail are listed too.
    openedURLs_.push_back(url);
    std::string scheme = schemeOf(url);
    auto it = schemes_.find(scheme);
    if (scheme.empty() || it == schemes_.end()) {
        LOG_INFO("ui: no handler for the URL scheme of {}", url);
        if (openURLObserver_) openURLObserver_(url, false);
        return false;
    }
    // A scheme registered with an empty handler counts as opened.
    bool opened = it->second ? it->second(url) : true;
    if (openURLObserver_) openURLObserver_(url, opened);
    return opened;
}

void Application::setStatusBarHidden(bool hidden, StatusBarAnimation) {
    // Setting the same value again posts nothing.
    if (statusBarHidden_ == hidden) return;
    statusBarHidden_ = hidden;
    post(kDidChangeStatusBarFrameNotification);
}

gfx::Rect Application::statusBarFrame() const {
    if (statusBarHidden_) return {};
    return {0, 0, Device::current().screenBounds().width(), statusBarHeight()};
}

gfx::Rect Application::applicationFrame() const {
    const gfx::Rect screen = Device::current().screenBounds();
    const double bar = statusBarHeight();
    // On a screen 480 high with the bar shown, the frame starts at 20 and is 460 high; the floor
    // of 0 keeps a tiny screen from giving a negative height.
    return {screen.x(), screen.y() + bar, screen.width(), std::max(0.0, screen.height() - bar)};
}

unsigned Application::statusBarOrientation() const {
    return ViewController::currentInterfaceOrientation();
}
void Application::setStatusBarStyle(StatusBarStyle s, bool) {
    statusBarStyle_ = s;
}

void Application::reset() {
    delegate_.reset();
    windows_.clear();
    keyWindow_.reset();
    schemes_.clear();
    openedURLs_.clear();
    openURLObserver_ = nullptr;
    badge_ = 0;
    idleTimerDisabled_ = false;
    statusBarHidden_ = false;
    statusBarStyle_ = StatusBarStyle::Default;
    state_ = ApplicationState::Inactive;
    localNotifications_.reset();
    // With this false, afterFirstScreen runs work on the next loop turn, as after a bare launch().
    awaitsFirstScreen_ = false;
    terminated_ = false;
    // A turn that was already posted then finds an empty list and does nothing.
    afterFirstScreen_.clear();
}

}  // namespace ui
