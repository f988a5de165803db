// The library's containers: navigation stack, tab container, orientation base screens.
#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "qv/BaseViewController_iPhone.h"
#include "qv/QVBaseViewController.h"
#include "qv/QVModalViewControllerHolder.h"
#include "qv/QVNavigationController.h"
#include "qv/QVTabBar.h"
#include "qv/QVTabBarController.h"
#include "qv/QVViewController.h"

namespace {

// A screen together with its bar item. Both members are initialised before the constructor body
// runs, so the link can be made there.
struct Tab {
    std::shared_ptr<QVViewController> screen = std::make_shared<QVViewController>();
    std::shared_ptr<QVTabBarItem> item = QVTabBarItem::create();
    Tab() { screen->setQvTabBarItem(item); }
};

// Records both callbacks as text in order of arrival. Each entry also holds the selected index at
// that moment, which shows whether the call came before or after the switch; the one with the
// "from" index is noted as "will" because it arrives first.
struct TabBarRecorder : QVTabBarControllerDelegate {
    std::vector<std::string> calls;
    void tabBarControllerDidSelectItemAtIndexFromItemAtIndex(QVTabBarController& tabs, int index,
                                                             int from) override {
        calls.push_back("will " + std::to_string(index) + " from " + std::to_string(from) + " at " +
                        std::to_string(tabs.selectedIndex()));
    }
    void tabBarControllerDidSelectItemAtIndex(QVTabBarController& tabs, int index) override {
        calls.push_back("did " + std::to_string(index) + " at " +
                        std::to_string(tabs.selectedIndex()));
    }
};

class QVTabBarControllerTest : public ::testing::Test {
  protected:
    // The application object is shared, and one of the tests makes a window key, so it is reset
    // after each test.
    void TearDown() override { ui::Application::shared().reset(); }

    // Resizing keeps the existing tabs at the front: install(1) after install(3) reuses the first
    // screen and item, and lets go of the other two.
    std::vector<std::shared_ptr<ui::ViewController>> install(int count) {
        tabs_.resize(std::size_t(count));
        std::vector<std::shared_ptr<ui::ViewController>> list;
        for (auto& t : tabs_) list.push_back(t.screen);
        container_->setControllers(list);
        return list;
    }
    // Asks for the view only if it is loaded, so the check itself does not load a screen that was
    // never shown.
    bool shown(int i) const {
        auto v = tabs_[std::size_t(i)].screen->viewIfLoaded();
        return v && v->superview() == container_->contentView();
    }

    std::shared_ptr<QVTabBarController> container_ = QVTabBarController::create();
    std::vector<Tab> tabs_;
};

// With several tabs the selection starts at index 1, not 0.
TEST_F(QVTabBarControllerTest, InstallingSelectsTheSecondOfSeveralAndTheOnlyOne) {
    install(3);
    EXPECT_EQ(container_->selectedIndex(), 1);
    EXPECT_TRUE(shown(1));
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(tabs_[1].item->isSelected());
    EXPECT_FALSE(tabs_[0].item->isSelected());
    EXPECT_EQ(tabs_[0].screen->qvTabBarController(), container_);

    // Replacing three tabs by one leaves the old index 1 without a tab, so the selection has to
    // move to 0, and the reused first item must become selected.
    install(1);
    EXPECT_EQ(container_->selectedIndex(), 0);
    EXPECT_TRUE(shown(0));
    EXPECT_TRUE(tabs_[0].item->isSelected());
}

TEST_F(QVTabBarControllerTest, TabButtonsTakeTheirBackgroundsSize) {
    tabs_.resize(3);
    std::vector<std::shared_ptr<ui::ViewController>> list;
    for (auto& t : tabs_) {
        t.item->setBackgroundImage(gfx::Image::filled(gfx::Color::black(), {107, 49}));
        list.push_back(t.screen);
    }
    container_->setControllers(list);
    // Buttons stand side by side without gaps, so each starts at a multiple of the 107 width.
    const double xs[] = {0, 107, 214};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tabs_[std::size_t(i)].item->frame(), gfx::Rect(xs[i], 0, 107, 49));
        EXPECT_EQ(tabs_[std::size_t(i)].item->titleEdgeInsets().top, 33);
    }
    // Without a background: 60 × 44.
    auto bare = QVTabBar::create({QVTabBarItem::create()});
    EXPECT_EQ(bare->items()[0]->frame(), gfx::Rect(0, 0, 60, 44));
}

TEST_F(QVTabBarControllerTest, TouchesSwitchTabsAndTellTheDelegateAroundTheSwitch) {
    install(3);
    auto recorder = std::make_shared<TabBarRecorder>();
    container_->setDelegate(recorder);
    // Moves off the initial index 1. The expected list below has no entry for this, so selecting
    // from code does not call the delegate; only touches do.
    container_->setSelectedIndex(0);
    tabs_[2].item->sendActionsForControlEvents(ui::ControlEvent::TouchDown);
    // The first entry still sees index 0 and the second already sees 2, so the switch happens
    // between the two calls.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"will 2 from 0 at 0", "did 2 at 2"}));
    recorder->calls.clear();
    tabs_[2].item->sendActionsForControlEvents(ui::ControlEvent::TouchDown);  // already selected
    EXPECT_TRUE(recorder->calls.empty());
    // There are only three tabs, so 7 is ignored and the selection stays at 2.
    container_->setSelectedIndex(7);
    EXPECT_EQ(container_->selectedIndex(), 2);
}

TEST_F(QVTabBarControllerTest, TouchingTheSelectedStackPopsItToItsRoot) {
    auto root = std::make_shared<QVViewController>();
    auto nav = QVNavigationController::create(root);
    nav->setQvTabBarItem(QVTabBarItem::create());
    // Two pushes on top of the root make a stack three deep, so ending at one shows a return to
    // the root and not a single step back.
    nav->pushViewController(std::make_shared<QVViewController>(), false);
    auto top = std::make_shared<QVViewController>();
    nav->pushViewController(top, false);
    Tab other;
    // The stack is put second because installation selects index 1. It must already be selected,
    // as the touch below would otherwise just switch to it.
    container_->setControllers({other.screen, nav});
    ASSERT_EQ(container_->selectedViewController(), nav);
    EXPECT_EQ(root->qvNavigationController(), nav);
    EXPECT_EQ(top->qvTabBarController(), container_);  // through its stack
    nav->qvTabBarItem()->sendActionsForControlEvents(ui::ControlEvent::TouchDown);
    // Gives an animated pop a second of the main loop to finish before the stack is counted.
    base::RunLoop::main().advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(QVTabBarControllerTest, BarHeightAndHidingShapeTheContentArea) {
    gfx::Rect b = container_->view()->bounds();
    install(2);
    // Before a height is set the bar itself is 0 high, yet the content area already leaves out 64.
    // Setting 49 replaces that, and both frames then meet at height - 49.
    EXPECT_EQ(container_->tabBar()->frame().height(), 0);
    EXPECT_EQ(container_->contentView()->frame().height(), b.height() - 64);
    container_->setTabBarHeight(49);
    EXPECT_EQ(container_->contentView()->frame(), gfx::Rect(0, 0, b.width(), b.height() - 49));
    EXPECT_EQ(container_->tabBar()->frame(), gfx::Rect(0, b.height() - 49, b.width(), 49));
    // Hiding gives the content area the full bounds. Showing the bar again brings back 49, so the
    // height is remembered while hidden.
    container_->setTabBarHidden(true);
    EXPECT_TRUE(container_->tabBarHidden());
    EXPECT_EQ(container_->contentView()->frame(), b);
    container_->setTabBarHidden(false);
    EXPECT_EQ(container_->contentView()->frame(), gfx::Rect(0, 0, b.width(), b.height() - 49));
}

// The shown tab fills the content area when the container's size changes (a turned tablet), as
// does a tab shown after it.
TEST_F(QVTabBarControllerTest, TheShownTabFollowsTheContentAreaThroughATurn) {
    install(2);
    container_->setSelectedIndex(0);
    const gfx::Rect b = container_->view()->bounds();
    // Exchanging width and height has the effect of a turn on the layout, without a real rotation.
    container_->view()->setFrame({0, 0, b.height(), b.width()});
    EXPECT_EQ(tabs_[0].screen->view()->frame(), container_->contentView()->bounds());
    // The second tab is first shown while the container is turned, then has to follow it back.
    container_->setSelectedIndex(1);
    container_->view()->setFrame({0, 0, b.width(), b.height()});
    EXPECT_EQ(tabs_[1].screen->view()->frame(), container_->contentView()->bounds());
}

// rootFrame is given both rectangles, so no container or device is needed. The root starts below
// the status bar and loses its height: with a 40 high bar, y is 40 and 480 - 40 = 440 remain.
TEST(QVTabBarControllerFrame, RootViewLeavesOutTheStatusBar) {
    const gfx::Rect screen{0, 0, 320, 480};
    struct Case {
        gfx::Rect statusBar;
        gfx::Rect root;
    };
    const Case cases[] = {
        {{0, 0, 320, 20}, {0, 20, 320, 460}},
        {{0, 0, 0, 0}, {0, 0, 320, 480}},
        {{0, 0, 320, 40}, {0, 40, 320, 440}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statusBar.height());
        EXPECT_EQ(QVTabBarController::rootFrame(c.statusBar, screen), c.root);
    }
}

TEST_F(QVTabBarControllerTest, ModalScreensCoverTheTabsUntilDismissed) {
    auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    auto host = std::make_shared<ui::ViewController>();
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    // The container's view has to be inside a visible window, or the isViewInWindow checks could
    // not succeed.
    host->view()->addSubview(container_->view());
    install(2);
    auto modal = std::make_shared<ui::ViewController>();
    // Presented through a tab, but the container reports the modal screen as its own, and the tab
    // gives the same answer.
    tabs_[1].screen->presentViewController(modal, false);
    EXPECT_EQ(container_->modalViewController(), modal);
    EXPECT_EQ(tabs_[1].screen->modalViewController(), modal);
    // Fetched before the dismissal, so that its removal from the view tree can be checked on this
    // very view afterwards.
    auto holderView = container_->controllerHolder()->view();
    EXPECT_TRUE(modal->isViewInWindow());
    // Dismissed through the other tab on purpose: any of the tabs can do it, because the modal
    // screen belongs to the container.
    tabs_[0].screen->dismissViewControllerAnimated(false);
    base::RunLoop::main().advance(1);
    EXPECT_FALSE(container_->modalViewController());
    EXPECT_FALSE(holderView->superview());

    // The pair without a completion goes the same way.
    auto second = std::make_shared<ui::ViewController>();
    tabs_[0].screen->presentModalViewController(second, false);
    EXPECT_EQ(container_->modalViewController(), second);
    EXPECT_TRUE(second->isViewInWindow());
    tabs_[1].screen->dismissModalViewControllerAnimated(false);
    base::RunLoop::main().advance(1);
    EXPECT_FALSE(container_->modalViewController());
}

TEST(QVNavigationControllerTest, RootGetsTheStackAndAPlainStackIsNoLibraryStack) {
    auto root = std::make_shared<QVViewController>();
    auto nav = QVNavigationController::create(root);
    EXPECT_EQ(root->qvParentViewController(), nav);
    auto pushed = std::make_shared<QVViewController>();
    nav->pushViewController(pushed, false);
    // Must come before the next call. A pushed screen has no parent recorded until
    // qvNavigationController() looks for its stack, and that lookup stores the result.
    EXPECT_FALSE(pushed->qvParentViewController());
    EXPECT_EQ(pushed->qvNavigationController(), nav);  // found and recorded
    EXPECT_EQ(pushed->qvParentViewController(), nav);
    EXPECT_FALSE(nav->qvTabBarController());

    // Inside a plain navigation controller all three lookups find nothing, so callers have to
    // handle an empty result.
    auto inPlain = std::make_shared<QVViewController>();
    auto plain = std::make_shared<ui::NavigationController>(inPlain);
    EXPECT_FALSE(inPlain->qvNavigationController());
    EXPECT_FALSE(inPlain->qvParentViewController());
    EXPECT_FALSE(inPlain->qvTabBarController());

    // Rotation follows the screen on top.
    auto portraitOnly = std::make_shared<BaseViewController_iPhone>();
    auto stack = QVNavigationController::create(portraitOnly);
    // Compared with the top screen's own answer instead of a fixed mask, so the test holds
    // whichever orientations that screen allows.
    EXPECT_EQ(stack->supportedInterfaceOrientations(),
              portraitOnly->supportedInterfaceOrientations());
}

TEST(QVBaseViewControllerTest, BackgroundFollowsTheOrientationAndButtonsTheirText) {
    // Overrides the two points that decide a back button's width, so that the test does not depend
    // on fonts or image files.
    struct Screen : QVBaseViewController {
        std::shared_ptr<gfx::Image> image;
        double widthForNavigationButtonText(const std::string&) const override { return 50.7; }
        std::shared_ptr<gfx::Image> backNavigationButtonImageForState(unsigned) const override {
            return image;
        }
    };
    auto vc = std::make_shared<Screen>();
    auto portrait = gfx::Image::filled(gfx::Color::white(), {2, 3});
    auto landscape = gfx::Image::filled(gfx::Color::black(), {3, 2});
    vc->setPortraitBackgroundImage(portrait);
    vc->setLandscapeBackgroundImage(landscape);
    vc->view();
    struct Case {
        unsigned orientation;
        bool portraitShown;
    };
    // Each row after the first needs the other image than the row before, so a rotation that
    // failed to change it would be noticed.
    for (auto c : {Case{ui::InterfaceOrientation::PortraitUpsideDown, true},
                   Case{ui::InterfaceOrientation::LandscapeLeft, false},
                   Case{ui::InterfaceOrientation::Portrait, true},
                   Case{ui::InterfaceOrientation::LandscapeRight, false}}) {
        SCOPED_TRACE(c.orientation);
        // Nothing really rotates; the background must follow from the orientation passed in.
        vc->willRotateToInterfaceOrientation(c.orientation, 0.3);
        EXPECT_EQ(vc->backgroundImageView()->image(), c.portraitShown ? portrait : landscape);
    }
    EXPECT_EQ(vc->view(), vc->contentView());

    EXPECT_EQ(vc->backBarButtonItemWithText("Back")->frame().width(), 68);
    // Without an image the width came from the text. Now the image decides, and 80.9 is cut to 80,
    // not rounded to 81.
    vc->image = gfx::Image::filled(gfx::Color::black(), {80.9, 30}, 10);
    EXPECT_EQ(vc->backBarButtonItemWithText("Back")->frame().width(), 80);

    auto a = ui::Button::create(ui::Button::Type::Custom, {0, 0, 40, 30});
    auto b = ui::Button::create(ui::Button::Type::Custom, {0, 0, 30, 44});
    vc->addRightNavigationButton(a);
    vc->addRightNavigationButton(b);
    // The second button starts after the first with a gap of 10: 40 + 10 = 50. The common view is
    // 50 + 30 = 80 wide and as high as the taller button, 44.
    EXPECT_EQ(b->frame(), gfx::Rect(50, 0, 30, 44));
    EXPECT_EQ(vc->navigationItem()->rightBarButtonItem()->customView()->frame(),
              gfx::Rect(0, 0, 80, 44));
}

TEST(BaseViewControllerIPhoneTest, PortraitOnlyWithTheCommonBackground) {
    auto vc = std::make_shared<BaseViewController_iPhone>();
    for (unsigned o :
         {ui::InterfaceOrientation::PortraitUpsideDown, ui::InterfaceOrientation::LandscapeLeft,
          ui::InterfaceOrientation::LandscapeRight}) {
        EXPECT_FALSE(vc->shouldAutorotateToInterfaceOrientation(o));
    }
    EXPECT_TRUE(vc->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::Portrait));
    // Asking for the view loads it, so this has to come before the background is examined.
    auto root = vc->view();
    ASSERT_TRUE(vc->backGroundView());
    EXPECT_EQ(vc->backGroundView()->superview(), root);
    EXPECT_EQ(vc->backGroundView()->frame(), root->bounds());
    vc->addRightSmallRoundedButtonWithTitle("Info");
    EXPECT_EQ(vc->navigationItem()->rightBarButtonItem()->title(), "Info");
    // Only a title was given, so the button exists but does nothing when touched.
    EXPECT_FALSE(vc->navigationItem()->rightBarButtonItem()->hasAction());
}

}  // namespace
