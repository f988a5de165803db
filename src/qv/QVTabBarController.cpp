/*
 * Runs a tabbed container: a content area showing one controller's view, a bar of buttons below it
 * and a holder for modal screens over both. setControllers links the controllers to the container,
 * gives each a button, builds a new bar and selects a first tab. A touch on a button reaches
 * itemTouched, which either pops the current navigation stack or switches tabs through
 * setSelectedIndex, informing the delegate before and after. The root view's frame follows the
 * status bar through a notification. The object must be owned by a shared_ptr, because it hands
 * out shared pointers to itself.
 */
#include "qv/QVTabBarController.h"

#include <algorithm>

#include "platform/base/NotificationCenter.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "qv/QVModalViewControllerHolder.h"
#include "qv/QVNavigationController.h"
#include "qv/QVTabBar.h"
#include "qv/QVViewController.h"

namespace {

constexpr unsigned kFlexibleSize =
    ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight;

// Null for a controller of neither type, or for one without an item yet, so callers have to check
// the result.
std::shared_ptr<QVTabBarItem> tabItemOf(const std::shared_ptr<ui::ViewController>& vc) {
    if (auto screen = std::dynamic_pointer_cast<QVViewController>(vc))
        return screen->qvTabBarItem();
    if (auto nav = std::dynamic_pointer_cast<QVNavigationController>(vc))
        return nav->qvTabBarItem();
    return nullptr;
}

void setParent(const std::shared_ptr<ui::ViewController>& vc,
               const std::shared_ptr<QVContainer>& parent) {
    if (auto screen = std::dynamic_pointer_cast<QVViewController>(vc))
        screen->setQvParentViewController(parent);
    if (auto nav = std::dynamic_pointer_cast<QVNavigationController>(vc))
        nav->setQvParentViewController(parent);
}

}  // namespace

std::shared_ptr<QVTabBarController> QVTabBarController::create() {
    auto tabs = std::make_shared<QVTabBarController>();
    // Registered after construction, because inside the constructor the object has no shared owner
    // yet from which a weak reference could be taken.
    tabs->observeStatusBar();
    return tabs;
}

QVTabBarController::QVTabBarController() {
    view_ = std::make_shared<ui::View>(ui::Device::current().screenBounds());
    view_->setAutoresizingMask(kFlexibleSize);
    gfx::Rect b = view_->bounds();
    contentView_ =
        std::make_shared<ui::View>(gfx::Rect{0, 0, b.width(), b.height() - kContentBand});
    contentView_->setAutoresizingMask(kFlexibleSize);
    view_->addSubview(contentView_);
    holder_ = std::make_shared<QVModalViewControllerHolder>();
    updateFrame();
}

QVTabBarController::~QVTabBarController() = default;

void QVTabBarController::observeStatusBar() {
    statusBarObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::Application::kDidChangeStatusBarFrameNotification,
        base::bindWeak(this, [](QVTabBarController& me, const base::Notification& n) {
            me.statusBarFrameDidChange(n);
        }));
}

void QVTabBarController::statusBarFrameDidChange(const base::Notification&) {
    updateFrame();
}

// Finds the part of the screen bounds b beside the status bar s, handling each axis alone. A bar
// starting above 0 lies at the far edge and the space before it is used; otherwise the space after
// it is. A bar {0, 0, 320, 20} on a 320 × 480 screen gives {0, 20, 320, 460}, and a bar {300, 0,
// 20, 480} gives {0, 0, 300, 480}. An empty bar at the origin leaves the full screen.
gfx::Rect QVTabBarController::rootFrame(gfx::Rect s, gfx::Rect b) {
    double x = 0, w = b.width(), y = 0, h = b.height();
    if (s.x() > 0) {
        w = s.x();
    } else if (s.maxX() < b.maxX()) {
        x = s.maxX();
        w = b.maxX() - s.maxX();
    }
    if (s.y() > 0) {
        h = s.y();
    } else if (s.maxY() < b.maxY()) {
        y = s.maxY();
        h = b.maxY() - s.maxY();
    }
    return {x, y, w, h};
}

void QVTabBarController::updateFrame() {
    view_->setFrame(rootFrame(ui::Application::shared().statusBarFrame(),
                              ui::Device::current().screenBounds()));
}

void QVTabBarController::setControllers(std::vector<std::shared_ptr<ui::ViewController>> list) {
    BASE_DCHECK_MAIN_THREAD();
    for (auto& vc : controllers_) {
        // viewIfLoaded avoids loading a view just to remove it.
        if (auto v = vc->viewIfLoaded()) v->removeFromSuperview();
    }
    controllers_ = std::move(list);
    auto self = std::static_pointer_cast<QVContainer>(shared_from_this());
    std::vector<std::shared_ptr<QVTabBarItem>> items;
    for (auto& vc : controllers_) {
        setParent(vc, self);
        auto item = tabItemOf(vc);
        if (!item) {
            // The new item is stored in the controller, so that tabItemOf finds the same button
            // when the selection changes.
            item = QVTabBarItem::create();
            item->setTitle(vc->title());
            if (auto screen = std::dynamic_pointer_cast<QVViewController>(vc))
                screen->setQvTabBarItem(item);
            if (auto nav = std::dynamic_pointer_cast<QVNavigationController>(vc))
                nav->setQvTabBarItem(item);
        }
        item->setFont(gfx::Font::systemFont(12));
        // An item may come back in a later call with its old action still attached; without this
        // removal one touch would run itemTouched twice.
        item->removeTarget(this, ui::ControlEvent::AllEvents);
        item->addTarget(
            self,
            base::bindWeak(this,
                           [](QVTabBarController& me, const std::shared_ptr<ui::Control>& sender) {
                               if (auto touched = std::dynamic_pointer_cast<QVTabBarItem>(sender))
                                   me.itemTouched(*touched);
                           }),
            ui::ControlEvent::TouchDown);
        items.push_back(item);
    }
    if (tabBar_) tabBar_->removeFromSuperview();
    tabBar_ = QVTabBar::create(items);
    for (auto& item : items) {
        // This has to wait until QVTabBar::create has given the items their frames. The top inset
        // leaves the title only the lowest kTitleBandHeight points of the button.
        item->setTitleEdgeInsets({item->frame().height() - kTitleBandHeight, 0, 0, 0});
    }
    tabBar_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                 ui::Autoresizing::FlexibleTopMargin);
    tabBar_->setFrame({0, contentView_->frame().maxY(), view_->bounds().width(), tabBarHeight_});
    view_->addSubview(tabBar_);
    // The second tab first where there are two or more; a single tab is shown itself, as asking
    // for a second one would leave the container empty.
    setSelectedIndex(controllers_.size() >= 2 ? 1 : 0);
}

void QVTabBarController::setTabBarHeight(double height) {
    tabBarHeight_ = height;
    gfx::Rect b = view_->bounds();
    // The content is resized first, as the bar is placed at its lower edge: with a view 460 high
    // and a height of 50, the content gets 410 and the bar starts at 410.
    contentView_->setFrame({0, 0, b.width(), b.height() - height});
    if (tabBar_) tabBar_->setFrame({0, contentView_->frame().maxY(), b.width(), height});
}

bool QVTabBarController::tabBarHidden() const {
    return tabBar_ && tabBar_->isHidden();
}

void QVTabBarController::setTabBarHidden(bool hidden) {
    if (tabBar_) tabBar_->setHidden(hidden);
    gfx::Rect b = view_->bounds();
    // The hidden state is kept by the bar itself, so before setControllers has built one the
    // content still leaves room for it.
    bool covers = hidden && tabBar_;
    contentView_->setFrame(covers ? b : gfx::Rect{0, 0, b.width(), b.height() - tabBarHeight_});
}

// Takes the old tab's view out before the new one goes in, so one tab is shown at a time. An index
// outside the list changes nothing, and the delegate is not informed from here.
void QVTabBarController::setSelectedIndex(int index) {
    if (index < 0 || index >= int(controllers_.size())) return;
    if (auto current = selectedViewController()) {
        if (auto item = tabItemOf(current)) item->setSelected(false);
        if (auto v = current->viewIfLoaded()) v->removeFromSuperview();
    }
    selectedIndex_ = index;
    auto vc = controllers_[std::size_t(index)];
    if (auto item = tabItemOf(vc)) item->setSelected(true);
    // view() loads the view if needed, so a tab's view need not exist before the tab is first
    // shown.
    auto v = vc->view();
    v->setFrame(contentView_->bounds());
    // The shown tab takes the content area's size through a turn.
    v->setAutoresizingMask(kFlexibleSize);
    contentView_->addSubview(v);
}

std::shared_ptr<ui::ViewController> QVTabBarController::selectedViewController() const {
    // The stored index can lie past the end after a shorter list was set, which this check turns
    // into null.
    if (selectedIndex_ < 0 || selectedIndex_ >= int(controllers_.size())) return nullptr;
    return controllers_[std::size_t(selectedIndex_)];
}

void QVTabBarController::itemTouched(const QVTabBarItem& item) {
    if (!tabBar_) return;
    const auto& items = tabBar_->items();
    auto it = std::find_if(items.begin(), items.end(), [&](auto& i) { return i.get() == &item; });
    if (it == items.end()) return;
    int index = int(it - items.begin());
    // Touching the current tab again returns its navigation stack to the root; the delegate hears
    // nothing, and a controller without a stack is left as it is.
    if (index == selectedIndex_) {
        if (auto nav =
                std::dynamic_pointer_cast<ui::NavigationController>(selectedViewController()))
            (void)nav->popToRootViewControllerAnimated(true);
        return;
    }
    // A delegate may drop the last outside reference to this container during a callback; this one
    // keeps it alive to the end of the method.
    auto keep = shared_from_this();
    if (auto d = delegate())
        d->tabBarControllerDidSelectItemAtIndexFromItemAtIndex(*this, index, selectedIndex_);
    setSelectedIndex(index);
    // The delegate is fetched again, since it may have been replaced or released since the first
    // call.
    if (auto d = delegate()) d->tabBarControllerDidSelectItemAtIndex(*this, index);
}

void QVTabBarController::presentViewController(const std::shared_ptr<ui::ViewController>& vc,
                                               bool animated, std::function<void()> completion) {
    auto holderView = holder_->view();
    // The holder's view covers the whole root view, tab bar included, and is in place before the
    // presentation starts.
    holderView->setFrame(view_->bounds());
    view_->addSubview(holderView);
    holder_->presentViewController(vc, animated, std::move(completion));
}

void QVTabBarController::dismissViewControllerAnimated(bool animated,
                                                       std::function<void()> completion) {
    holder_->dismissViewControllerAnimated(animated, std::move(completion));
}

std::shared_ptr<ui::ViewController> QVTabBarController::modalViewController() const {
    return holder_->presentedViewController();
}

// Gives the same answer as modalViewController, as both ask the holder and no copy is kept here.
std::shared_ptr<ui::ViewController> QVTabBarController::presentedViewController() const {
    return holder_->presentedViewController();
}
