#include "platform/ui/Window.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window() : View(Device::current().screenBounds()) {}
Window::Window(gfx::Rect frame) : View(frame) {}

void Window::setRootViewController(std::shared_ptr<ViewController> vc) {
    if (vc == root_) return;
    auto old = root_;
    if (old) {
        if (isVisible()) old->beginAppearanceTransition(false, false);
        if (old->viewIfLoaded()) old->viewIfLoaded()->removeFromSuperview();
        if (isVisible()) old->endAppearanceTransition();
    }
    root_ = std::move(vc);
    if (!root_) return;
    auto v = root_->view();
    v->setFrame(bounds());
    insertSubview(v, 0);
    if (isVisible()) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    bool wasVisible = visible_;
    visible_ = true;
    makeKeyWindow();
    if (!wasVisible && root_) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

void Window::makeKeyWindow() {
    Application::shared().setKeyWindow(base::sharedFrom(this));
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow().get() == this;
}

void Window::layoutSubviews() {
    if (root_ && root_->viewIfLoaded() && root_->viewIfLoaded()->superview().get() == this) {
        root_->viewIfLoaded()->setFrame(bounds());
    }
}

}  // namespace ui
