/*
 * Runs a screen's life: its view is made on first access, containment links screens through
 * parent_ and children_, and modal presentation links them through presented_ and presenting_.
 * Appearance changes come in pairs, a begin and an end, tracked in appearance_ and passed down to
 * the children on show. Presenting and dismissing climb to the outermost container, update the
 * window, begin the appearance changes and end them in a finish step, run at once or after a
 * delay. TransitionQueue brackets that work, so a request made meanwhile waits. A controller has
 * to be owned by a shared_ptr, because several methods call shared_from_this.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TransitionQueue.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

ViewController::ViewController(std::string nibName, std::shared_ptr<base::Bundle> bundle)
    : nibName_(std::move(nibName)), bundle_(std::move(bundle)) {}

ViewController::~ViewController() = default;

// A view already given through setView counts as loaded and comes back as it is, without loadView
// or viewDidLoad.
std::shared_ptr<View> ViewController::view() {
    if (view_) return view_;
    // loadView, or an outlet bound during it, may ask for the view again; without this check that
    // would recurse without end. Such a caller gets null.
    if (loading_) {
        LOG_ERROR("ui: {} asked for its view while loading it", className());
        return nullptr;
    }
    loading_ = true;
    try {
        loadView();
    } catch (const std::exception& e) {
        LOG_ERROR("ui: loading the view of {} threw: {}", className(), e.what());
    }
    // Covers both a loadView that threw and an override that set nothing, so from here on view_ is
    // not null.
    if (!view_) view_ = std::make_shared<View>(Device::current().screenBounds());
    loading_ = false;
    view_->setViewController(shared_from_this());
    // view_ is set and loading_ cleared by now, so viewDidLoad can call view() freely. If it
    // throws, the view stays loaded and viewDidLoad is not tried again.
    try {
        viewDidLoad();
    } catch (const std::exception& e) {
        LOG_ERROR("ui: viewDidLoad of {} threw: {}", className(), e.what());
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    view_ = std::move(view);
    if (view_) {
        // In a constructor no shared_ptr owns the controller yet; the lock then gives null and the
        // link is skipped, where shared_from_this would throw.
        auto self = weak_from_this().lock();
        if (self) view_->setViewController(self);
    }
}

// Picks the layout by name: the nib name first, then the class name if such a layout exists, else
// a plain view of the screen's size. A nib name is not checked beforehand, so a wrong one ends in
// the placeholder below.
void ViewController::loadView() {
    std::string name = nibName_;
    if (name.empty() && LayoutLoader::exists(className(), bundle_)) name = className();
    if (name.empty()) {
        view_ = std::make_shared<View>(Device::current().screenBounds());
        return;
    }
    auto loaded = LayoutLoader::load(name, this, bundle_);
    if (loaded) {
        view_ = *loaded;
        return;
    }
    // A visible placeholder that says what went wrong.
    loadError_ = loaded.error();
    auto placeholder = std::make_shared<View>(Device::current().screenBounds());
    placeholder->setBackgroundColor(gfx::Color::white());
    auto label = std::make_shared<Label>(placeholder->bounds().insetBy(10, 10));
    label->setNumberOfLines(0);
    label->setTextColor(gfx::Color::red());
    label->setText(loaded.error().localizedDescription());
    placeholder->addSubview(label);
    view_ = placeholder;
}

// Reads view_ and not view(), so that asking does not load the view.
bool ViewController::isViewInWindow() const {
    return view_ && view_->window() != nullptr;
}

void ViewController::setTitle(std::string title) {
    title_ = title;
    // An item made by this call already starts with the new title; the set matters for one that
    // existed before.
    navigationItem()->setTitle(std::move(title));
}

const std::shared_ptr<NavigationItem>& ViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>(title_);
    return navigationItem_;
}

// Finds the nearest enclosing one. The walk starts at the parent, so a navigation controller does
// not find itself.
std::shared_ptr<NavigationController> ViewController::navigationController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    }
    return nullptr;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this) return;
    if (child->parent_.lock().get() == this) return;
    // Leaves the old parent first, so that a child is in one children_ list at a time. The child
    // hears didMoveToParentViewController(nullptr) from that, then the willMove call for the new
    // parent.
    child->removeFromParentViewController();
    child->willMoveToParentViewController(shared_from_this());
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void ViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) return;
    // The parent's list may hold the last owning reference; without this one the erase could
    // destroy the object while the method still runs.
    auto keep = shared_from_this();
    auto& list = parent->children_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

unsigned ViewController::supportedInterfaceOrientations() const {
    return Device::current().isPad() ? InterfaceOrientation::All : InterfaceOrientation::Portrait;
}

bool ViewController::shouldAutorotateToInterfaceOrientation(unsigned orientation) const {
    // Orientations are single bits. With the phone's default mask Portrait (2), LandscapeLeft (16)
    // gives 2 & 16 = 0, so false; with All (30) it gives 16, so true. The mask comes from a
    // virtual call, so overriding that alone changes this answer too.
    return (supportedInterfaceOrientations() & orientation) != 0;
}

// Takes only children whose loaded view sits somewhere under this one's view. It looks at view_
// directly, so a child not shown yet is not made to load.
std::vector<std::shared_ptr<ViewController>> ViewController::appearanceChildren() const {
    std::vector<std::shared_ptr<ViewController>> out;
    for (const auto& c : children_) {
        if (c->view_ && view_ && c->view_->isDescendantOfView(view_.get())) out.push_back(c);
    }
    return out;
}

// Repeating a direction already under way or done does nothing, so callers need not check the
// state. Turning round midway is allowed: Appearing may go straight to Disappearing.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        if (appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared) {
            return;
        }
        // Loads the view first, so that viewDidLoad comes before viewWillAppear.
        view();
        appearance_ = AppearanceState::Appearing;
        viewWillAppear(animated);
    } else {
        if (appearance_ == AppearanceState::Disappearing ||
            appearance_ == AppearanceState::Disappeared) {
            return;
        }
        appearance_ = AppearanceState::Disappearing;
        viewWillDisappear(animated);
    }
    appearingChildren_.clear();
    // Collected after the screen's own callback, so children it adds there are included. The list
    // is kept for endAppearanceTransition, since the view tree may have changed by then; the
    // references are weak, so a child may go away in between.
    for (auto& c : appearanceChildren()) {
        appearingChildren_.push_back(c);
        c->beginAppearanceTransition(appearing, animated);
    }
}

void ViewController::endAppearanceTransition() {
    bool animated = false;
    if (appearance_ == AppearanceState::Appearing) {
        appearance_ = AppearanceState::Appeared;
        viewDidAppear(animated);
    } else if (appearance_ == AppearanceState::Disappearing) {
        appearance_ = AppearanceState::Disappeared;
        viewDidDisappear(animated);
    } else {
        return;
    }
    // Works on a local copy, as a child's callback may begin a new transition here and refill the
    // member during the loop.
    auto children = std::move(appearingChildren_);
    appearingChildren_.clear();
    for (auto& w : children) {
        if (auto c = w.lock()) c->endAppearanceTransition();
    }
}

namespace {

// Alerts stand above every screen, as if in a window of their own: a screen presented while
// one is up goes below it.
void addBelowAlerts(Window& window, const std::shared_ptr<View>& view) {
    // The first alert found is the lowest: [root, alert1, alert2] becomes [root, view, alert1,
    // alert2]. The insertion changes the list being walked, so the return must follow it at once.
    for (const auto& sub : window.subviews()) {
        if (std::dynamic_pointer_cast<AlertView>(sub)) {
            window.insertSubviewBelow(view, sub);
            return;
        }
    }
    window.addSubview(view);
}

}  // namespace

// Climbs parent_ only, not presenting_: a presented screen without a parent is its own host and
// can present a further one on top.
std::shared_ptr<ViewController> ViewController::presentationHost() {
    // Full-screen presentations are made by the outermost container.
    auto host = shared_from_this();
    while (auto p = host->parent_.lock()) host = p;
    return host;
}

// The link is kept on the outermost container, so a screen deep inside finds it by climbing its
// parents.
std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    for (auto vc = weak_from_this().lock(); vc; vc = vc->parent_.lock()) {
        if (vc->presented_) return vc->presented_;
    }
    return nullptr;
}

// Climbs too, so a screen inside a presented navigation controller finds who presented that
// controller.
std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    for (auto vc = weak_from_this().lock(); vc; vc = vc->parent_.lock()) {
        if (auto p = vc->presenting_.lock()) return p;
    }
    return nullptr;
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                                           std::function<void()> completion) {
    if (!vc) return;
    if (TransitionQueue::isBusy()) {
        // The checks in performPresent are made when the queued step runs, against the state of
        // that time, not when the request is made.
        TransitionQueue::enqueue(
            base::bindWeak(this, [vc, animated, completion](ViewController& s) {
                // The screen's own rule already ran: only the platform's step waits.
                s.ViewController::presentViewController(vc, animated, completion);
            }));
        return;
    }
    performPresent(vc, animated, std::move(completion));
}

void ViewController::performPresent(const std::shared_ptr<ViewController>& vc, bool animated,
                                    std::function<void()> completion) {
    auto host = presentationHost();
    if (host->presented_) {
        LOG_WARNING("ui: {} is already presenting {}; not presenting {}", host->className(),
                    host->presented_->className(), vc->className());
        return;
    }
    // A screen has one place at a time: it may not be presented already, be a child of a
    // container, or be the host itself.
    if (vc->presenting_.lock() || vc->parent_.lock() || vc.get() == host.get()) {
        LOG_ERROR("ui: {} is already shown elsewhere; not presenting it", vc->className());
        return;
    }
    // The host owns the presented screen and the way back is weak, which avoids a reference cycle.
    // Both are set before vc->view() below, so viewDidLoad can already see its presenter.
    host->presented_ = vc;
    vc->presenting_ = host;
    vc->beingPresented_ = true;

    auto window = host->view_ ? host->view_->window() : nullptr;
    auto presentedView = vc->view();
    const Device& device = Device::current();
    bool sheet = device.isPad() && (vc->modalStyle_ == ModalPresentationStyle::PageSheet ||
                                    vc->modalStyle_ == ModalPresentationStyle::FormSheet);
    // Decides whether the host disappears. A FormSheet covers on a phone but not on a tablet;
    // OverFullScreen covers on neither.
    bool covers = !sheet && vc->modalStyle_ != ModalPresentationStyle::OverFullScreen;
    gfx::Rect area = window ? window->bounds() : device.screenBounds();
    if (sheet) {
        gfx::Size s = vc->modalStyle_ == ModalPresentationStyle::PageSheet ? gfx::Size{540, 620}
                                                                           : gfx::Size{540, 620};
        // Centred in the area: for 768 by 1024, x is 384 - 270 = 114 and y is 512 - 310 = 202.
        presentedView->setFrame(
            {area.midX() - s.width / 2, area.midY() - s.height / 2, s.width, s.height});
    } else {
        presentedView->setFrame(area);
    }
    if (window) {
        if (sheet) {
            // Added before the presented view: each goes directly below the lowest alert, so the
            // later one ends up above the dimming.
            vc->dimmingView_ = std::make_shared<View>(area);
            vc->dimmingView_->setBackgroundColor(gfx::Color::black().withAlpha(0.4));
            addBelowAlerts(*window, vc->dimmingView_);
        }
        addBelowAlerts(*window, presentedView);
    }

    // Begun before the appearance callbacks, so a presentation or dismissal asked for in them is
    // queued instead of cutting in.
    TransitionQueue::begin();
    if (covers) host->beginAppearanceTransition(false, animated);
    vc->beginAppearanceTransition(true, animated);
    std::weak_ptr<ViewController> weakHost = host;
    // Holds the presented screen strongly, so it lives until the transition ends, but the host
    // weakly, so a delayed finish does not keep it alive.
    auto finish = [weakHost, vc, covers, completion = std::move(completion)] {
        auto host = weakHost.lock();
        if (host && covers && host->view_) {
            // The covered screen leaves the window, as on the device.
            if (auto parent = host->view_->superview();
                parent && vc->view_ && vc->view_->window()) {
                const auto& subs = parent->subviews();
                auto it = std::find(subs.begin(), subs.end(), host->view_);
                // Place and index are taken before the removal, for performDismiss to put the view
                // back. With [host, presented] the index is 0, so the host returns underneath the
                // presented view.
                host->coveredSuperview_ = parent;
                host->coveredIndex_ = std::size_t(it - subs.begin());
                host->view_->removeFromSuperview();
            }
        }
        if (host && covers) host->endAppearanceTransition();
        vc->beingPresented_ = false;
        vc->endAppearanceTransition();
        TransitionQueue::end(completion);
    };
    // The presented view already has its final frame; the delay only holds back the finish step.
    // Without animation the finish step has run by the time this method returns.
    if (animated) {
        base::RunLoop::main().postDelayed(kModalTransitionDuration, finish);
    } else {
        finish();
    }
}

void ViewController::dismissViewControllerAnimated(bool animated,
                                                   std::function<void()> completion) {
    if (TransitionQueue::isBusy()) {
        TransitionQueue::enqueue(base::bindWeak(this, [animated, completion](ViewController& s) {
            s.ViewController::dismissViewControllerAnimated(animated, completion);
        }));
        return;
    }
    performDismiss(animated, std::move(completion));
}

// Dismisses what this screen's host presents; if that is nothing, the call passes to the
// presenter, so a presented screen can dismiss itself. A child of a presented navigation
// controller gets there as well.
void ViewController::performDismiss(bool animated, std::function<void()> completion) {
    auto host = presentationHost();
    if (!host->presented_) {
        // A presented screen asks its presenter.
        if (auto presenter = presentingViewController()) {
            presenter->performDismiss(animated, std::move(completion));
        } else {
            LOG_DEBUG("ui: {} has nothing to dismiss", className());
        }
        return;
    }
    auto vc = host->presented_;
    // If A presents B and B presents C, dismissing from A ends C first, then B. Being unanimated,
    // the inner dismissal is finished before this one begins its own transition.
    if (vc->presented_) vc->performDismiss(false, {});  // what it presents goes first, quietly
    // Has to be worked out before the block below clears coveredSuperview_.
    bool covers = host->coveredSuperview_.lock() != nullptr ||
                  (vc->modalStyle_ != ModalPresentationStyle::OverFullScreen && !vc->dimmingView_);
    // The host's view is back in place before viewWillAppear runs, and shows beneath the departing
    // view during the transition.
    if (auto parent = host->coveredSuperview_.lock(); parent && host->view_) {
        parent->insertSubview(host->view_, host->coveredIndex_);
        host->coveredSuperview_.reset();
    }
    vc->beingDismissed_ = true;
    TransitionQueue::begin();
    if (covers) host->beginAppearanceTransition(true, animated);
    vc->beginAppearanceTransition(false, animated);
    std::weak_ptr<ViewController> weakHost = host;
    auto finish = [weakHost, vc, covers, completion = std::move(completion)] {
        if (vc->view_) vc->view_->removeFromSuperview();
        if (vc->dimmingView_) {
            vc->dimmingView_->removeFromSuperview();
            vc->dimmingView_.reset();
        }
        // Lets the screen be presented again, since performPresent refuses one that still has a
        // presenter. It is already empty when viewDidDisappear runs.
        vc->presenting_.reset();
        vc->beingDismissed_ = false;
        auto host = weakHost.lock();
        // Clears the link only if it still points to this screen. The capture keeps vc alive for
        // the calls that follow.
        if (host && host->presented_ == vc) host->presented_.reset();
        vc->endAppearanceTransition();
        if (host && covers) host->endAppearanceTransition();
        TransitionQueue::end(completion);
    };
    if (animated) {
        base::RunLoop::main().postDelayed(kModalTransitionDuration, finish);
    } else {
        finish();
    }
}

// Judged by shape alone, so only two of the four orientations come back: 1024 by 768 gives
// LandscapeLeft, while a tall or square screen gives Portrait.
unsigned ViewController::currentInterfaceOrientation() {
    auto size = Device::current().screenSize();
    return size.width > size.height ? InterfaceOrientation::LandscapeLeft
                                    : InterfaceOrientation::Portrait;
}

}  // namespace ui
