/*
 * Drives screens in the app's navigation stack with simulated taps and swipes, and checks the back
 * button, the bar's styling and where the content lies. The fixture puts a stack with one counting
 * screen into a phone window; a test may push a second screen, act on it, then move the main run
 * loop forward so that an animated pop is over before the stack is read. The device object is
 * shared between tests, so the kind of device is chosen before the bar styling is set up and the
 * stack created.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/look/BaseViewController.h"
#include "app/look/MyNavigationController.h"
#include "app/look/UIColorCustomColor.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

using Swipe = ui::SwipeGestureRecognizer::Direction;

// Counts how it was asked to go back, then goes back as the base does.
class CountingScreen : public BaseViewController {
  public:
    // A null sender counts as a swipe and any other as the back button; nothing else tells the two
    // routes apart. If a swipe began to pass a button, it would be counted under the wrong route.
    void leftButtonPressed(const std::shared_ptr<ui::Button>& sender) override {
        (sender ? byButton : bySwipe)++;
        BaseViewController::leftButtonPressed(sender);
    }
    int byButton = 0;
    int bySwipe = 0;
};

class BaseScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::Device::current().setPhone(568);
        MyNavigationController::setup();
        window = std::make_shared<ui::Window>();
        root = std::make_shared<CountingScreen>();
        nav = MyNavigationController::create(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    static void advance(double s) { base::RunLoop::main().advance(s); }
    // Gives null both when the screen has no left bar item and when that item's custom view is not
    // a button, so a null result does not say which.
    std::shared_ptr<ui::Button> backButtonOf(const std::shared_ptr<BaseViewController>& vc) {
        auto item = vc->navigationItem()->leftBarButtonItem();
        return item ? std::dynamic_pointer_cast<ui::Button>(item->customView()) : nullptr;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CountingScreen> root;
    std::shared_ptr<MyNavigationController> nav;
    ui::TestDriver driver;
};

}  // namespace

TEST_F(BaseScreen, BackButtonIsTheIconFontGlyph) {
    auto top = std::make_shared<CountingScreen>();
    nav->pushViewController(top, false);
    auto back = backButtonOf(top);
    ASSERT_TRUE(back);
    // The frame is compared with its own x and y, so this pins the 60 x 40 size and leaves the
    // position free.
    EXPECT_EQ(back->frame(), (gfx::Rect{back->frame().x(), back->frame().y(), 60, 40}));
    EXPECT_EQ(back->titleForState(ui::ControlState::Normal), "B");
    EXPECT_EQ(back->titleForState(ui::ControlState::Highlighted), "B");
    // "B" is ordinary text that becomes the back symbol through the icon font, so title and font
    // have to be right together.
    EXPECT_TRUE(back->titleLabel()->font().isIconFont());
    EXPECT_EQ(back->titleLabel()->font().pointSize(), 30);
    EXPECT_EQ(back->currentTitleColor(), gfx::Color::white());
    EXPECT_EQ(back->contentHorizontalAlignment(), ui::ContentHorizontalAlignment::Right);
    EXPECT_EQ(back->titleEdgeInsets(), (gfx::EdgeInsets{0, -47, 0, 0}));
    // It stands in for the bar's own back button.
    EXPECT_EQ(nav->navigationBar()->backButton(), nullptr);
}

TEST_F(BaseScreen, TappingBackPopsAnimated) {
    auto top = std::make_shared<CountingScreen>();
    nav->pushViewController(top, false);
    ASSERT_TRUE(driver.tap(backButtonOf(top)));
    EXPECT_EQ(top->byButton, 1);
    // Read before the run loop moves: a pop without animation would already be over and fail here.
    EXPECT_TRUE(nav->isTransitioning());  // the pop is animated
    advance(ui::NavigationController::kTransitionDuration);
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(BaseScreen, SwipeRightPopsButTheRootStays) {
    auto top = std::make_shared<CountingScreen>();
    nav->pushViewController(top, false);
    // Nothing on the screen takes a left swipe, so the driver reports false. The count of 1 below
    // then comes from the right swipe alone.
    EXPECT_FALSE(driver.swipe(top->view(), Swipe::Left));
    ASSERT_TRUE(driver.swipe(top->view(), Swipe::Right));
    EXPECT_EQ(top->bySwipe, 1);
    advance(ui::NavigationController::kTransitionDuration);
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    // The root does recognise the swipe and counts it, but the stack must keep its last screen.
    ASSERT_TRUE(driver.swipe(root->view(), Swipe::Right));
    advance(ui::NavigationController::kTransitionDuration);
    EXPECT_EQ(root->bySwipe, 1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(BaseScreen, OutsideAStackBackAndSwipeDoNothing) {
    auto alone = std::make_shared<CountingScreen>();
    // Replacing the window's root leaves this screen with no navigation stack around it, so going
    // back has nothing to pop.
    window->setRootViewController(alone);
    auto back = backButtonOf(alone);
    ASSERT_TRUE(back);
    // The button exists on the navigation item, but no bar displays it here, so the event is sent
    // to it directly instead of through a driver tap.
    back->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_TRUE(driver.swipe(alone->view(), Swipe::Right));
    advance(1);
    EXPECT_EQ(alone->byButton, 1);
    EXPECT_EQ(alone->bySwipe, 1);
    EXPECT_EQ(window->rootViewController(), alone);
}

TEST_F(BaseScreen, BarsInTheAppStackAreStyled) {
    EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::LightContent);
    auto bar = nav->navigationBar();
    EXPECT_EQ(bar->titleColor(), gfx::Color::white());
    EXPECT_EQ(bar->titleFont().fontName(), "HelveticaNeue-Medium");
    EXPECT_EQ(bar->titleFont().pointSize(), 19);
    ASSERT_TRUE(bar->backgroundImage());
    EXPECT_EQ(bar->backgroundImage()->size(), (gfx::Size{320, 50}));
    EXPECT_EQ(bar->backgroundImage()->capInsets(), (gfx::EdgeInsets{1, 0, 1, 0}));
    ASSERT_TRUE(bar->shadowImage());
    EXPECT_EQ(bar->shadowImage()->pixel(0, 0).a(), 0);

    // The bar is drawn in the palette's red; a plain stack keeps the platform look.
    root->setTitle("Workouts");
    auto shot = driver.screenshot();
    ASSERT_TRUE(shot);
    // Frames are in points and the screenshot in pixels, so both coordinates are multiplied by the
    // scale: at scale 2, x = 5 becomes pixel 10. The sample lies near the bar's left end, 2 points
    // below its top, and may differ by two 8-bit colour steps.
    const double s = shot->scale();
    const gfx::Rect barFrame = bar->convertRectToView(bar->bounds(), nullptr);
    EXPECT_TRUE(shot->pixel(int(5 * s), int((barFrame.y() + 2) * s))
                    .isClose(UIColorCustomColor::topViewColor(), 2.0 / 255));
    // Styling was already set up in SetUp, so this also shows that it stays confined to the app's
    // own stack class.
    auto plain = ui::NavigationController::create(std::make_shared<BaseViewController>());
    EXPECT_NE(plain->navigationBar()->titleColor(), gfx::Color::white());
}

TEST(BarTitle, SizeFollowsTheDevice) {
    struct Case {
        bool pad;
        const char* system;
        double size;
    };
    // The system version matters on a pad only: 24 from version 7 on and 21 before it, while a
    // phone has 19 either way.
    const Case cases[] = {{false, "7.1", 19},
                          {false, "6.1", 19},
                          {true, "7.0", 24},
                          {true, "8.2", 24},
                          {true, "6.1", 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.pad ? "pad " : "phone ") << c.system);
        auto& device = ui::Device::current();
        c.pad ? device.setPad() : device.setPhone(568);
        device.setSystemVersion(c.system);
        // Setup runs again for each case after the device has changed, so it must be repeatable
        // and let the latest call decide.
        MyNavigationController::setup();
        auto nav = MyNavigationController::create(std::make_shared<BaseViewController>());
        EXPECT_EQ(nav->navigationBar()->titleFont().pointSize(), c.size);
        EXPECT_EQ(nav->navigationBar()->backgroundImage()->size().width, c.pad ? 1024 : 320);
    }
}

TEST_F(BaseScreen, ContentStartsBelowTheBarsNotUnderThem) {
    auto below = [this](const std::shared_ptr<BaseViewController>& screen) {
        SCOPED_TRACE(screen == root ? "root" : "pushed");
        auto view = screen->view();
        auto bar = nav->navigationBar();
        const double barBottom = bar->convertRectToView(bar->bounds(), window.get()).maxY();
        const auto content = view->convertRectToView(view->bounds(), window.get());
        // The content may start lower than the bar's bottom edge but not higher, while its own
        // bottom must meet the window's exactly. Both are converted to window coordinates first,
        // since the two views' bounds are not comparable.
        EXPECT_GE(content.y(), barBottom);
        EXPECT_DOUBLE_EQ(content.maxY(), window->bounds().maxY());
    };
    below(root);
    auto top = std::make_shared<CountingScreen>();
    nav->pushViewController(top, false);
    below(top);
}
