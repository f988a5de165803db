/*
 * Keeps a stack of screens and shows the top one below a navigation bar. Pushes, pops and
 * replacements first change the stack, then hand the old and new top screens to one shared
 * transition step, which swaps the views, reports to the delegate and deals with the completion.
 * That step has three paths: view not loaded, loaded but not on screen, and on screen, where
 * appearance calls are made and the end may be delayed. Screens are adopted as children lazily, so
 * a controller must be owned by a shared_ptr before its stack is used. Layout runs from the root
 * view's layout pass, which status bar changes also request.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TransitionQueue.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// The root view keeps the bar and the content laid out on resizes.
class NavigationRootView : public View {
  public:
    explicit NavigationRootView(gfx::Rect frame, std::function<void()> layout)
        : View(frame), layout_(std::move(layout)) {}
    std::string className() const override { return "NavigationView"; }
    void layoutSubviews() override {
        if (layout_) layout_();
    }
    // Put in a new place (a popover, a sheet, back after a cover), it lays out there: the band
    // above its bar depends on where it lies.
    void didMoveToSuperview() override { setNeedsLayout(); }

  private:
    // Bound weakly by the controller: the controller owns this view, so a strong reference back
    // would keep both alive.
    std::function<void()> layout_;
};
}  // namespace

// Only stores the root. shared_from_this() doesn't work inside a constructor, so parenting waits
// for adoptRoot().
NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    if (root) stack_.push_back(std::move(root));
}

std::shared_ptr<NavigationController> NavigationController::create(
    std::shared_ptr<ViewController> root) {
    auto nav = std::make_shared<NavigationController>(std::move(root));
    nav->adoptRoot();
    return nav;
}

// The flag is set before the loop, so a callback that comes back into the stack's methods doesn't
// adopt the screens twice. It covers the screens present at the first call; later ones are
// parented as they are pushed or set.
void NavigationController::adoptRoot() {
    if (adopted_) return;
    adopted_ = true;
    for (auto& vc : stack_) {
        addChildViewController(vc);
        vc->didMoveToParentViewController(shared_from_this());
    }
}

const std::vector<std::shared_ptr<ViewController>>& NavigationController::viewControllers() {
    adoptRoot();
    return stack_;
}

std::shared_ptr<ViewController> NavigationController::topViewController() {
    adoptRoot();
    return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() {
    if (auto p = presentedViewController()) return p;
    return topViewController();
}

// Calling view() first makes loadView() run if needed, since that is where the bar is created.
const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
    view();
    return bar_;
}

// setView() has to come before contentFrame() and layoutContent(), because both ask for view().
// The bar is added after the container and so lies above the screens.
void NavigationController::loadView() {
    adoptRoot();
    auto root = std::make_shared<NavigationRootView>(
        Device::current().screenBounds(),
        base::bindWeak(this, &NavigationController::layoutContent));
    root->setBackgroundColor(gfx::Color::white());
    container_ = std::make_shared<View>(root->bounds());
    container_->setOutletName("navigationContent");
    bar_ = std::make_shared<NavigationBar>();
    bar_->applyAppearance(className());
    bar_->setNavigationController(base::weakFrom(this));
    root->addSubview(container_);
    root->addSubview(bar_);
    setView(root);
    // The band comes and goes with the status bar, also while the stack is covered or turned.
    statusBarObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        Application::kDidChangeStatusBarFrameNotification,
        base::bindWeak(this, [](NavigationController& self) {
            if (const auto& shown = self.viewIfLoaded()) shown->setNeedsLayout();
        }));
    if (auto top = topViewController()) {
        top->view()->setFrame(contentFrame());
        container_->addSubview(top->view());
    }
    layoutContent();
}

// With the bar shown, a band of 20 and a view 480 high, the content starts at 20 + 44 = 64 and is
// 416 high. A view shorter than the bar area gets height 0, not a negative one. A hidden bar gives
// up the status band too, so the screen fills the whole view.
gfx::Rect NavigationController::contentFrame() {
    auto v = view();
    gfx::Rect b = v->bounds();
    if (barHidden_) return {0, 0, b.width(), b.height()};
    double top = statusBand() + NavigationBar::kHeight;
    return {0, top, b.width(), std::max(0.0, b.height() - top)};
}

void NavigationController::setKeepsStatusBand(bool keep) {
    if (keep == keepsStatusBand_) return;
    keepsStatusBand_ = keep;
    if (const auto& shown = viewIfLoaded()) shown->setNeedsLayout();
}

double NavigationController::statusBand() {
    const double height =
        keepsStatusBand_ ? Application::kStatusBarHeight : Application::shared().statusBarHeight();
    auto v = view();
    auto window = v->window();
    if (!window) return height;
    const double top = v->convertRectToView(v->bounds(), window.get()).y();
    // With a status bar of 20, a view at the window's top gets 20, one starting at 5 gets 15, and
    // one starting at 100 gets 0. The upper limit keeps a view that starts above the window from
    // getting more than 20.
    return std::clamp(height - top, 0.0, height);
}

// The container fills the root view, so contentFrame() holds in its coordinates as well. Each
// screen's view in it gets the same frame, including the outgoing one while a transition runs.
void NavigationController::layoutContent() {
    if (!container_ || !bar_) return;
    gfx::Rect b = view()->bounds();
    container_->setFrame(b);
    bar_->setFrame({0, statusBand(), b.width(), NavigationBar::kHeight});
    bar_->setHidden(barHidden_);
    bar_->setNeedsLayout();
    gfx::Rect content = contentFrame();
    for (auto& sub : container_->subviews()) sub->setFrame(content);
}

// Before the view is loaded only the flag is kept; loadView() ends with a layout that applies it.
void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    if (isViewLoaded()) layoutContent();
}

// Only the top screen takes part in the stack's own appearing and disappearing; covered screens
// stay out of it.
std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const {
    if (stack_.empty()) return {};
    return {stack_.back()};
}

// A stack still coming up counts: a screen pushed while it is presented appears with it, as the
// screen it covers leaves.
bool NavigationController::isOnScreen() const {
    const auto state = appearanceState();
    return isViewLoaded() &&
           (state == AppearanceState::Appeared || state == AppearanceState::Appearing);
}

// The caller must have changed stack_ already, as the steps here look up the new top. from may be
// null (first push) or equal to to (a replacement that keeps its top); in both cases the from
// steps are skipped.
void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to,
                                      std::vector<std::shared_ptr<ViewController>> removed,
                                      bool animated, Completion completion) {
    // Captured by finish, so the controller outlives a delayed end even if its owner lets go
    // meanwhile.
    auto self = base::sharedFrom(this);
    if (auto d = delegate()) d->willShowViewController(*this, to, animated);
    if (!isViewLoaded()) {
        for (auto& r : removed) r->removeFromParentViewController();
        if (auto d = delegate()) d->didShowViewController(*this, to, animated);
        if (completion) completion();
        return;
    }
    bool onScreen = isOnScreen();
    if (to) {
        to->view()->setFrame(contentFrame());
        container_->addSubview(to->view());
    }
    bar_->setNeedsLayout();
    if (!onScreen) {
        if (from && from != to && from->viewIfLoaded()) from->viewIfLoaded()->removeFromSuperview();
        for (auto& r : removed) r->removeFromParentViewController();
        if (auto d = delegate()) d->didShowViewController(*this, to, animated);
        if (completion) completion();
        return;
    }
    // A count, not a flag, because a second transition can start before the first one's delayed
    // end.
    ++transitioning_;
    // Paired with the end() in finish, which also takes the completion; each begin needs that one
    // end.
    TransitionQueue::begin();
    if (from && from != to) from->beginAppearanceTransition(false, animated);
    if (to && from != to) to->beginAppearanceTransition(true, animated);
    auto finish = [self, from, to, removed, animated, completion] {
        // A screen left by this transition may be on top again by now (a pop asked for while
        // the push that covered it still ran): its view stays.
        if (from && from != to && from->viewIfLoaded() && from != self->topViewController())
            from->viewIfLoaded()->removeFromSuperview();
        if (from && from != to) from->endAppearanceTransition();
        if (to && from != to) to->endAppearanceTransition();
        // Removed screens stay children until here, so they get their end of disappearance while
        // still parented.
        for (auto& r : removed) r->removeFromParentViewController();
        // Lowered before the delegate is told, so isTransitioning() is already false there unless
        // another transition is running.
        --self->transitioning_;
        if (auto d = self->delegate()) d->didShowViewController(*self, to, animated);
        TransitionQueue::end(completion);
    };
    if (animated) {
        base::RunLoop::main().postDelayed(kTransitionDuration, finish);
    } else {
        finish();
    }
}

// A rejected screen leaves the stack untouched and its completion isn't run. The old top is read
// before the new screen goes on, and is null for an empty stack.
void NavigationController::pushViewController(const std::shared_ptr<ViewController>& vc,
                                              bool animated, Completion completion) {
    adoptRoot();
    if (!vc || std::find(stack_.begin(), stack_.end(), vc) != stack_.end()) {
        LOG_ERROR("ui: pushing a screen that is missing or already on the stack");
        return;
    }
    auto from = topViewController();
    addChildViewController(vc);
    stack_.push_back(vc);
    vc->didMoveToParentViewController(shared_from_this());
    transition(from, vc, {}, animated, std::move(completion));
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(
    bool animated, Completion completion) {
    adoptRoot();
    if (stack_.size() <= 1) {
        if (completion) completion();
        return nullptr;
    }
    // This copy keeps the screen alive once the stack drops it, for the transition and the caller.
    auto popped = stack_.back();
    stack_.pop_back();
    transition(popped, stack_.back(), {popped}, animated, std::move(completion));
    return popped;
}

// With A, B, C, D and a pop to B, C and D are returned and the transition runs from D to B; C
// never appears in between. If the screen is already on top or not found, nothing moves and the
// completion runs at once.
std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& vc, bool animated, Completion completion) {
    adoptRoot();
    auto it = std::find(stack_.begin(), stack_.end(), vc);
    if (it == stack_.end() || it + 1 == stack_.end()) {
        if (it == stack_.end()) LOG_ERROR("ui: popping to a screen that is not on the stack");
        if (completion) completion();
        return {};
    }
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    auto from = stack_.back();
    // vc may refer to an element of stack_ itself, as it does from
    // popToRootViewControllerAnimated(). Erasing only what follows that element keeps the
    // reference valid.
    stack_.erase(it + 1, stack_.end());
    transition(from, vc, popped, animated, std::move(completion));
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(
    bool animated, Completion completion) {
    adoptRoot();
    if (stack_.empty()) {
        if (completion) completion();
        return {};
    }
    return popToViewController(stack_.front(), animated, std::move(completion));
}

// Going from A, B, C to A, D removes B and C, adopts D and runs one transition from C to D. Null
// entries are dropped first, so a list of nulls counts as empty and is refused without running the
// completion.
void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs,
                                              bool animated, Completion completion) {
    adoptRoot();
    vcs.erase(std::remove(vcs.begin(), vcs.end(), nullptr), vcs.end());
    if (vcs.empty()) {
        LOG_ERROR("ui: a navigation stack cannot be empty");
        return;
    }
    auto from = topViewController();
    std::vector<std::shared_ptr<ViewController>> removed;
    for (auto& old : stack_) {
        if (std::find(vcs.begin(), vcs.end(), old) == vcs.end()) removed.push_back(old);
    }
    for (auto& vc : vcs) {
        // Screens kept from the old stack already have this parent and must not be added again.
        if (vc->parentViewController().get() != this) {
            addChildViewController(vc);
            vc->didMoveToParentViewController(shared_from_this());
        }
    }
    stack_ = std::move(vcs);
    transition(from, stack_.back(), removed, animated, std::move(completion));
}

}  // namespace ui
