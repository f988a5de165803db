/*
 * Runs the life cycle shared by the social screens. Loading builds the content view, the left
 * button, the loader and the gestures; the appearance and layout callbacks then call the portrait
 * or landscape hook and remember the content size it ran for, so that a later size change can be
 * noticed. On a tablet, presenting and dismissing page sheets is handed to an enclosing container
 * when there is one, and to the platform otherwise. The status-bar style found when a stack comes
 * up is saved and put back when that stack leaves.
 */
#include "social/frame/QVSViewController.h"

#include <cmath>

#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/base/WeakCallbackOr.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Stylesheet.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSTracker.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSLoaderView.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/frame/QVSocialCustomization.h"

namespace {

bool isPad() {
    return ui::Device::current().isPad();
}

// Half of the whole part of a difference, truncated toward zero.
double centredIn(double outer, double inner) {
    // For 375 and 60 the difference is 315, its half 157.5, the result 157. When the inner length
    // is the larger, the result is negative and still moves toward zero: 45 and 60 give -15, then
    // -7.
    return std::trunc(std::trunc(outer - inner) / 2);
}

}  // namespace

QVSViewController::QVSViewController(std::string nibName, std::shared_ptr<base::Bundle> bundle)
    : ui::ViewController(std::move(nibName), std::move(bundle)) {}

// defaultPopover() hands out shared ownership, so the popover can outlive the screen. Its
// callbacks are therefore cleared here; the popover itself is not dismissed.
QVSViewController::~QVSViewController() {
    if (!popover_) return;
    popover_->didDismiss = nullptr;
    popover_->shouldDismiss = nullptr;
}

void QVSViewController::viewDidLoad() {
    BASE_DCHECK_MAIN_THREAD();
    ui::ViewController::viewDidLoad();
    auto root = view();
    auto customization = QVSocialCustomization::customization();
    root->setBackgroundColor(customization->backgroundColor());
    needsReload_ = false;
    // Takes the root's bounds and stretches both ways with it, which is why contentSize() can
    // stand for the size the screen has to lay out.
    contentView_ = std::make_shared<ui::View>(root->bounds());
    contentView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                      ui::Autoresizing::FlexibleHeight);
    // Goes in ahead of the loader, which installLoader() adds later as a sibling and not as a
    // child of the content view.
    root->addSubview(contentView_);
    if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(false);
    installNavigationButton();
    installLoader();
    installGestures();
}

void QVSViewController::installNavigationButton() {
    auto nav = navigationController();
    bool pushed = nav && nav->viewControllers().size() >= 2;
    // A pushed screen gets the back button even over an existing left item. A stack's first
    // screen, or one without a stack, keeps the item it already has and gets the close button only
    // when there is none.
    if (!pushed && navigationItem()->leftBarButtonItem()) return;
    auto button = QVSStyleRenderer::buildCustomButtonWithClass(kBackButtonStyle);
    button->sizeToFit();
    if (pushed) {
        // shared_from_this() needs the screen to be owned by a shared_ptr already, so this cannot
        // be run from a constructor.
        button->setAccessibilityLabel("Back");
        button->addTarget(shared_from_this(),
                          base::bindWeak(this, &QVSViewController::backButtonTouched),
                          ui::ControlEvent::TouchUpInside);
    } else {
        button->setAccessibilityLabel("Close");
        button->addTarget(shared_from_this(),
                          base::bindWeak(this, &QVSViewController::closeButtonTouched),
                          ui::ControlEvent::TouchUpInside);
    }
    navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(button));
}

void QVSViewController::installLoader() {
    auto root = view();
    loader_ = QVSocialCustomization::customization()->loaderView();
    // A customization may return no loader; the screen then works without one and loader() gives
    // null.
    if (!loader_) return;
    auto size = root->bounds().size;
    // A root of 375 by 667 puts the loader at (157, 303): 315 / 2 and 607 / 2, with the halves cut
    // off.
    loader_->setFrame({{centredIn(size.width, kLoaderSide), centredIn(size.height, kLoaderSide)},
                       {kLoaderSide, kLoaderSide}});
    // With all four margins flexible, the loader keeps its side length and stays in the middle
    // when the root changes size.
    loader_->setAutoresizingMask(
        ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin |
        ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
    root->addSubview(loader_);
}

void QVSViewController::installGestures() {
    auto root = view();
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
    swipe->setDirection(ui::SwipeGestureRecognizer::Direction::Right);
    swipe->addTarget(weak_from_this(), base::bindWeak(this, &QVSViewController::onSwipe));
    root->addGestureRecognizer(swipe);

    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(weak_from_this(), [this](ui::GestureRecognizer&) { onTap(); });
    // The hook answers false in this class, so the tap does not begin, and onTap() is not reached,
    // until a subclass overrides it. False is also the answer once the screen is gone.
    tap->shouldBegin = base::bindWeakOr(
        this, false, [](QVSViewController& self, ui::GestureRecognizer& recognizer) {
            return self.gestureRecognizerShouldReceiveTouch(recognizer);
        });
    // Touches still reach the controls under the finger when a subclass lets the tap through.
    tap->setCancelsTouchesInView(false);
    root->addGestureRecognizer(tap);
}

// Compares identity with the top of the stack, and answers false for a screen outside a stack.
bool QVSViewController::isLastInNavigationStack() {
    auto nav = navigationController();
    if (!nav) return false;
    const auto& stack = nav->viewControllers();
    return !stack.empty() && stack.back().get() == this;
}

void QVSViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    auto& app = ui::Application::shared();
    // Only as the whole stack comes up: a screen uncovered by a pop would otherwise take the
    // stack's own style for the one to restore.
    auto nav = navigationController();
    // The first test is true only with a navigation controller, so nav is not null when its state
    // is read. Keep the two in this order.
    if (isLastInNavigationStack() && nav->appearanceState() != ui::AppearanceState::Appeared) {
        // Has to be read before the style is set below, or the screen would remember its own
        // Default as the style to restore.
        previosStatusBar_ = app.statusBarStyle();
    }
    app.setStatusBarStyle(ui::StatusBarStyle::Default, true);
    layoutForOrientation();
}

void QVSViewController::layoutForOrientation() {
    // Recorded before the hook runs: a layout pass started from inside the hook then finds equal
    // sizes and does not call it again, as long as the hook leaves the content size alone.
    laidOutSize_ = contentSize();
    if (QVSContainerController::isPortrait(QVSContainerController::currentOrientation())) {
        layoutPortrait();
    } else {
        layoutLandscape();
    }
}

void QVSViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // A tablet sheet takes its size after it began to appear: lay out again for that size.
    if (contentSize() != laidOutSize_) layoutForOrientation();
    // Asked on each appearance, so a screen uncovered by a pop is tracked again.
    auto title = trackPageTitle();
    if (title.empty()) return;
    if (auto tracker = QVSAppManager::manager()->tracker()) tracker->trackPageWithTitle(title);
}

void QVSViewController::viewWillLayoutSubviews() {
    ui::ViewController::viewWillLayoutSubviews();
    // A default size means that no layout has run yet; the first one is left to viewWillAppear().
    // After that, a content that goes from 768 by 1024 to 540 by 620, for example, is laid out
    // again.
    if (laidOutSize_ != gfx::Size{} && contentSize() != laidOutSize_) layoutForOrientation();
}

// Measures whatever setContentView() put in last. Without a content view, the screen's own view
// must already be loaded.
gfx::Size QVSViewController::contentSize() const {
    return contentView_ ? contentView_->bounds().size : viewIfLoaded()->bounds().size;
}

void QVSViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // Closed without animation and with its callbacks removed, so the screen gets no dismissal
    // call while it is leaving.
    hideDefaultPopoverAnimated(false);
    // Still the last screen: the whole stack goes, not a push or a pop.
    if (isLastInNavigationStack()) {
        ui::Application::shared().setStatusBarStyle(previosStatusBar_, true);
    }
}

// Goes by the orientation being turned to, not by the current one that layoutForOrientation() asks
// for. The remembered size is left as it was, so the layout pass requested below can run the hook
// a second time if the content size changed. Hooks must bear being repeated.
void QVSViewController::willAnimateRotationToInterfaceOrientation(unsigned orientation, double) {
    if (!isViewLoaded()) return;
    if (QVSContainerController::isPortrait(orientation)) {
        layoutPortrait();
    } else {
        layoutLandscape();
    }
    view()->setNeedsLayout();
}

bool QVSViewController::welcomeViewIsPresented() const {
    return base::UserDefaults::standard()->boolValue(kWelcomeViewPresentedKey);
}

void QVSViewController::showWelcomeControllerIfNeededAnimated(bool) {
    if (welcomeViewIsPresented()) return;
    auto defaults = base::UserDefaults::standard();
    // A failure in either step is only logged, and synchronize() still runs after a failed set.
    auto set = defaults->set(kWelcomeViewPresentedKey, base::Value(true));
    if (!set) LOG_ERROR("welcome flag not kept: {}", set.error().description());
    auto written = defaults->synchronize();
    if (!written) LOG_ERROR("welcome flag not written: {}", written.error().description());
}

bool QVSViewController::shouldAutorotate() const {
    return isPad();
}

// On a phone the value is compared whole, so a mask of Portrait plus another bit is refused.
bool QVSViewController::shouldAutorotateToInterfaceOrientation(unsigned orientation) const {
    return isPad() || orientation == ui::InterfaceOrientation::Portrait;
}

unsigned QVSViewController::supportedInterfaceOrientations() const {
    return isPad() ? ui::InterfaceOrientation::All : ui::InterfaceOrientation::Portrait;
}

// Inside a stack it is the navigation controller, not the screen, that can be a container's child,
// so the parent and the modal style have to be read from the host.
std::shared_ptr<ui::ViewController> QVSViewController::presentationHostController() {
    if (auto nav = navigationController()) return nav;
    return shared_from_this();
}

void QVSViewController::presentViewController(const std::shared_ptr<ui::ViewController>& vc,
                                              bool animated, std::function<void()> completion) {
    BASE_DCHECK_MAIN_THREAD();
    auto host = presentationHostController();
    // A host without a parent, or with a parent of another kind, leaves this null and the call
    // goes to the platform.
    auto container =
        std::dynamic_pointer_cast<QVSContainerController>(host->parentViewController());
    if (isPad() && vc && vc->modalPresentationStyle() == ui::ModalPresentationStyle::PageSheet &&
        container) {
        container->presentModalControllerAsChild(vc, animated);
        // Called before returning, whether or not the panel's animation has ended; a completion
        // must not count on the panel being in place.
        if (completion) completion();
        return;
    }
    ui::ViewController::presentViewController(vc, animated, std::move(completion));
}

void QVSViewController::dismissViewControllerAnimated(bool animated,
                                                      std::function<void()> completion) {
    BASE_DCHECK_MAIN_THREAD();
    auto host = presentationHostController();
    auto container =
        std::dynamic_pointer_cast<QVSContainerController>(host->parentViewController());
    // A controller presented by this screen is left to the platform's dismissal. The panel around
    // the screen is closed only when there is none.
    if (isPad() && !presentedViewController() &&
        host->modalPresentationStyle() == ui::ModalPresentationStyle::PageSheet && container) {
        container->dismissModalControllerAsChild(animated);
        if (completion) completion();
        return;
    }
    ui::ViewController::dismissViewControllerAnimated(animated, std::move(completion));
}

// Inside a page sheet the push lands in the sheet's own stack. Without a navigation controller,
// the push case does nothing.
void QVSViewController::pushControllerModalOnPad(
    const std::shared_ptr<ui::ViewController>& controller) {
    BASE_DCHECK_MAIN_THREAD();
    auto nav = navigationController();
    auto host = presentationHostController();
    bool inPageSheet = host->modalPresentationStyle() == ui::ModalPresentationStyle::PageSheet;
    if (!isPad() || inPageSheet) {
        if (nav) nav->pushViewController(controller, true);
        return;
    }
    auto stack = QVSNavigationController::create(controller);
    // Set before presenting, because presentViewController() reads this style to choose between
    // the container's panel and the platform's presentation.
    stack->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    stack->setNavigationBarHidden(true);
    presentViewController(stack, true);
}

std::shared_ptr<ui::Button> QVSViewController::barButtonWithImage(
    const std::shared_ptr<gfx::Image>& image) {
    // A null image gives a button of default size, which callers have to size themselves.
    gfx::Size size = image ? image->size() : gfx::Size{};
    auto button = ui::Button::create(ui::Button::Type::Custom, {{0, 0}, size});
    button->setBackgroundImage(image);
    button->setTitleColor(gfx::Color::black());
    button->setFont(gfx::Font::systemFont(12));
    return button;
}

std::shared_ptr<ui::Button> QVSViewController::barButtonWithTitle(const std::string& title) {
    auto button = barButtonWithImage(gfx::Image::named(kBarButtonImageName));
    button->setTitleColor(gfx::Color::black());
    auto font = gfx::Font::boldSystemFont(12);
    button->setFont(font);
    button->setTitle(title);
    // Only the width is fitted to the title; the height stays that of the bar-button picture.
    auto frame = button->frame();
    frame.size.width = button->widthFittingTitle(frame.width());
    button->setFrame(frame);
    return button;
}

std::shared_ptr<ui::Button> QVSViewController::addBarButton(
    const std::shared_ptr<ui::Button>& button, bool left, const std::string& style) {
    if (!style.empty()) {
        // A styled button draws what its style gives (a frame, a picture), not the bevel of a
        // plain bar button under it.
        button->setBackgroundImage(nullptr);
        // Follows the clearing of the old picture: the other way round, the picture brought by the
        // style would be wiped.
        button->setStyleClass(style);
        ui::Stylesheet::shared().apply(*button, style);
        // The style's font may be larger: the button grows to its title in that font.
        if (!button->currentTitle().empty()) {
            // Measured after the style is applied, since the title's width depends on the font it
            // sets. A button without a title keeps its frame.
            auto frame = button->frame();
            frame.size.width = button->widthFittingTitle(frame.width());
            button->setFrame(frame);
        }
    }
    // Both hooks are virtual, so a subclass's override is the one called.
    auto touched = left ? base::bindWeak(this, &QVSViewController::leftBarButtonTouched)
                        : base::bindWeak(this, &QVSViewController::rightBarButtonTouched);
    button->addTarget(shared_from_this(), std::move(touched), ui::ControlEvent::TouchUpInside);
    auto item = std::make_shared<ui::BarButtonItem>(button);
    if (left) {
        navigationItem()->setLeftBarButtonItem(item);
    } else {
        navigationItem()->setRightBarButtonItem(item);
    }
    return button;
}

void QVSViewController::addLeftBarButtonWithTitle(const std::string& title) {
    addBarButton(barButtonWithTitle(title), true, {});
}

void QVSViewController::addLeftBarButtonWithTitle(const std::string& title,
                                                  const std::string& andStyle) {
    addBarButton(barButtonWithTitle(title), true, andStyle);
}

void QVSViewController::addRightBarButtonWithTitle(const std::string& title) {
    addBarButton(barButtonWithTitle(title), false, {});
}

void QVSViewController::addRightBarButtonWithTitle(const std::string& title,
                                                   const std::string& andStyle) {
    addBarButton(barButtonWithTitle(title), false, andStyle);
}

void QVSViewController::addRightBarButtonWithImage(const std::shared_ptr<gfx::Image>& image) {
    addBarButton(barButtonWithImage(image), false, {});
}

std::string QVSViewController::localizedStringWithKey(const std::string& key) const {
    return QVSLocalizer::localizer()->localizedStringWithKey(key);
}

// Makes and registers the popover but does not show it; that is left to the caller.
std::shared_ptr<ui::PopoverController> QVSViewController::defaultPopoverWithContentController(
    const std::shared_ptr<ui::ViewController>& content) {
    if (popover_) hideDefaultPopoverAnimated(false);
    auto popover = std::make_shared<ui::PopoverController>(content);
    setDefaultPopover(popover);
    return popover;
}

// Swaps ownership and callbacks only. The previous popover is unhooked but not dismissed, so use
// hideDefaultPopoverAnimated() first if it may be on screen.
void QVSViewController::setDefaultPopover(std::shared_ptr<ui::PopoverController> popover) {
    if (popover_) {
        popover_->didDismiss = nullptr;
        popover_->shouldDismiss = nullptr;
    }
    popover_ = std::move(popover);
    if (!popover_) return;
    popover_->didDismiss =
        base::bindWeak(this, &QVSViewController::popoverControllerDidDismissPopover);
    // True is the answer once the screen is gone, so a popover left behind can still be closed.
    popover_->shouldDismiss = base::bindWeakOr(
        this, true,
        [](QVSViewController& self, const std::shared_ptr<ui::PopoverController>& shown) {
            return self.popoverControllerShouldDismissPopover(shown);
        });
}

void QVSViewController::hideDefaultPopoverAnimated(bool animated) {
    if (!popover_) return;
    // The member is emptied before the dismissal, so code run by it already sees no default
    // popover. With the callbacks cleared, the subclass's shouldDismiss hook is not asked either.
    auto popover = std::move(popover_);
    popover->didDismiss = nullptr;
    popover->shouldDismiss = nullptr;
    popover->dismissPopoverAnimated(animated);
}

void QVSViewController::popoverControllerDidDismissPopover(
    const std::shared_ptr<ui::PopoverController>& popover) {
    // A report from a popover that has since been replaced must not drop the current one.
    if (popover == popover_) setDefaultPopover(nullptr);
}

// Only a responder inside this screen's view is resigned; typing elsewhere goes on.
void QVSViewController::endEditing() {
    auto responder = ui::Keyboard::firstResponder();
    if (responder && isViewLoaded() && responder->isDescendantOfView(viewIfLoaded().get())) {
        ui::Keyboard::resign(responder.get());
    }
}

void QVSViewController::backButtonTouched(const std::shared_ptr<ui::Control>&) {
    endEditing();
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void QVSViewController::closeButtonTouched(const std::shared_ptr<ui::Control>&) {
    // Goes through the override above, so a screen in a container's panel closes that panel.
    dismissViewControllerAnimated(true);
}

// Pops directly, without backButtonTouched(), so an override of that action does not see swipes.
// On a stack's first screen a swipe does nothing; it does not close a sheet.
void QVSViewController::onSwipe(ui::GestureRecognizer&) {
    auto nav = navigationController();
    if (nav && nav->viewControllers().size() >= 2) nav->popViewControllerAnimated(true);
}

void QVSViewController::onTap() {
    endEditing();
}
