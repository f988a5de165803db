/*
 * Keeps a root controller's view filling the window and tells controllers when they appear or
 * turn. Appearance calls go out only while the window is visible: a root set earlier gets them
 * from makeKeyAndVisible. rotate and frontScreenTurns walk the same tree of presented and child
 * controllers; rotate does not consult frontScreenTurns, so a caller that cares asks it first.
 */
#include "platform/ui/Window.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window() : View(Device::current().screenBounds()) {}
Window::Window(gfx::Rect frame) : View(frame) {}

// The old view leaves the window between the two halves of its disappearance, and the new one is
// inserted before its appearance begins. Null just removes the old root. Index 0 puts the new view
// beneath subviews already in the window, such as presented screens.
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
    // Remembered before the flag changes, so that a repeated call does not announce the root's
    // appearance twice.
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

namespace {

// Parents come before their children, and children before what the parent presents. A presented
// screen is followed only from the controller it names as its presenter, so it is not collected
// again through another that also reports it.
void collectScreens(const std::shared_ptr<ViewController>& vc,
                    std::vector<std::shared_ptr<ViewController>>& out) {
    if (!vc) return;
    out.push_back(vc);
    for (const auto& child : vc->rotationChildren()) collectScreens(child, out);
    if (auto presented = vc->presentedViewController();
        presented && presented->presentingViewController() == vc)
        collectScreens(presented, out);
}

}  // namespace

bool Window::frontScreenTurns() const {
    auto front = root_;
    while (front) {
        if (auto presented = front->presentedViewController();
            presented && presented->presentingViewController() == front) {
            front = presented;
            continue;
        }
        const auto children = front->rotationChildren();
        if (children.empty()) break;
        front = children.back();
    }
    if (!front) return true;
    const gfx::Size size = Device::current().screenSize();
    // The orientation after the turn: 480x320 is wide now, so it would become Portrait; 320x480
    // would become LandscapeLeft.
    const unsigned to = size.width > size.height ? InterfaceOrientation::Portrait
                                                 : InterfaceOrientation::LandscapeLeft;
    return front->shouldAutorotate() && front->shouldAutorotateToInterfaceOrientation(to);
}

void Window::rotate() {
    // Holds the window for the whole turn, as controller callbacks could drop the last other
    // reference; the list of screens holds the controllers likewise.
    auto keep = shared_from_this();
    std::vector<std::shared_ptr<ViewController>> screens;
    collectScreens(root_, screens);
    const unsigned from = ViewController::currentInterfaceOrientation();
    auto& device = Device::current();
    // The size before the turn, kept to recognise full-screen views below: with 320x480, a view
    // still at 320x480 filled the screen, while a 300x200 sheet does not match and is left alone.
    gfx::Size size = device.screenSize();
    device.setScreenSize({size.height, size.width});
    const unsigned to = ViewController::currentInterfaceOrientation();
    for (const auto& vc : screens) vc->willRotateToInterfaceOrientation(to, kRotationDuration);
    setFrame(device.screenBounds());
    // Full-screen presentations follow the window, and so do the full-screen views they cover
    // (out of the window until the presentation ends).
    for (const auto& vc : screens) {
        auto view = vc->viewIfLoaded();
        if (!view || view->frame().size != size) continue;
        if (vc != root_ && view->superview().get() == this) view->setFrame(bounds());
        // A view outside the window is not reached by the window's own layout pass, so it is sized
        // and laid out here.
        if (!view->superview()) {
            view->setFrame(bounds());
            view->layoutIfNeeded();
        }
    }
    // Sheets keep their size in the middle of the window, over a dimming that covers it.
    for (const auto& vc : screens) {
        auto view = vc->viewIfLoaded();
        const auto& dimming = vc->dimmingView();
        if (!view || !dimming || view->superview().get() != this) continue;
        dimming->setFrame(bounds());
        view->setCenter(bounds().center());
    }
    layoutIfNeeded();
    // Screens lay out for the new size now that their views have it.
    for (const auto& vc : screens)
        vc->willAnimateRotationToInterfaceOrientation(to, kRotationDuration);
    // The callbacks above may have changed the layout again; this settles it before the screens
    // hear that the turn is over.
    layoutIfNeeded();
    for (const auto& vc : screens) vc->didRotateFromInterfaceOrientation(from);
    base::NotificationCenter::defaultCenter().post(Device::kOrientationDidChangeNotification);
}

void Window::layoutSubviews() {
    // The root's view may be out of the window, covered by a full-screen presentation; then rotate
    // sizes it instead.
    if (root_ && root_->viewIfLoaded() && root_->viewIfLoaded()->superview().get() == this) {
        root_->viewIfLoaded()->setFrame(bounds());
    }
}

}  // namespace ui
