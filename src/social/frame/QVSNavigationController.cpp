/*
 * Gives navigation stacks their bar look and lets the top screen answer the rotation questions.
 * setup() fills the appearance for bars contained in this class, loadView() applies looks by name
 * for subclasses alone, and both rotation queries fall back to the base class while the stack is
 * empty.
 */
#include "social/frame/QVSNavigationController.h"

#include "platform/gfx/Image.h"
#include "platform/ui/NavigationBar.h"

QVSNavigationController::QVSNavigationController(std::shared_ptr<ui::ViewController> root)
    : ui::NavigationController(std::move(root)) {}

std::shared_ptr<QVSNavigationController> QVSNavigationController::create(
    std::shared_ptr<ui::ViewController> root) {
    return std::make_shared<QVSNavigationController>(std::move(root));
}

void QVSNavigationController::loadView() {
    ui::NavigationController::loadView();
    if (className() == kClassName) return;
    // The subclass's look is applied second, so what it sets wins over the library's.
    navigationBar()->applyAppearance(kClassName);
    navigationBar()->applyAppearance(className());
}

bool QVSNavigationController::shouldAutorotate() const {
    auto self = const_cast<QVSNavigationController*>(this);
    auto top = self->topViewController();
    return top ? top->shouldAutorotate() : ui::NavigationController::shouldAutorotate();
}

unsigned QVSNavigationController::supportedInterfaceOrientations() const {
    auto self = const_cast<QVSNavigationController*>(this);
    auto top = self->topViewController();
    return top ? top->supportedInterfaceOrientations()
               : ui::NavigationController::supportedInterfaceOrientations();
}

void QVSNavigationController::setup() {
    auto& look = ui::NavigationBar::appearanceWhenContainedIn(kClassName);
    // The outer 5 on each side keep their size and the middle stretches; if the image isn't found,
    // the background is left as it was.
    double inset = kBackgroundCapInset;
    if (auto image = gfx::Image::named(kBackgroundImageName)) {
        look.backgroundImage = image->resizableImage({inset, inset, inset, inset});
    }
    look.shadowImage = gfx::Image::filled(gfx::Color::clear(), {1, 1});
}
