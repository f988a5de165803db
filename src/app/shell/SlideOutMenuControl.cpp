/*
 * Connects a screen to the slide-out container above it, found by walking up its parents.
 * install() therefore has to run once the screen sits inside the container; otherwise only the
 * menu button is set, with no container to act on.
 */
#include "app/shell/SlideOutMenuControl.h"

#include "app/look/MenuBarButton.h"
#include "app/look/UIColorCustomColor.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"

std::shared_ptr<ui::SlideOutViewController> SlideOutMenuControl::containerOf(
    const ui::ViewController& vc) {
    // Starts at the parent, so a container passed in is not its own answer.
    for (auto p = vc.parentViewController(); p; p = p->parentViewController())
        if (auto reveal = std::dynamic_pointer_cast<ui::SlideOutViewController>(p)) return reveal;
    return nullptr;
}

void SlideOutMenuControl::install(
    ui::ViewController& screen,
    const std::shared_ptr<ui::SlideOutViewControllerDelegate>& delegate) {
    auto reveal = containerOf(screen);
    if (reveal) {
        if (auto nav = screen.navigationController())
            nav->navigationBar()->addGestureRecognizer(reveal->panGestureRecognizer());
        reveal->setDelegate(delegate);
    }
    // Weak, because the container holds the screen and the screen holds this button; a strong
    // pointer would close an ownership cycle.
    std::weak_ptr<ui::SlideOutViewController> weakReveal = reveal;
    screen.navigationItem()->setLeftBarButtonItem(MenuBarButton::make(
        screen.shared_from_this(), UIColorCustomColor::textRedColor(),
        base::bindWeak(weakReveal, [](ui::SlideOutViewController& r) { r.revealToggle(true); })));
}

void SlideOutMenuControl::closeMenuIfShown(ui::ViewController& screen, bool isLeftActive) {
    // revealToggle() flips the state, so without this check a hidden menu would open.
    if (!isLeftActive) return;
    if (auto reveal = containerOf(screen)) reveal->revealToggle(true);
}
