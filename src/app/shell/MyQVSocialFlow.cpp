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
#include "platform/ui/TransitionQueue.h"
#include "platform/ui/ViewController.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSNavigationController.h"
#include "social/screens/QVSDefaultLoginViewController.h"
#include "social/screens/QVSUserViewController.h"

namespace {

// The presented stack that holds `screen`, if it is in one.
std::shared_ptr<ui::ViewController> presentedStackOf(std::shared_ptr<ui::ViewController> screen) {
    while (screen && screen->parentViewController()) screen = screen->parentViewController();
    return screen && screen->presentingViewController() ? screen : nullptr;
}

bool holdsSignInScreen(const ui::ViewController& screen) {
    if (dynamic_cast<const QVSLoginViewController*>(&screen)) return true;
    for (const auto& child : screen.childViewControllers())
        if (child && holdsSignInScreen(*child)) return true;
    return false;
}

// The sign-in stack to close after `finished` signed in: the presented stack holding it or, when
// it has left its stack (the Facebook account form pops itself first), the front-most
// presentation over `root` if that is a sign-in stack. Never a screen under them.
std::shared_ptr<ui::ViewController> signInStackOf(
    const std::shared_ptr<ui::ViewController>& finished,
    const std::shared_ptr<ui::ViewController>& root) {
    if (auto stack = presentedStackOf(finished)) return stack;
    auto top = root;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top && top != root && holdsSignInScreen(*top) ? top : nullptr;
}

// Closes the sign-in stack `screens` if it is still presented once the transitions under way have
// ended; `done` runs either way. Nothing else closes: a screen under the stack (the share result)
// stays even when the stack went first.
void closeSignInScreens(const std::weak_ptr<ui::ViewController>& screens,
                        std::function<void()> done) {
    if (ui::TransitionQueue::isBusy()) {
        ui::TransitionQueue::enqueue([screens, done = std::move(done)]() mutable {
            closeSignInScreens(screens, std::move(done));
        });
        return;
    }
    auto stack = screens.lock();
    auto presenter = stack ? stack->presentingViewController() : nullptr;
    if (presenter)
        presenter->dismissViewControllerAnimated(true, std::move(done));
    else
        done();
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
    // The close title is in the social library's strings; the application's own lookup finds no
    // such key and would show the key itself.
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
    std::weak_ptr<ui::ViewController> screens = signInStackOf(controller, rootController());
    // The sign-in holds whether or not the profile could be read: the completion runs either
    // way, and only a route that shows the profile needs it (`hasProfileElseAlert`).
    fetchCurrentUserThenShare(base::bindWeak(this, [screens](MyQVSocialFlow& self, bool ok) {
        if (!ok) LOG_WARNING("social: signed in, but the profile could not be read");
        closeSignInScreens(screens, base::bindWeak(&self, &QVSocialFlow::runLoginCompletion));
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
