/*
 * Lets the screen on top of the navigation stack decide about rotation, and ties a root screen to
 * its navigation controller.
 */
#include "qv/QVNavigationController.h"

#include "qv/QVTabBarController.h"
#include "qv/QVViewController.h"

std::shared_ptr<QVNavigationController> QVNavigationController::create(
    std::shared_ptr<ui::ViewController> root) {
    auto nav = std::make_shared<QVNavigationController>(root);
    // The link is made here because no shared_ptr owns the object yet inside the constructor.
    // Roots of other classes are left unlinked.
    if (auto screen = std::dynamic_pointer_cast<QVViewController>(root))
        screen->setQvParentViewController(nav);
    return nav;
}

QVNavigationController::QVNavigationController(std::shared_ptr<ui::ViewController> root)
    : ui::NavigationController(std::move(root)) {}

std::shared_ptr<QVTabBarController> QVNavigationController::qvTabBarController() const {
    // Null when the parent is gone or is not a QVTabBarController.
    return std::dynamic_pointer_cast<QVTabBarController>(parent_.lock());
}

unsigned QVNavigationController::supportedInterfaceOrientations() const {
    // The cast is only for the lookup; with no top screen the base class answers.
    auto top = const_cast<QVNavigationController*>(this)->topViewController();
    return top ? top->supportedInterfaceOrientations()
               : ui::NavigationController::supportedInterfaceOrientations();
}

bool QVNavigationController::shouldAutorotate() const {
    auto top = const_cast<QVNavigationController*>(this)->topViewController();
    return top ? top->shouldAutorotate() : ui::NavigationController::shouldAutorotate();
}
