#include "app/shell/MyQVSocialFlow.h"

#include "app/shell/MyQVSDefaultLoginViewController.h"
#include "app/shell/MyQVSFeedViewController.h"
#include "app/shell/MyQVSNavigationController.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"
#include "platform/net/URLError.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/ViewController.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSNavigationController.h"
#include "social/screens/QVSDefaultLoginViewController.h"
#include "social/screens/QVSUserViewController.h"

namespace {

// The screen that presents the sign-in stack holding `login`.
std::shared_ptr<ui::ViewController> loginPresenter(
    const std::shared_ptr<ui::ViewController>& login) {
    std::shared_ptr<ui::ViewController> top = login;
    while (top && !top->presentingViewController()) top = top->parentViewController();
    return top ? top->presentingViewController() : nullptr;
}

// The screen that presents the front-most presentation over `root`: the sign-in's presenter when
// the screen that finished has already left its stack (the Facebook account form pops itself).
std::shared_ptr<ui::ViewController> frontPresenter(
    const std::shared_ptr<ui::ViewController>& root) {
    auto top = root;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top == root || !top ? nullptr : top->presentingViewController();
}

}  // namespace

void MyQVSocialFlow::showSocialLoginViewControllerWithCompletion(std::function<void()> completion) {
    auto root = rootController();
    // Over whatever the root already presents (the share screen asks from its own modal).
    auto host = root;
    while (host && host->presentedViewController()) host = host->presentedViewController();
    presentLogin(host, std::move(completion));
}

void MyQVSocialFlow::showSocialLoginViewControllerInViewController(
    const std::shared_ptr<ui::ViewController>& controller, std::function<void()> completion) {
    presentLogin(controller, std::move(completion));
}

void MyQVSocialFlow::presentLogin(const std::shared_ptr<ui::ViewController>& host,
                                  std::function<void()> completion) {
    if (isAuthorized()) {
        if (completion) completion();
        return;
    }
    setLoginCompletion(std::move(completion));
    if (!host) {
        LOG_WARNING("social: no screen to present the sign-in from");
        runLoginCompletion();
        return;
    }
    host->presentViewController(generateLoginController(), true);
}

std::shared_ptr<ui::ViewController> MyQVSocialFlow::generateLoginController() {
    auto login = std::make_shared<MyQVSDefaultLoginViewController>();
    login->setDelegate(weak_from_this());
    login->addLeftBarButtonWithTitle(
        QVSLocalizer::localizer()->localizedStringWithKey(kCloseTitleKey), kLoginCancelStyle);
    auto wrapped = wrapForDevice(login);
    // On a tablet the sign-in is a page sheet, as the social screens present their stacks.
    if (ui::Device::current().isPad())
        wrapped->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    return wrapped;
}

void MyQVSocialFlow::loginViewControllerDidFinish(
    const std::shared_ptr<QVSLoginViewController>& controller) {
    std::weak_ptr<QVSLoginViewController> weakLogin = controller;
    // The sign-in holds whether or not the profile could be read: the completion runs either
    // way, and only a route that shows the profile needs it (`hasProfileElseAlert`).
    fetchCurrentUserThenShare(base::bindWeak(this, [weakLogin](MyQVSocialFlow& self, bool ok) {
        if (!ok) LOG_WARNING("social: signed in, but the profile could not be read");
        auto done = base::bindWeak(&self, &QVSocialFlow::runLoginCompletion);
        // Only the sign-in screens close: a screen under them (the share result) stays.
        auto presenter = loginPresenter(weakLogin.lock());
        if (!presenter) presenter = frontPresenter(self.rootController());
        if (presenter)
            presenter->dismissViewControllerAnimated(true, done);
        else
            done();
    }));
}

void MyQVSocialFlow::afterLoginNotifying(void (MyQVSocialFlow::*present)()) {
    if (isAuthorized()) {
        (this->*present)();
        return;
    }
    showSocialLoginViewControllerWithCompletion(
        base::bindWeak(this, [present](MyQVSocialFlow& self) {
            if (!self.isAuthorized()) return;
            base::NotificationCenter::defaultCenter().post(DXQVSocialLoginCompletedNotification);
            (self.*present)();
        }));
}

void MyQVSocialFlow::showFeedViewController() {
    afterLoginNotifying(&MyQVSocialFlow::presentFeedViewController);
}

void MyQVSocialFlow::showProfileViewController() {
    afterLoginNotifying(&MyQVSocialFlow::presentProfileViewController);
}

void MyQVSocialFlow::presentFeedViewController() {
    auto container = std::dynamic_pointer_cast<ui::SlideOutViewController>(rootController());
    if (!container) {
        LOG_WARNING("social: no slide-out container for the feed");
        return;
    }
    auto front = container->frontViewController();
    auto shown = front;
    if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(front))
        shown = nav->topViewController();
    if (auto feed = std::dynamic_pointer_cast<MyQVSFeedViewController>(shown)) {
        container->revealToggle(true);
        runFeedCompletion(feed);
        return;
    }
    auto feed = std::make_shared<MyQVSFeedViewController>();
    container->setFrontViewController(
        QVSContainerController::create(MyQVSNavigationController::create(feed)), true);
    runFeedCompletion(feed);
}

bool MyQVSocialFlow::hasProfileElseAlert() {
    if (QVSUser::currentUser()) return true;
    QVSAppManager::manager()->proccessNetworkError(
        base::Error(net::kURLErrorDomain, net::kURLErrorCannotConnectToHost), true);
    return false;
}

void MyQVSocialFlow::presentProfileViewController() {
    if (!hasProfileElseAlert()) return;
    auto profile = std::make_shared<QVSUserViewController>();
    profile->setUser(QVSUser::currentUser());
    if (ui::Device::current().isPad()) {
        setFeedCompletion([profile](const std::shared_ptr<QVSViewController>& feed) {
            feed->pushControllerModalOnPad(profile);
        });
        presentFeedViewController();
        return;
    }
    if (auto root = rootController())
        root->presentViewController(QVSNavigationController::create(profile), true);
}
