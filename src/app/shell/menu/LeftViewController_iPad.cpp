/*
 * Supplies the tablet's screens for the routes the base menu leaves open. Home and options go
 * through the base's routeTo, while the feed and the profile share makeFeedFront, which wraps the
 * feed's navigation stack in a social container. The profile is never a front of its own: it is
 * pushed over a new feed after a short delay.
 */
#include "app/shell/menu/LeftViewController_iPad.h"

#include "app/look/MyNavigationController.h"
#include "app/shell/MyQVSFeedViewController.h"
#include "app/shell/MyQVSNavigationController.h"
#include "app/shell/options/OptionsViewController.h"
#include "app/workouts/DXMainViewController.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSContainerController.h"
#include "social/screens/QVSUserViewController.h"

LeftViewController_iPad::LeftViewController_iPad(const std::string& nibName)
    : LeftMenuViewController(nibName) {}

std::shared_ptr<LeftViewController_iPad> LeftViewController_iPad::create(
    const std::string& nibName) {
    return std::make_shared<LeftViewController_iPad>(nibName);
}

// A main screen already on top is kept as it is and the menu closes; otherwise a new one starts
// its own stack.
void LeftViewController_iPad::didHome() {
    routeTo(
        [](const auto& top) { return bool(std::dynamic_pointer_cast<DXMainViewController>(top)); },
        [] { return MyNavigationController::create(DXMainViewController::create()); });
}

void LeftViewController_iPad::didOptions() {
    routeTo(
        [](const auto& top) { return bool(std::dynamic_pointer_cast<OptionsViewController>(top)); },
        [] {
            return MyNavigationController::create(
                OptionsViewController_iPad::create(OptionsViewController_iPad::kLayoutName));
        });
}

// Returns the feed so that showUserProfile can push onto it. The container owns it from here on;
// with no slide-out container it lives only as long as the caller holds it.
std::shared_ptr<MyQVSFeedViewController> LeftViewController_iPad::makeFeedFront() {
    auto feed = std::make_shared<MyQVSFeedViewController>();
    makeFront(QVSContainerController::create(MyQVSNavigationController::create(feed)));
    return feed;
}

// The base call comes first, so the flag is stored even when the feed is already on top and the
// menu only closes.
void LeftViewController_iPad::share() {
    LeftMenuViewController::share();
    if (std::dynamic_pointer_cast<MyQVSFeedViewController>(getFrontViewController())) {
        closeMenu();
        return;
    }
    makeFeedFront();
}

void LeftViewController_iPad::showUserProfile() {
    if (std::dynamic_pointer_cast<QVSUserViewController>(getFrontViewController())) {
        closeMenu();
        return;
    }
    auto feed = makeFeedFront();
    auto profile = std::make_shared<QVSUserViewController>();
    profile->setUser(QVSUser::currentUser());
    // Waits 0.5, the value of kProfileDelay, so the feed is in front before the profile goes over
    // it. The feed is held weakly: if it is replaced and destroyed in the meantime, nothing is
    // pushed. The callback keeps the profile alive until then.
    base::RunLoop::main().postDelayed(kProfileDelay,
                                      base::bindWeak(feed, [profile](MyQVSFeedViewController& f) {
                                          f.pushControllerModalOnPad(profile);
                                      }));
}
