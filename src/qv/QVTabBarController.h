#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/base/Subscription.h"
#include "platform/gfx/Geometry.h"
#include "qv/QVContainer.h"

namespace base {
struct Notification;
}
namespace ui {
class View;
class ViewController;
}  // namespace ui
class QVModalViewControllerHolder;
class QVTabBar;
class QVTabBarController;
class QVTabBarItem;

// Hears tab switches made by touching a tab button.
class QVTabBarControllerDelegate {
  public:
    virtual ~QVTabBarControllerDelegate() = default;
    // Before the switch.
    virtual void tabBarControllerDidSelectItemAtIndexFromItemAtIndex(QVTabBarController&,
                                                                     int /*index*/, int /*from*/) {}
    // After the switch.
    virtual void tabBarControllerDidSelectItemAtIndex(QVTabBarController&, int /*index*/) {}
};

// The library's tab container (an object, not a screen): a root view with the selected tab
// screen's view in a content area and a bar of tab buttons below it; modal screens are presented
// from a transparent holder laid over the root view. Tabs are QVViewController screens or
// QVNavigationController stacks. Main thread.
class QVTabBarController : public QVContainer,
                           public std::enable_shared_from_this<QVTabBarController> {
  public:
    static constexpr double kContentBand = 64;
    static constexpr double kTitleBandHeight = 16;

    static std::shared_ptr<QVTabBarController> create();
    QVTabBarController();
    ~QVTabBarController() override;

    const std::shared_ptr<ui::View>& view() const { return view_; }
    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
    const std::vector<std::shared_ptr<ui::ViewController>>& controllers() const {
        return controllers_;
    }
    // Installs the tabs and a new bar; with two or more the second tab is selected, with one
    // that one.
    void setControllers(std::vector<std::shared_ptr<ui::ViewController>> controllers);
    const std::shared_ptr<QVTabBar>& tabBar() const { return tabBar_; }
    double tabBarHeight() const { return tabBarHeight_; }
    void setTabBarHeight(double height);
    bool tabBarHidden() const;
    void setTabBarHidden(bool hidden);
    int selectedIndex() const { return selectedIndex_; }
    // An index out of range is ignored.
    void setSelectedIndex(int index);
    std::shared_ptr<ui::ViewController> selectedViewController() const;
    std::shared_ptr<QVTabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVTabBarControllerDelegate>& d) { delegate_ = d; }
    const std::shared_ptr<QVModalViewControllerHolder>& controllerHolder() const { return holder_; }

    // The root view fills the screen less the status bar.
    void updateFrame();
    // The status bar's frame changed: updateFrame.
    void statusBarFrameDidChange(const base::Notification& notification);
    // The root frame for a status bar frame on a screen of those bounds.
    static gfx::Rect rootFrame(gfx::Rect statusBar, gfx::Rect screen);

    void presentViewController(const std::shared_ptr<ui::ViewController>& vc, bool animated,
                               std::function<void()> completion = {});
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ui::ViewController> modalViewController() const;
    std::shared_ptr<ui::ViewController> presentedViewController() const;

    // A tab button was touched.
    void itemTouched(const QVTabBarItem& item);

  private:
    void observeStatusBar();

    std::shared_ptr<ui::View> view_;
    std::shared_ptr<ui::View> contentView_;
    std::vector<std::shared_ptr<ui::ViewController>> controllers_;
    std::shared_ptr<QVTabBar> tabBar_;
    int selectedIndex_ = 0;
    double tabBarHeight_ = 0;
    std::shared_ptr<QVModalViewControllerHolder> holder_;
    std::weak_ptr<QVTabBarControllerDelegate> delegate_;
    base::Subscription statusBarObserver_;
};
