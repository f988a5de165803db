/*
 * Runs a modal panel over a root screen: loading the view puts the root in place and builds the
 * two buttons, presenting adds a shade and the panel to the host view, and dismissing takes them
 * down again. The close button and a touch on the shade both end in the same dismissal, while the
 * back button pops within a panel that is a navigation stack. Layout, rotation and keyboard
 * handling all move the same panel frame, and share portraitLift_ to know how far it stands from
 * its resting place. Since a new panel may arrive while the old one slides out, the cleanup steps
 * compare pointers before they clear shared fields.
 */
#include "social/frame/QVSContainerController.h"

#include <cmath>
#include <functional>

#include "platform/base/NotificationCenter.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "social/frame/QVSStyleRenderer.h"

namespace {

constexpr unsigned kPortraitOrientations =
    ui::InterfaceOrientation::Portrait | ui::InterfaceOrientation::PortraitUpsideDown;

// Room kept between the field being typed in and the keyboard.
constexpr double kKeyboardMargin = 8;

// Half of the whole part of a difference, truncated toward zero.
double centredOffset(double outer, double inner) {
    // A 1024-wide view and an 892-wide panel give 132 / 2 = 66; a difference of 133 also gives 66,
    // so the panel stays on whole points. A panel larger than its view gets a negative offset and
    // overhangs both sides equally.
    return std::trunc(std::trunc(outer - inner) / 2);
}

}  // namespace

QVSContainerController::QVSContainerController(std::shared_ptr<ui::ViewController> rootController)
    : root_(std::move(rootController)) {}

std::shared_ptr<QVSContainerController> QVSContainerController::create(
    std::shared_ptr<ui::ViewController> rootController) {
    return std::make_shared<QVSContainerController>(std::move(rootController));
}

QVSContainerController::~QVSContainerController() = default;

// A screen of 1024 by 768 gives LandscapeLeft and one of 768 by 1024 gives Portrait. A square
// screen counts as portrait, and landscape is reported as LandscapeLeft whichever way the device
// is turned.
unsigned QVSContainerController::currentOrientation() {
    auto size = ui::Device::current().screenSize();
    return size.width > size.height ? ui::InterfaceOrientation::LandscapeLeft
                                    : ui::InterfaceOrientation::Portrait;
}

// Tests a bit mask, so either upright orientation matches. A value with neither bit, zero
// included, is handled as landscape by the callers.
bool QVSContainerController::isPortrait(unsigned orientation) {
    return (orientation & kPortraitOrientations) != 0;
}

// The container must already be owned by a shared_ptr when its view loads, since the root's parent
// and the button targets come from shared_from_this().
void QVSContainerController::viewDidLoad() {
    BASE_DCHECK_MAIN_THREAD();
    ui::ViewController::viewDidLoad();
    auto root = view();
    if (root_) {
        addChildViewController(root_);  // tells it that it will move
        auto rootView = root_->view();
        rootView->setFrame(root->bounds());
        rootView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                      ui::Autoresizing::FlexibleHeight);
        root->addSubview(rootView);
        root_->didMoveToParentViewController(shared_from_this());
    }
    // Both buttons are built here once and moved onto the shade of each new panel. Presenting uses
    // them without a null check, so the view has to be loaded before the first panel is shown.
    backButton_ = QVSStyleRenderer::buildCustomButtonWithClass(kBackButtonStyle);
    backButton_->sizeToFit();
    backButton_->setAccessibilityLabel("Back");
    backButton_->addTarget(shared_from_this(),
                           base::bindWeak(this, &QVSContainerController::onModalBackButton),
                           ui::ControlEvent::TouchUpInside);
    closeButton_ = QVSStyleRenderer::buildCustomButtonWithClass(kCloseButtonStyle);
    closeButton_->sizeToFit();
    closeButton_->setAccessibilityLabel("Close");
    closeButton_->addTarget(shared_from_this(),
                            base::bindWeak(this, &QVSContainerController::onModalCloseButton),
                            ui::ControlEvent::TouchUpInside);
    auto& center = base::NotificationCenter::defaultCenter();
    keyboardShowObserver_ =
        center.addObserver(ui::Keyboard::kWillShowNotification,
                           base::bindWeak(this, &QVSContainerController::keyboardWillShow));
    keyboardHideObserver_ =
        center.addObserver(ui::Keyboard::kWillHideNotification,
                           base::bindWeak(this, &QVSContainerController::keyboardWillHide));
}

// A panel sliding out stays in this list until its cleanup resets child_, the last step of the
// dismissal.
std::vector<std::shared_ptr<ui::ViewController>> QVSContainerController::appearanceChildren()
    const {
    std::vector<std::shared_ptr<ui::ViewController>> children;
    if (root_) children.push_back(root_);
    if (child_) children.push_back(child_);
    return children;
}

// The screen may have turned while this view was away, so a panel still up is centred again;
// without a panel this does nothing.
void QVSContainerController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    layoutModalController(currentOrientation());
}

void QVSContainerController::showStatusBarFor(unsigned orientation,
                                              ui::StatusBarAnimation animation) {
    // Only the panel takes the status bar's place: the stack under the shade keeps its bar where
    // it was.
    keepRootStatusBand(true);
    // The bar is hidden only when upright. In landscape the same call shows it again, which is
    // what brings it back when a panel is turned from portrait.
    ui::Application::shared().setStatusBarHidden(isPortrait(orientation), animation);
}

// A root that is not a navigation controller has no band to keep, and the call does nothing.
void QVSContainerController::keepRootStatusBand(bool keep) {
    if (auto stack = std::dynamic_pointer_cast<ui::NavigationController>(root_))
        stack->setKeepsStatusBand(keep);
}

void QVSContainerController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    if (child_) showStatusBarFor(currentOrientation(), ui::StatusBarAnimation::Fade);
}

// The status bar belongs to the whole application, so it is given back before another screen takes
// over; viewDidAppear applies the panel's setting again if the panel is still up.
void QVSContainerController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    if (child_) ui::Application::shared().setStatusBarHidden(false, ui::StatusBarAnimation::Fade);
    keepRootStatusBand(false);
}

// Walks depth first, so a screen comes before the ones it shows. The lambda is held in a
// std::function because it has to call itself, and the returned pointers keep the screens alive
// while they are being told. Without a panel the list is empty.
std::vector<std::shared_ptr<ui::ViewController>> QVSContainerController::panelScreens() const {
    std::vector<std::shared_ptr<ui::ViewController>> screens;
    std::function<void(const std::shared_ptr<ui::ViewController>&)> add =
        [&](const std::shared_ptr<ui::ViewController>& screen) {
            if (!screen) return;
            screens.push_back(screen);
            for (const auto& inner : screen->rotationChildren()) add(inner);
        };
    add(child_);
    return screens;
}

void QVSContainerController::willRotateToInterfaceOrientation(unsigned orientation,
                                                              double duration) {
    for (const auto& screen : panelScreens())
        screen->willRotateToInterfaceOrientation(orientation, duration);
}

void QVSContainerController::willAnimateRotationToInterfaceOrientation(unsigned orientation,
                                                                       double duration) {
    // The panel gets its new frame before its screens are told, so they animate against the new
    // size. The orientation passed in is used rather than the one read from the screen.
    layoutModalController(orientation);
    for (const auto& screen : panelScreens())
        screen->willAnimateRotationToInterfaceOrientation(orientation, duration);
    if (child_) showStatusBarFor(orientation, ui::StatusBarAnimation::Slide);
}

void QVSContainerController::didRotateFromInterfaceOrientation(unsigned fromOrientation) {
    // Laid out for the new size now: a popover of the panel's screen goes back beside its anchor.
    for (const auto& screen : panelScreens())
        screen->didRotateFromInterfaceOrientation(fromOrientation);
    if (child_) showStatusBarFor(currentOrientation(), ui::StatusBarAnimation::None);
}

// The root alone decides about rotation, here and in the two methods below; a panel is not asked.
// The base class answers when there is no root.
bool QVSContainerController::shouldAutorotate() const {
    return root_ ? root_->shouldAutorotate() : ui::ViewController::shouldAutorotate();
}

unsigned QVSContainerController::supportedInterfaceOrientations() const {
    return root_ ? root_->supportedInterfaceOrientations()
                 : ui::ViewController::supportedInterfaceOrientations();
}

bool QVSContainerController::shouldAutorotateToInterfaceOrientation(unsigned orientation) const {
    return root_ ? root_->shouldAutorotateToInterfaceOrientation(orientation)
                 : ui::ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

// Inside a navigation controller the panel and shade go on that controller's view, so they cover
// the whole stack and not just this screen.
std::shared_ptr<ui::ViewController> QVSContainerController::hostController() {
    if (auto nav = navigationController()) return nav;
    return shared_from_this();
}

// The order matters: the panel needs a superview before it can be laid out, and its laid-out frame
// has to be known before it is lowered for the slide. Null is ignored.
void QVSContainerController::presentModalControllerAsChild(
    const std::shared_ptr<ui::ViewController>& controller, bool animated) {
    BASE_DCHECK_MAIN_THREAD();
    if (!controller) return;
    // A panel still up goes at once; one already sliding out finishes on its own.
    if (child_ && child_ != leaving_.lock()) dismissModalControllerAsChild(false);
    child_ = controller;
    if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(controller)) {
        // This pointer shares the container's ownership count but points at its delegate base, so
        // no separate delegate object is needed. The shade's delegate is made the same way.
        nav->setDelegate(
            std::shared_ptr<ui::NavigationControllerDelegate>(shared_from_this(), this));
        backButton_->setHidden(nav->viewControllers().size() <= 1);
    } else {
        backButton_->setHidden(true);
    }
    auto host = hostController();
    auto hostView = host->view();
    shadowView_ = std::make_shared<QVSShadowView>(hostView->bounds());
    shadowView_->setDelegate(std::shared_ptr<QVSShadowViewDelegate>(shared_from_this(), this));
    shadowView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                     ui::Autoresizing::FlexibleHeight);
    hostView->addSubview(shadowView_);

    auto shadeWidth = shadowView_->bounds().size.width;
    auto closeSize = closeButton_->frame().size;
    // With a shade 1024 wide and a button 40 wide, x is 1024 - 40 - 20 = 964. The flexible left
    // margin keeps it at the right edge when the shade changes width.
    closeButton_->setFrame({{shadeWidth - closeSize.width - kButtonMargin, kButtonTop}, closeSize});
    closeButton_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin);
    backButton_->setFrame({{kButtonMargin, kButtonTop}, backButton_->frame().size});
    shadowView_->addSubview(closeButton_);
    shadowView_->addSubview(backButton_);

    host->addChildViewController(controller);  // tells it that it will move
    auto panel = controller->view();
    panel->setClipsToBounds(true);
    controller->beginAppearanceTransition(true, animated);
    hostView->insertSubviewAbove(panel, shadowView_);
    layoutModalController(currentOrientation());

    // Lowering by the full height of the host puts the panel's top at or below the bottom edge
    // when its offset is not negative: on a 768-high host a panel laid out at 79 starts at 847.
    double drop = hostView->bounds().size.height;
    auto laidOut = panel->frame();
    auto lowered = laidOut;
    lowered.origin.y += drop;
    panel->setFrame(lowered);
    shadowView_->setAlpha(0);
    auto shade = shadowView_;
    ui::View::animate(
        animated ? kTransitionDuration : 0,
        [panel, laidOut, shade] {
            panel->setFrame(laidOut);
            shade->setAlpha(kShadowAlpha);
        },
        base::bindWeak(std::weak_ptr<ui::ViewController>(host),
                       [controller](ui::ViewController& h) {
                           // Replaced before it arrived: it has already been told it left.
                           if (controller->parentViewController().get() != &h) return;
                           controller->endAppearanceTransition();
                           controller->didMoveToParentViewController(h.shared_from_this());
                       }));
    showStatusBarFor(currentOrientation(),
                     animated ? ui::StatusBarAnimation::Slide : ui::StatusBarAnimation::None);
}

// Needs a panel whose view is loaded and in a superview, otherwise it returns without a change. On
// a 1024 by 768 host the landscape panel lands at (66, 79); on 768 by 1024 the portrait one lands
// at (84, 0).
void QVSContainerController::layoutModalController(unsigned orientation) {
    if (!child_) return;
    auto panel = child_->viewIfLoaded();
    auto superview = panel ? panel->superview() : nullptr;
    if (!superview) return;
    gfx::Size size = isPortrait(orientation) ? kPortraitPanelSize : kLandscapePanelSize;
    auto bounds = superview->bounds().size;
    // The frame set below is the resting place, so an old lift must not survive it; the next
    // keyboard hide would push the panel down by that amount.
    portraitLift_ = 0;
    panel->setFrame(
        {{centredOffset(bounds.width, size.width), centredOffset(bounds.height, size.height)},
         size});
    panel->setAutoresizingMask(
        ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin |
        ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
}

void QVSContainerController::dismissModalControllerAsChild(bool animated) {
    BASE_DCHECK_MAIN_THREAD();
    // A panel already sliding out goes once.
    if (!child_ || child_ == leaving_.lock()) return;
    // Back to the default for the next panel. Presenting over a shown panel passes through here
    // too, so a caller that wants the option off must set it after presenting.
    keyboardToBottom_ = true;
    portraitLift_ = 0;
    auto controller = child_;
    auto shade = shadowView_;
    leaving_ = controller;
    controller->willMoveToParentViewController(nullptr);
    controller->beginAppearanceTransition(false, animated);
    auto forget = base::bindWeak(this, [controller, shade](QVSContainerController& self) {
        // Only this panel's own shade: a new panel may have come up meanwhile.
        if (self.shadowView_ == shade) self.shadowView_.reset();
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(controller);
        // The delegate is cleared only if it is still this container, so one set by somebody else
        // meanwhile is left in place.
        if (nav && nav->delegate().get() == &self) nav->setDelegate(nullptr);
    });
    // Kept apart from the step above because it has to run last: child_ stays set until the panel
    // has left its parent. If a new panel has taken child_, the comparison leaves it alone.
    auto letGo = base::bindWeak(this, [controller](QVSContainerController& self) {
        if (self.child_ == controller) self.child_.reset();
    });
    // Holds the panel and shade itself, so both live until the slide ends. It uses viewIfLoaded so
    // that a panel whose view was never loaded does not build one just to be removed.
    auto finish = [forget, letGo, controller, shade](bool) {
        if (shade) shade->removeFromSuperview();
        forget();
        if (auto panel = controller->viewIfLoaded()) panel->removeFromSuperview();
        controller->endAppearanceTransition();
        controller->removeFromParentViewController();  // tells it that it moved
        letGo();
    };
    if (animated) {
        auto panel = controller->view();
        ui::View::animate(
            kTransitionDuration,
            [panel, shade] {
                auto frame = panel->frame();
                frame.origin.y += frame.size.height;
                panel->setFrame(frame);
                if (shade) shade->setAlpha(0);
            },
            finish);
    } else {
        finish(true);
    }
    // Runs as the slide starts, not when it ends. When a panel is being replaced, the presentation
    // sets the bar and the band again afterwards.
    ui::Application::shared().setStatusBarHidden(
        false, animated ? ui::StatusBarAnimation::Slide : ui::StatusBarAnimation::None);
    keepRootStatusBand(false);
}

// While the keyboard is up a touch only puts it away and the panel stays; the next touch, with the
// keyboard gone, closes the panel.
void QVSContainerController::didTouchShadowView() {
    if (keyboardActive_) {
        if (auto responder = ui::Keyboard::firstResponder()) ui::Keyboard::resign(responder.get());
        return;
    }
    dismissModalControllerAsChild(true);
}

void QVSContainerController::keyboardWillShow(const base::Notification& notification) {
    moveForKeyboard(notification, true);
}

void QVSContainerController::keyboardWillHide(const base::Notification& notification) {
    moveForKeyboard(notification, false);
}

void QVSContainerController::moveForKeyboard(const base::Notification& notification, bool show) {
    if (!child_) return;
    // Recorded before the view checks, so the shade's touch handling knows about the keyboard even
    // when there is no loaded panel to move.
    keyboardActive_ = show;
    auto panel = child_->viewIfLoaded();
    if (!panel || !isViewLoaded()) return;
    const auto& info = notification.userInfo;
    auto beginFrame = ui::Keyboard::rectFromUserInfo(info[ui::Keyboard::kFrameBeginUserInfoKey]);
    auto window = panel->window();
    // Only the height of this rectangle is used below, so its position does not matter. It is
    // converted from window coordinates when the panel is in a window.
    auto keyboard = window ? panel->convertRectFromView(beginFrame, window.get()) : beginFrame;
    double height = keyboard.size.height;
    double duration = info[ui::Keyboard::kAnimationDurationUserInfoKey].doubleValue();
    double containerHeight = view()->bounds().size.height;
    bool landscape = !isPortrait(currentOrientation());
    // The y at which the landscape panel would touch the container's bottom: 768 - 610 = 158.
    // Subtracting the keyboard height rests the panel on the keyboard instead.
    double landscapeTop = std::trunc(containerHeight - kLandscapePanelSize.height);
    auto frame = panel->frame();
    if (show) {
        if (landscape) {
            frame.origin.y = keyboardToBottom_ ? landscapeTop - height : 0;
            // Where the field being typed in is known, the panel moves only as far as it needs
            // to show that field above the keyboard, never further than to rest on it.
            auto responder = ui::Keyboard::firstResponder();
            if (keyboardToBottom_ && responder && responder->isDescendantOfView(panel.get())) {
                double fieldBottom =
                    responder->convertRectToView(responder->bounds(), panel.get()).maxY();
                double needed = containerHeight - height - kKeyboardMargin - fieldBottom;
                // With a 768-high container, a 352-high keyboard and a panel at 79, a field ending
                // at 400 needs 768 - 352 - 8 - 400 = 8, so the panel rises to 8. A field ending at
                // 100 needs 308 and the panel stays at 79. One ending at 610 needs -202, which is
                // held at 158 - 352 = -194.
                frame.origin.y =
                    std::max(landscapeTop - height, std::min(panel->frame().origin.y, needed));
            }
        } else if (keyboardToBottom_) {
            // Adding the current lift back gives the unraised position, so a second show without a
            // hide between them replaces the lift and does not add to it.
            const double resting = frame.origin.y + portraitLift_;
            double lift = height;
            // Upright as well, only as far as the field being typed in needs; a margin above the
            // keyboard only where the panel has room above it, so nothing of it is cut.
            auto responder = ui::Keyboard::firstResponder();
            if (responder && responder->isDescendantOfView(panel.get())) {
                double fieldBottom =
                    resting + responder->convertRectToView(responder->bounds(), panel.get()).maxY();
                double needed = std::max(0.0, fieldBottom - (containerHeight - height));
                // In a 1024-high container with a 264-high keyboard the visible part ends at 760.
                // A field ending at 900 needs 140; a panel resting at 0 has no room for the
                // margin, so the lift is 140. Resting at 100 with the same field bottom it would
                // be 148. The lift never exceeds the keyboard's height.
                lift =
                    std::min(height, std::max(needed, std::min(needed + kKeyboardMargin, resting)));
            }
            portraitLift_ = lift;
            frame.origin.y = resting - lift;
        }
    } else {
        if (landscape) {
            // The same place layoutModalController gives, 158 / 2 = 79, whatever the distance
            // moved on show.
            frame.origin.y = std::trunc(landscapeTop / 2);
        } else if (keyboardToBottom_) {
            // Undoes exactly what show took off: a panel raised by 140 from 0 stands at -140 and
            // returns to 0.
            frame.origin.y += portraitLift_;
        }
        portraitLift_ = 0;
    }
    // Uses the keyboard's own duration so the two move together. On hide the layout is done inside
    // the animation, so subviews move along with the frame.
    ui::View::animate(duration, [panel, frame, show] {
        panel->setFrame(frame);
        if (!show) panel->layoutIfNeeded();
    });
}

void QVSContainerController::onModalCloseButton() {
    dismissModalControllerAsChild(true);
}

// The first screen of a stack cannot be popped, so a stack of one does nothing, and neither does a
// panel that is not a navigation controller.
void QVSContainerController::onModalBackButton() {
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(child_);
    if (nav && nav->viewControllers().size() >= 2) nav->popViewControllerAnimated(true);
}

// The back button goes as soon as a move to the first screen begins, so it is not offered during
// that slide.
void QVSContainerController::willShowViewController(ui::NavigationController& nav,
                                                    const std::shared_ptr<ui::ViewController>&,
                                                    bool) {
    if (nav.viewControllers().size() <= 1) backButton_->setHidden(true);
}

// The button comes back only once the second or a deeper screen has arrived, the counterpart of
// the early hiding above.
void QVSContainerController::didShowViewController(ui::NavigationController& nav,
                                                   const std::shared_ptr<ui::ViewController>&,
                                                   bool) {
    if (nav.viewControllers().size() >= 2) backButton_->setHidden(false);
}
