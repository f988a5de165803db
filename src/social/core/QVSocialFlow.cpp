/*
 * Drives sign-in for the host application and holds back actions that need a signed-in user. A
 * failed silent sign-in that may show a screen, and a link or image arriving while signed out, all
 * end in showSocialLoginViewControllerWithCompletion, which parks a single callback in
 * loginCompletion_ and presents the login screen. That screen reports back through the finish or
 * close method, and both lead to runLoginCompletion.
 */
#include "social/core/QVSocialFlow.h"

#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSLoginViewController.h"
#include "social/core/QVSUser.h"

namespace {
base::SharedSlot<QVSocialFlow>& slot() {
    static base::SharedSlot<QVSocialFlow> slot;
    return slot;
}
}  // namespace

std::shared_ptr<QVSocialFlow> QVSocialFlow::defaultFlow() {
    return slot().get();
}

void QVSocialFlow::setDefaultFlow(std::shared_ptr<QVSocialFlow> flow) {
    slot().set(std::move(flow));
}

bool QVSocialFlow::isAuthorized() const {
    return QVSAppManager::manager()->isUserAuthorized();
}

QVSocialFlow::QVSocialFlow() {
    // A store that cannot be opened is logged; the social requests then fail.
    (void)QVSCoreData::setup();
}

void QVSocialFlow::autoLogin(const std::string& userKey, int withLoginStrategy,
                             std::function<void()> completion) {
    auto manager = QVSAppManager::manager();
    std::string key = base::text::format(kSessionUserKeyFormat, userKey);
    // An empty user key would leave the bare prefix "QVSocialClientUser_", which names no user, so
    // the current session's key is used, or the manager's default key without a session.
    if (userKey.empty())
        key = manager->session() ? manager->session()->secureStoreKey()
                                 : std::string(QVSAppManager::kDefaultSecureStoreKey);
    manager->authorizeWithSecureStoreKey(
        key, base::bindWeak(this, [withLoginStrategy, completion = std::move(completion)](
                                      QVSocialFlow& self,
                                      const std::optional<base::Error>& error) mutable {
            // Just one branch takes the completion: the failure path here or the info request
            // below. Moving it out is why the callback is mutable.
            if (error) {
                LOG_DEBUG("social: silent sign-in failed: {} {}", error->domain(), error->code());
                self.autoLoginFailed(withLoginStrategy, std::move(completion));
                return;
            }
            // An error from the info request is ignored, because the sign-in itself has succeeded
            // and the completion must still run.
            QVSUser::getCurrentUserInfoWithCompletion(
                [completion = std::move(completion)](const std::optional<base::Error>&,
                                                     const QVSUser&) {
                    QVSUser user = QVSUser::currentUser();
                    // The session is looked up again because it may have changed while the request
                    // ran. Without a session or a stored user the shared login is not written.
                    auto session = QVSAppManager::manager()->session();
                    if (session && user) {
                        QVSUserInfo info;
                        info.name = user.name();
                        info.photoUrl = user.pictureUrl();
                        session->saveUserLoginToSharedStore(info.userDictionary());
                    }
                    if (completion) completion();
                });
        }));
}

void QVSocialFlow::autoLoginFailed(int withLoginStrategy, std::function<void()> completion) {
    // With a login screen already up, strategy 1 gives false: the completion runs now and the one
    // waiting for that screen stays in place.
    bool present = withLoginStrategy == kLoginStrategyPresent ||
                   (withLoginStrategy == kLoginStrategyPresentUnlessShowing && !isLoginShowing());
    if (!present) {
        if (completion) completion();
        return;
    }
    // The completion becomes the login completion: it runs once the login screen is done with.
    base::postToMain(
        base::bindWeak(this, [completion = std::move(completion)](QVSocialFlow& self) mutable {
            // This checks authorization again, so a sign-in that ended while the call was queued
            // runs the completion without showing a screen.
            self.showSocialLoginViewControllerWithCompletion(std::move(completion));
        }));
}

void QVSocialFlow::showSocialLoginViewControllerWithCompletion(std::function<void()> completion) {
    if (isAuthorized()) {
        if (completion) completion();
        return;
    }
    // Stored before presenting, so it is in place whenever the screen reports back.
    loginCompletion_ = std::move(completion);
    // With no root screen nothing would report back later, so the completion runs now instead of
    // waiting forever.
    if (!presentLoginScreen(false)) runLoginCompletion();
}

void QVSocialFlow::processInspireLink(const std::string& path, const base::Value& /*parameters*/) {
    // The feed and detail screens come with the social screens; until then the link is kept.
    afterLogin(
        base::bindWeak(this, [path](QVSocialFlow& self) { self.openedLinks_.push_back(path); }));
}

void QVSocialFlow::showCaptureControllerFromController(
    const std::shared_ptr<ui::ViewController>& /*controller*/, gfx::Rect /*andRect*/,
    std::function<void(std::shared_ptr<gfx::Image>)> /*completion*/) {
    // No camera or albums yet: the capture is asked for and nothing is chosen.
    ++captureRequests_;
}

void QVSocialFlow::showShareControllerWithImage(const std::shared_ptr<gfx::Image>& image) {
    // The callback shares ownership of the image, which keeps it alive while the login is pending.
    afterLogin(
        base::bindWeak(this, [image](QVSocialFlow& self) { self.sharedImages_.push_back(image); }));
}

void QVSocialFlow::loginViewControllerDidFinish(const std::shared_ptr<ui::ViewController>& login) {
    auto done = base::bindWeak(this, &QVSocialFlow::runLoginCompletion);
    auto root = rootController();
    // Dismissal applies only to a login that is still presented; the completion then waits until
    // the screen is gone, so it can present its own. Otherwise it runs directly.
    if (root && login && login->presentingViewController()) {
        root->dismissViewControllerAnimated(true, done);
    } else {
        done();
    }
}

bool QVSocialFlow::isLoginShowing() const {
    auto login = login_.lock();
    // A screen on its way out does not count, so strategy 1 may present a new one during the
    // dismissal.
    return login && login->presentingViewController() && !login->isBeingDismissed();
}

void QVSocialFlow::loginViewControllerDidClose() {
    runLoginCompletion();
}

std::shared_ptr<ui::ViewController> QVSocialFlow::rootController() const {
    auto window = ui::Application::shared().keyWindow();
    return window ? window->rootViewController() : nullptr;
}

void QVSocialFlow::runLoginCompletion() {
    // Emptied before the call, because the completion may ask for another login and store a new
    // callback, which clearing afterwards would erase. A second report for the same login finds
    // nothing to run.
    auto completion = std::move(loginCompletion_);
    loginCompletion_ = nullptr;
    if (completion) completion();
}

bool QVSocialFlow::presentLoginScreen(bool animated) {
    auto root = rootController();
    if (!root) {
        LOG_WARNING("social: no root screen to present the login from");
        return false;
    }
    auto login = std::make_shared<QVSLoginViewController>();
    login->setDelegate(weak_from_this());
    // Held weakly, so the flow does not keep the screen alive after it is dismissed.
    login_ = login;
    // Present from the topmost presented screen so the login shows above everything.
    auto host = root;
    while (auto presented = host->presentedViewController()) host = presented;
    host->presentViewController(login, animated);
    return true;
}

void QVSocialFlow::afterLogin(std::function<void()> action) {
    if (isAuthorized()) {
        action();
        return;
    }
    showSocialLoginViewControllerWithCompletion(
        base::bindWeak(this, [action = std::move(action)](QVSocialFlow& self) {
            // The login completion also runs when the user closes the screen or none could be
            // presented, so the action is dropped unless someone is now signed in.
            if (self.isAuthorized()) action();
        }));
}
