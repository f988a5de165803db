/*
 * Sets the feed screen's title and puts other screens over it, pushed or as a page sheet.
 */
#include "social/core/QVSFeedViewController.h"

#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"

QVSFeedViewController::QVSFeedViewController() {
    setTitle(kTitle);
}

void QVSFeedViewController::pushControllerModalOnPad(
    const std::shared_ptr<ui::ViewController>& controller) {
    if (!controller) return;
    auto nav = navigationController();
    // A phone without a navigation stack also gets the page sheet, since there is nothing to push
    // on.
    if (nav && !ui::Device::current().isPad()) {
        nav->pushViewController(controller, true);
        return;
    }
    auto stack = ui::NavigationController::create(controller);
    stack->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    presentViewController(stack, true);
}
