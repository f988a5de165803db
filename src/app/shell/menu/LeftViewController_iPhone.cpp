/*
 * Supplies the phone's screens for the routes the base menu leaves open. Each goes through
 * routeTo: a cast on the top screen decides between closing the menu and making a new front. Home
 * and options get the ordinary navigation stack, the feed and the profile the social one, which is
 * the type checkIfSocialOn looks for when it highlights row 1.
 */
#include "app/shell/menu/LeftViewController_iPhone.h"

#include "app/look/MyNavigationController.h"
#include "app/shell/MyQVSFeedViewController.h"
#include "app/shell/MyQVSNavigationController.h"
#include "app/shell/MyQVSUserViewController.h"
#include "app/shell/options/OptionsViewController.h"
#include "app/workouts/DXMainViewController.h"
#include "platform/ui/Device.h"
#include "social/core/QVSUser.h"

// The layout name depends on the device, so it is worked out before the base constructor receives
// it.
LeftViewController_iPhone::LeftViewController_iPhone(const std::string& nibName)
    : LeftMenuViewController(
          ui::Device::current().layoutName(nibName, ui::Device::TabletLayout::Tall)) {}

std::shared_ptr<LeftViewController_iPhone> LeftViewController_iPhone::create(
    const std::string& nibName) {
    return std::make_shared<LeftViewController_iPhone>(nibName);
}

void LeftViewController_iPhone::didHome() {
    routeTo(
        [](const auto& top) { return bool(std::dynamic_pointer_cast<DXMainViewController>(top)); },
        [] { return MyNavigationController::create(DXMainViewController::create()); });
}

void LeftViewController_iPhone::didOptions() {
    routeTo(
        [](const auto& top) { return bool(std::dynamic_pointer_cast<OptionsViewController>(top)); },
        [] {
            return MyNavigationController::create(
                OptionsViewController_iPhone::create(OptionsViewController_iPhone::kLayoutName));
        });
}

// The base call stores its flag before the route, whether or not a new feed is made.
void LeftViewController_iPhone::share() {
    LeftMenuViewController::share();
    routeTo(
        [](const auto& top) {
            return bool(std::dynamic_pointer_cast<MyQVSFeedViewController>(top));
        },
        [] {
            return MyQVSNavigationController::create(std::make_shared<MyQVSFeedViewController>());
        });
}

// Unlike on the tablet, the profile becomes the front directly, with no feed beneath it. The test
// names QVSUserViewController while the screen made is a MyQVSUserViewController, so it relies on
// the second deriving from the first. The current user is read only when a new screen is made; a
// profile already on top keeps the user it has.
void LeftViewController_iPhone::showUserProfile() {
    routeTo(
        [](const auto& top) { return bool(std::dynamic_pointer_cast<QVSUserViewController>(top)); },
        [] {
            auto profile = std::make_shared<MyQVSUserViewController>();
            profile->setUser(QVSUser::currentUser());
            return MyQVSNavigationController::create(profile);
        });
}
