/*
 * Drives the social screens, their navigation stack, the tablet container, the loader and the
 * photo button in a test window, and checks state, frames and reference pictures. Probe screens
 * count the hooks that the frame calls on them. One fixture shows a root screen on a phone; a
 * second builds on it and puts a stack in a container on a landscape tablet, where page sheets
 * become a child panel. The tests advance the loop themselves, so a check right after a call sees
 * an animation under way. The device has to be set before a window is made.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "platform/base/Bundle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Stylesheet.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TerminalFrontEnd.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSTracker.h"
#include "social/frame/QVSCell.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSDefaultLoaderView.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSPhotoButton.h"
#include "social/frame/QVSViewController.h"
#include "social/frame/QVSocialCustomization.h"
#include "support/ScreenReference.h"

namespace {

// Built from this source's own path, so the pictures are looked up beside the test whatever name
// the rest of the path has.
const std::filesystem::path kReferences =
    std::filesystem::path(__FILE__).parent_path() / "data" / "reference";

// Stands in for a real screen: it counts the calls of the layout and button hooks, and lets a test
// choose the view's size and the page title to be tracked.
class ProbeScreen : public QVSViewController {
  public:
    std::string className() const override { return "ProbeScreen"; }
    // With a size set, a plain view of that size replaces the one the base class would load. The
    // loader and content view still turn up on it, so the base class must add them outside
    // loadView().
    void loadView() override {
        if (!viewSize) return QVSViewController::loadView();
        setView(std::make_shared<ui::View>(gfx::Rect{{0, 0}, *viewSize}));
    }
    // The layout hooks count without calling the base class, so the numbers tell how often the
    // frame asked for each layout.
    void layoutPortrait() override { ++portraitLayouts; }
    void layoutLandscape() override { ++landscapeLayouts; }
    std::string trackPageTitle() const override { return pageTitle; }
    void rightBarButtonTouched(const std::shared_ptr<ui::Control>&) override { ++rightTouches; }

    int portraitLayouts = 0;
    int landscapeLayouts = 0;
    int rightTouches = 0;
    // Left empty, the screen has nothing to track.
    std::string pageTitle;
    // Has an effect only if set before the view is first asked for, since loadView() reads it
    // once.
    std::optional<gfx::Size> viewSize;
};

// Records titles in the order they arrive; comparing the whole list also catches a title tracked
// twice.
class PageTracker : public QVSTracker {
  public:
    void trackPageWithTitle(const std::string& title) override { pages.push_back(title); }
    std::vector<std::string> pages;
};

std::shared_ptr<ui::BarButtonItem> leftItem(QVSViewController& screen) {
    return screen.navigationItem()->leftBarButtonItem();
}

// Gives an empty string when there is no left item or when the item has no custom view, so a check
// on the label fails with a readable message instead of reading through null.
std::string leftLabel(QVSViewController& screen) {
    auto item = leftItem(screen);
    return item && item->customView() ? item->customView()->accessibilityLabel() : "";
}

class SocialScreenFrame : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on the
    // stylesheet being loaded. It is loaded before a screen exists because sizes and pictures of
    // styled buttons come from it.
    void SetUp() override {
        auto path = base::Bundle::main()->pathForResource("Social", "nss");
        ASSERT_TRUE(path);
        ASSERT_TRUE(ui::Stylesheet::shared().loadFile(*path));
        QVSNavigationController::setup();
        usePhone();
    }

    void usePhone() { ui::Device::current().setPhone(568); }
    void usePadLandscape() {
        ui::Device::current().setPad();
        // Comes after setPad(), so that the landscape size is the one that stays in force.
        ui::Device::current().setScreenSize({1024, 768});
    }

    // Takes the screen bounds as they are now, so a change of device or screen size has to come
    // before the call. Calling it again replaces the window and leaves the new root as the screen
    // under test.
    void show(const std::shared_ptr<ui::ViewController>& root) {
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        settle();
    }
    static void settle() { ui::TestDriver::advance(1); }

    // Announces a keyboard without a field being edited. The rectangle starts where the keyboard's
    // top edge lies: a height of 352 on a screen 768 high gives y = 416. The notification is
    // posted to the default center with no sender.
    static void postKeyboard(const char* name, double height, double screenHeight) {
        base::Value info;
        info[ui::Keyboard::kFrameBeginUserInfoKey] =
            base::Value(base::Array{base::Value(0.0), base::Value(screenHeight - height),
                                    base::Value(1024.0), base::Value(height)});
        info[ui::Keyboard::kAnimationDurationUserInfoKey] = base::Value(0.25);
        base::NotificationCenter::defaultCenter().post(name, nullptr, info);
    }

    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

// --- Base screen -------------------------------------------------------------------------------

TEST_F(SocialScreenFrame, LoaderSitsCentredAboveTheContentView) {
    auto screen = std::make_shared<ProbeScreen>();
    // The loader is 60 by 60, so on this view it starts at ((320 - 60) / 2, (504 - 60) / 2) =
    // (130, 222).
    screen->viewSize = gfx::Size{320, 504};
    screen->view();
    ASSERT_TRUE(screen->loader());
    EXPECT_EQ(screen->loader()->frame(), (gfx::Rect{{130, 222}, {60, 60}}));
    ASSERT_TRUE(screen->contentView());
    EXPECT_EQ(screen->contentView()->frame(), (gfx::Rect{{0, 0}, {320, 504}}));
    const auto& subviews = screen->view()->subviews();
    auto contentAt = std::find(subviews.begin(), subviews.end(), screen->contentView());
    auto loaderAt = std::find(subviews.begin(), subviews.end(), screen->loader());
    // Subviews are drawn in list order, so a later place in the list means on top.
    EXPECT_LT(contentAt, loaderAt) << "the loader is drawn over the content";
    EXPECT_TRUE(screen->loader()->isHidden()) << "the loader shows only while it turns";

    // Odd differences are truncated before halving.
    auto odd = std::make_shared<ProbeScreen>();
    // 321 - 60 = 261 halves to 130, and 505.5 - 60 = 445.5 is cut to 445 and halves to 222, so the
    // loader lands on whole points, the same as on the even view.
    odd->viewSize = gfx::Size{321, 505.5};
    odd->view();
    EXPECT_EQ(odd->loader()->frame().origin, (gfx::Point{130, 222}));
}

TEST_F(SocialScreenFrame, BackgroundComesFromTheCustomization) {
    auto customization = QVSocialCustomization::customization();
    // By default the library's picture, tiled from the screen's top left.
    auto tiled = std::make_shared<ProbeScreen>();
    tiled->viewSize = gfx::Size{80, 40};
    tiled->view();
    auto tile = gfx::Image::named(QVSocialCustomization::kBackgroundPatternName);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tiled->view()->backgroundColor()->patternImage(), tile);
    // Drawn at scale 2, the 80 by 40 view becomes 160 by 80 pixels. The picture has to appear
    // there pixel for pixel, with no scaling.
    auto drawn = ui::Renderer::render(tiled->view(), 2);
    ASSERT_TRUE(drawn);
    const int side = tile->pixelWidth();
    // The first pixel, one inside and the tile's last corner; adding the tile's width to x reaches
    // the same pixel in its neighbour, which proves the repeat.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{5, 9}, std::pair{side - 1, side - 1}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(drawn->pixel(x, y), tile->pixel(x, y));
        EXPECT_EQ(drawn->pixel(x + side, y), tile->pixel(x, y)) << "the next tile";
    }

    // Set before the next screen is made, whose view then has to take the plain colour in place of
    // the picture.
    customization->setBackgroundColor(gfx::Color::rgba(0.2, 0.4, 0.6));
    auto screen = std::make_shared<ProbeScreen>();
    screen->view();
    EXPECT_EQ(screen->view()->backgroundColor(), gfx::Color::rgba(0.2, 0.4, 0.6));
    EXPECT_FALSE(screen->needsReload());
}

// The root of a stack shows a close button that dismisses the stack; a pushed screen a back
// button that pops; a left item set before the view loads stays.
TEST_F(SocialScreenFrame, BackOrCloseButtonFollowsTheStackDepth) {
    // A plain platform screen is needed underneath, because closing the stack means dismissing it
    // from whoever presented it.
    auto host = std::make_shared<ui::ViewController>();
    show(host);
    auto root = std::make_shared<ProbeScreen>();
    auto stack = QVSNavigationController::create(root);
    host->presentViewController(stack, false);
    settle();
    EXPECT_EQ(leftLabel(*root), "Close");

    auto pushed = std::make_shared<ProbeScreen>();
    stack->pushViewController(pushed, false);
    settle();
    EXPECT_EQ(leftLabel(*pushed), "Back");

    ASSERT_TRUE(driver.tap("Back"));
    settle();
    EXPECT_EQ(stack->viewControllers().size(), 1u);

    // Popping has uncovered the root again, so its own button is now the one to be found.
    ASSERT_TRUE(driver.tap("Close"));
    settle();
    EXPECT_EQ(host->presentedViewController(), nullptr);

    auto kept = std::make_shared<ProbeScreen>();
    auto own = std::make_shared<ui::BarButtonItem>("Skip", ui::BarButtonItem::Style::Plain,
                                                   ui::BarButtonItem::Action{});
    kept->navigationItem()->setLeftBarButtonItem(own);
    auto keptStack = QVSNavigationController::create(kept);
    host->presentViewController(keptStack, false);
    settle();
    // Compared by pointer, so a replacement with the same text would fail as well.
    EXPECT_EQ(leftItem(*kept), own);
}

TEST_F(SocialScreenFrame, RightSwipePopsOnlyAboveTheRoot) {
    auto root = std::make_shared<ProbeScreen>();
    auto stack = QVSNavigationController::create(root);
    show(stack);
    // Sends a right swipe to the first swipe recognizer found on the screen's own view and returns
    // what it answers; false also stands for a screen without one.
    auto swipeOn = [&](QVSViewController& screen) {
        for (const auto& r : screen.view()->gestureRecognizers()) {
            if (auto swipe = std::dynamic_pointer_cast<ui::SwipeGestureRecognizer>(r)) {
                return swipe->swipe(ui::SwipeGestureRecognizer::Direction::Right);
            }
        }
        return false;
    };
    // The root has the recognizer too and accepts the swipe. What differs is the effect: with one
    // screen in the stack, nothing is popped.
    EXPECT_TRUE(swipeOn(*root));
    settle();
    EXPECT_EQ(stack->viewControllers().size(), 1u);

    auto pushed = std::make_shared<ProbeScreen>();
    stack->pushViewController(pushed, false);
    settle();
    EXPECT_TRUE(swipeOn(*pushed));
    settle();
    EXPECT_EQ(stack->viewControllers().size(), 1u);
}

TEST_F(SocialScreenFrame, RotationRulesByDevice) {
    struct Case {
        bool pad;
        unsigned mask;
        bool autorotates;
        bool landscapeAllowed;
    };
    // A phone is held to portrait and does not rotate; a tablet takes each orientation. The device
    // is switched before the screen and its stack are made.
    for (Case c : {Case{false, ui::InterfaceOrientation::Portrait, false, false},
                   Case{true, ui::InterfaceOrientation::All, true, true}}) {
        SCOPED_TRACE(c.pad ? "tablet" : "phone");
        if (c.pad) {
            ui::Device::current().setPad();
        } else {
            usePhone();
        }
        auto screen = std::make_shared<ProbeScreen>();
        EXPECT_EQ(screen->supportedInterfaceOrientations(), c.mask);
        EXPECT_EQ(screen->shouldAutorotate(), c.autorotates);
        EXPECT_TRUE(
            screen->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::Portrait));
        EXPECT_EQ(
            screen->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft),
            c.landscapeAllowed);
        // The social stack asks its top screen.
        auto stack = QVSNavigationController::create(screen);
        // Asked of the stack this time, which has to give the same answers as the screen it holds.
        EXPECT_EQ(stack->supportedInterfaceOrientations(), c.mask);
        EXPECT_EQ(stack->shouldAutorotate(), c.autorotates);
    }
}

TEST_F(SocialScreenFrame, LayoutHooksFollowTheOrientation) {
    auto screen = std::make_shared<ProbeScreen>();
    // A rotation can arrive before there is a view to lay out, and it must not load or lay out
    // anything.
    screen->willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft, 0.3);
    EXPECT_EQ(screen->landscapeLayouts, 0) << "nothing before the view is loaded";
    show(screen);
    // Appearing upright counts as the first portrait layout, which is why the count below ends at
    // 2 and not at 1.
    EXPECT_EQ(screen->portraitLayouts, 1);
    screen->willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation::LandscapeRight,
                                                      0.3);
    // Upside down is still upright for the layout, so it calls the portrait hook.
    screen->willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation::PortraitUpsideDown,
                                                      0.3);
    EXPECT_EQ(screen->landscapeLayouts, 1);
    EXPECT_EQ(screen->portraitLayouts, 2);
}

// A panel or sheet that takes its size after the screen appeared has it laid out again, once per
// new size; a layout pass at the same size does not.
TEST_F(SocialScreenFrame, ANewSizeAfterAppearingLaysTheScreenOutAgain) {
    auto screen = std::make_shared<ProbeScreen>();
    show(screen);
    ASSERT_EQ(screen->portraitLayouts, 1);
    // A size that differs from the window's leads to one more layout, from 1 to 2. The pass forced
    // below at the same size leaves the count at 2, so it is the change of size that matters, not
    // the pass.
    screen->view()->setFrame({0, 0, 300, 400});
    screen->view()->layoutIfNeeded();
    EXPECT_EQ(screen->portraitLayouts, 2);
    screen->view()->setNeedsLayout();
    screen->view()->layoutIfNeeded();
    EXPECT_EQ(screen->portraitLayouts, 2);
}

// The style in force before a social stack came up returns when the whole stack goes, not when
// a screen is merely popped.
TEST_F(SocialScreenFrame, StatusBarStyleComesBackWhenTheStackCloses) {
    auto& app = ui::Application::shared();
    // Differs from the style that the stack sets, so that its return can be seen at the end.
    app.setStatusBarStyle(ui::StatusBarStyle::LightContent);
    auto host = std::make_shared<ui::ViewController>();
    show(host);
    auto root = std::make_shared<ProbeScreen>();
    auto stack = QVSNavigationController::create(root);
    host->presentViewController(stack, true);
    settle();
    EXPECT_EQ(app.statusBarStyle(), ui::StatusBarStyle::Default);

    // Pushing and popping makes screens appear and disappear just as closing does; the check after
    // it makes sure that this alone does not bring the old style back.
    stack->pushViewController(std::make_shared<ProbeScreen>(), true);
    settle();
    stack->popViewControllerAnimated(true);
    settle();
    EXPECT_EQ(app.statusBarStyle(), ui::StatusBarStyle::Default);

    root->closeButtonTouched(nullptr);
    settle();
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_EQ(app.statusBarStyle(), ui::StatusBarStyle::LightContent);
}

TEST_F(SocialScreenFrame, PageTitleIsTrackedWhenTheScreenAppears) {
    auto tracker = std::make_shared<PageTracker>();
    QVSAppManager::manager()->setTracker(tracker);
    auto quiet = std::make_shared<ProbeScreen>();
    // Shown first with the same tracker, so the exact list at the end also proves that this screen
    // added nothing later.
    show(quiet);
    EXPECT_TRUE(tracker->pages.empty()) << "no title, no tracking";
    auto titled = std::make_shared<ProbeScreen>();
    titled->pageTitle = "Feed";
    show(titled);
    EXPECT_EQ(tracker->pages, std::vector<std::string>{"Feed"});
}

// A bar button keeps its picture's width for a short title and grows past it to show a long one
// whole, with room either side.
TEST_F(SocialScreenFrame, BarButtonWithTitleGrowsOnlyPastTheImage) {
    auto screen = std::make_shared<ProbeScreen>();
    auto image = gfx::Image::named(QVSViewController::kBarButtonImageName);
    ASSERT_TRUE(image);
    struct Case {
        std::string title;
        bool grows;
    };
    for (const auto& c : {Case{"OK", false}, Case{"Invite all your friends now", true}}) {
        SCOPED_TRACE(c.title);
        auto button = screen->barButtonWithTitle(c.title);
        // Compares two truth values: the button must be wider than its picture for the long title
        // and must not be for the short one.
        EXPECT_EQ(button->frame().size.width > image->size().width, c.grows);
        const gfx::Rect title = button->titleRect();
        // At least 4 points stay free on either side of the title, measured on the title as laid
        // out and not on the button's width alone.
        EXPECT_GE(title.minX(), button->bounds().minX() + 4) << title.description();
        EXPECT_LE(title.maxX(), button->bounds().maxX() - 4) << title.description();
        EXPECT_EQ(button->frame().size.height, image->size().height);
        EXPECT_EQ(button->frame().origin, (gfx::Point{0, 0}));
        EXPECT_EQ(button->currentTitle(), c.title);
        EXPECT_EQ(button->currentBackgroundImage(), image);
    }
    screen->addRightBarButtonWithTitle("Done");
    auto item = screen->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(item && item->customView());
    auto done = std::dynamic_pointer_cast<ui::Button>(item->customView());
    ASSERT_TRUE(done);
    // Fires the button's action directly, with no window or tap, to check that it leads to the
    // screen's own right button hook.
    done->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(screen->rightTouches, 1);
}

// A styled bar button has the look of its style alone: the profile's Edit its red frame, the
// likers' heart its picture, with no plain bar button's bevel under them.
TEST_F(SocialScreenFrame, StyledBarButtonsDrawNoBevel) {
    // One case has a title and no picture, the other a picture and no title, so both kinds of
    // styled button are covered. The sizes are the ones expected from the style.
    struct Case {
        const char* style;
        std::optional<std::string> title;
        gfx::Size size;
        bool image;
    };
    const Case cases[] = {
        {"userProfile-editButton", "Edit", {90, 30}, false},  // a phone's, beside the title
        {"likesView-likeButton", std::nullopt, {30, 30}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        auto screen = std::make_shared<ProbeScreen>();
        screen->addRightBarButtonWithTitle(c.title.value_or(""), c.style);
        auto item = screen->navigationItem()->rightBarButtonItem();
        ASSERT_TRUE(item);
        auto button = std::dynamic_pointer_cast<ui::Button>(item->customView());
        ASSERT_TRUE(button);
        // The bevel is a background picture, so a styled button must have none, even where it has
        // a picture of its own.
        EXPECT_FALSE(button->currentBackgroundImage());
        EXPECT_EQ(button->frame().size, c.size);
        EXPECT_EQ(bool(button->currentImage()), c.image);
    }
}

TEST_F(SocialScreenFrame, WelcomeFlagIsWrittenOnce) {
    auto screen = std::make_shared<ProbeScreen>();
    // Needs user defaults that do not hold the flag yet, or the first check fails before anything
    // has been shown.
    EXPECT_FALSE(screen->welcomeViewIsPresented());
    screen->showWelcomeControllerIfNeededAnimated(true);
    EXPECT_TRUE(screen->welcomeViewIsPresented());
    // Kept on disk at once: a fresh read sees it.
    base::UserDefaults::resetStandard();
    EXPECT_TRUE(
        base::UserDefaults::standard()->boolValue(QVSViewController::kWelcomeViewPresentedKey));
}

TEST_F(SocialScreenFrame, OnePopoverAtATime) {
    auto screen = std::make_shared<ProbeScreen>();
    show(screen);
    auto first =
        screen->defaultPopoverWithContentController(std::make_shared<ui::ViewController>());
    first->presentPopoverFromRect({{10, 10}, {40, 40}}, screen->view(), false);
    EXPECT_TRUE(first->isPopoverVisible());
    // Asking for a new popover is enough to close the old one; the second has not been presented
    // yet when the next check runs.
    auto second =
        screen->defaultPopoverWithContentController(std::make_shared<ui::ViewController>());
    EXPECT_FALSE(first->isPopoverVisible()) << "the new popover replaces the shown one";
    EXPECT_EQ(screen->defaultPopover(), second);

    second->presentPopoverFromRect({{10, 10}, {40, 40}}, screen->view(), false);
    // Closing by the user must also clear the screen's reference, or the screen would go on
    // handing out a popover that is gone.
    second->dismissByUser();
    EXPECT_EQ(screen->defaultPopover(), nullptr) << "a popover closed by the user is forgotten";

    auto third =
        screen->defaultPopoverWithContentController(std::make_shared<ui::ViewController>());
    third->presentPopoverFromRect({{10, 10}, {40, 40}}, screen->view(), false);
    // Plays the screen's disappearance without another screen: the first false means that it is
    // leaving, the second that it does so without animation.
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    EXPECT_FALSE(third->isPopoverVisible()) << "leaving the screen hides it";
    EXPECT_EQ(screen->defaultPopover(), nullptr);
}

// --- Tablet: the container's panel -------------------------------------------------------------

class SocialContainer : public SocialScreenFrame {
  protected:
    void SetUp() override {
        // The base setup chooses a phone, so the tablet has to be chosen after it and before the
        // container and window are made.
        SocialScreenFrame::SetUp();
        usePadLandscape();
        rootScreen = std::make_shared<ProbeScreen>();
        rootStack = QVSNavigationController::create(rootScreen);
        container = QVSContainerController::create(rootStack);
        show(container);
    }

    // Null once the container has no child. It asks for the view only if loaded, so that looking
    // at the panel does not load it as a side effect.
    std::shared_ptr<ui::View> panel() const {
        return container->childController() ? container->childController()->viewIfLoaded()
                                            : nullptr;
    }

    std::shared_ptr<ProbeScreen> rootScreen;
    std::shared_ptr<QVSNavigationController> rootStack;
    std::shared_ptr<QVSContainerController> container;
};

TEST_F(SocialContainer, PanelIsCentredForEachOrientation) {
    container->presentModalControllerAsChild(std::make_shared<ProbeScreen>(), false);
    ASSERT_TRUE(panel());
    // Centred on 1024 by 768: (1024 - 892) / 2 = 66 and (768 - 610) / 2 = 79.
    EXPECT_EQ(panel()->frame(), (gfx::Rect{{66, 79}, {892, 610}}));
    EXPECT_TRUE(panel()->clipsToBounds());
    ASSERT_TRUE(container->shadowView());
    EXPECT_DOUBLE_EQ(container->shadowView()->alpha(), QVSContainerController::kShadowAlpha);
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden() == false) << "landscape shows it";

    // The orientation is passed in while the screen keeps its landscape size, so the upright panel
    // is centred on it and sticks out: (1024 - 600) / 2 = 212 and (768 - 1024) / 2 = -128.
    container->layoutModalController(ui::InterfaceOrientation::Portrait);
    EXPECT_EQ(panel()->frame().size, (gfx::Size{600, 1024}));
    EXPECT_EQ(panel()->frame().origin, (gfx::Point{212, -128}));

    ui::Device::current().setScreenSize({768, 1024});
    auto portrait = QVSContainerController::create(std::make_shared<ProbeScreen>());
    show(portrait);
    portrait->presentModalControllerAsChild(std::make_shared<ProbeScreen>(), false);
    // On an upright screen the panel is as high as the screen, so y is 0, and (768 - 600) / 2 = 84
    // centres it sideways.
    EXPECT_EQ(portrait->childController()->view()->frame(), (gfx::Rect{{84, 0}, {600, 1024}}));
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden()) << "portrait hides it";
}

// Upright, the panel hides the status bar for itself: the stack under the shade keeps its bar
// where it was, and goes on with the status bar when the panel has gone.
TEST_F(SocialContainer, AnUprightPanelLeavesTheBarUnderTheShadeInPlace) {
    // Changed after the fixture has shown its landscape container, so the test makes an upright
    // one of its own and shows that instead.
    ui::Device::current().setScreenSize({768, 1024});
    auto stack = QVSNavigationController::create(std::make_shared<ProbeScreen>());
    auto portrait = QVSContainerController::create(stack);
    show(portrait);
    settle();
    window->layoutIfNeeded();
    const gfx::Rect bar = stack->navigationBar()->frame();
    // The bar begins below the 20 points of the status bar. This place is the yardstick for the
    // checks in the loop.
    ASSERT_EQ(bar.y(), 20);
    // Runs the panel up and down twice on the same container, so the second round also shows that
    // the first one left nothing behind.
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        portrait->presentModalControllerAsChild(std::make_shared<ProbeScreen>(), animated);
        settle();
        // Forces the pending layout before the frame is read; without it, a bar that would move
        // because the status bar is hidden might still show its old place.
        window->layoutIfNeeded();
        ASSERT_TRUE(ui::Application::shared().isStatusBarHidden());
        EXPECT_EQ(stack->navigationBar()->frame(), bar);
        portrait->dismissModalControllerAsChild(animated);
        settle();
        window->layoutIfNeeded();
        EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
        EXPECT_EQ(stack->navigationBar()->frame(), bar);
    }
    // Without a panel the stack follows the status bar again.
    ui::Application::shared().setStatusBarHidden(true);
    window->layoutIfNeeded();
    EXPECT_EQ(stack->navigationBar()->frame().y(), 0);
    // The setting belongs to the shared application object, so it is put back after use.
    ui::Application::shared().setStatusBarHidden(false);
}

TEST_F(SocialContainer, ShadeButtonsSitAtTheTopCorners) {
    container->presentModalControllerAsChild(std::make_shared<ProbeScreen>(), false);
    auto close = container->modalCloseButton();
    auto back = container->modalBackButton();
    ASSERT_TRUE(close && back);
    EXPECT_EQ(close->superview(), container->shadowView());
    // Measured from the button's own width, so its right edge stays 20 points from the screen's,
    // just as the back button starts 20 points from the left.
    EXPECT_EQ(close->frame().origin, (gfx::Point{1024 - close->frame().size.width - 20,
                                                 QVSContainerController::kButtonTop}));
    EXPECT_EQ(back->frame().origin, (gfx::Point{20, QVSContainerController::kButtonTop}));
    // Below the bar of the screen under the panel, and its status band.
    EXPECT_GE(QVSContainerController::kButtonTop, 20 + ui::NavigationBar::kHeight);
    // A button of width 0 would still pass the check on its place, at x = 1004, so its width is
    // checked apart from it.
    EXPECT_GT(close->frame().size.width, 0) << "sized by its style";
}

// A page sheet presented from a screen inside the container becomes the panel; the completion
// runs at once, before the slide-in ends.
TEST_F(SocialContainer, PageSheetPresentationBecomesThePanel) {
    auto sheet = std::make_shared<ProbeScreen>();
    // This style is what sends the presentation to the container; it has to be set before the
    // sheet is presented.
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    int completions = 0;
    rootScreen->presentViewController(sheet, true, [&] { ++completions; });
    // Checked before the loop is advanced, so the completion must have run inside the call itself.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(container->childController(), sheet);
    // The sheet is the container's child and not a platform presentation, so the presenting screen
    // reports none.
    EXPECT_EQ(rootScreen->presentedViewController(), nullptr);
    EXPECT_GT(ui::View::runningAnimationCount(), 0) << "the panel is still sliding in";
    ui::TestDriver::advance(QVSContainerController::kTransitionDuration);
    EXPECT_EQ(panel()->frame(), (gfx::Rect{{66, 79}, {892, 610}}));

    // A full-screen presentation is the platform's.
    auto full = std::make_shared<ProbeScreen>();
    rootScreen->presentViewController(full, false);
    // The platform records the presentation on the stack that holds the screen, so that is where
    // it is looked for.
    EXPECT_EQ(rootScreen->navigationController()->presentedViewController(), full);
}

// Callers that hold only a platform screen (a rate prompt's presenter) keep the tablet rule.
TEST_F(SocialContainer, PresentingThroughThePlatformTypeKeepsTheRule) {
    auto inner = std::make_shared<ProbeScreen>();
    auto sheet = QVSNavigationController::create(inner);
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    // Holds the screen by its platform base type, so the container rule is reached only if the
    // call is virtual and the social override runs.
    std::shared_ptr<ui::ViewController> presenter = rootScreen;
    int completions = 0;
    presenter->presentViewController(sheet, true, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(container->childController(), sheet);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    ui::TestDriver::advance(QVSContainerController::kTransitionDuration);

    std::shared_ptr<ui::ViewController> panelScreen = inner;
    panelScreen->dismissViewControllerAnimated(true, [&] { ++completions; });
    // Counts on from 1: the closing completion too runs before the slide-out has had time to end.
    EXPECT_EQ(completions, 2);
    ui::TestDriver::advance(QVSContainerController::kTransitionDuration);
    // The child is let go when the slide-out is over, hence the advance by one transition before
    // this check.
    EXPECT_EQ(container->childController(), nullptr);
}

TEST_F(SocialContainer, ClosingThePanelFromItsScreenEmptiesTheContainer) {
    auto inner = std::make_shared<ProbeScreen>();
    auto sheet = QVSNavigationController::create(inner);
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    rootScreen->presentViewController(sheet, false);
    settle();
    int completions = 0;
    // Called on the screen inside the stack, not on the stack or the container, yet it has to
    // clear the panel, its shade and the link to the parent.
    inner->dismissViewControllerAnimated(true, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    ui::TestDriver::advance(QVSContainerController::kTransitionDuration);
    EXPECT_EQ(container->childController(), nullptr);
    EXPECT_EQ(container->shadowView(), nullptr);
    EXPECT_EQ(sheet->parentViewController(), nullptr);
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
}

TEST_F(SocialContainer, BackButtonFollowsThePanelStack) {
    auto sheet = QVSNavigationController::create(std::make_shared<ProbeScreen>());
    container->presentModalControllerAsChild(sheet, false);
    settle();
    auto back = container->modalBackButton();
    EXPECT_TRUE(back->isHidden()) << "one screen: nothing to go back to";
    // Animated, so the check on the back button waits for settle(); the button follows the depth
    // of the panel's stack and shows from the second screen on.
    sheet->pushViewController(std::make_shared<ProbeScreen>(), true);
    settle();
    EXPECT_FALSE(back->isHidden());
    // Tapped as a view and not by its label, so that it cannot be mixed up with a back button in
    // the panel's own bar.
    ASSERT_TRUE(driver.tap(back));
    settle();
    EXPECT_EQ(sheet->viewControllers().size(), 1u);
    EXPECT_TRUE(back->isHidden());
    ASSERT_TRUE(driver.tap(container->modalCloseButton()));
    settle();
    EXPECT_EQ(container->childController(), nullptr);
}

TEST_F(SocialContainer, SecondChildReplacesTheFirstAtOnce) {
    auto first = std::make_shared<ProbeScreen>();
    auto second = std::make_shared<ProbeScreen>();
    container->presentModalControllerAsChild(first, true);
    container->presentModalControllerAsChild(second, true);
    // Checked before the loop is advanced: the first panel leaves without a slide, even though its
    // own slide-in was still running.
    EXPECT_EQ(first->parentViewController(), nullptr);
    EXPECT_EQ(first->viewIfLoaded()->superview(), nullptr);
    EXPECT_EQ(container->childController(), second);
    ui::TestDriver::advance(QVSContainerController::kTransitionDuration);
    // Each panel comes with a shade, so a count of 2 would mean that the first one's shade was
    // left behind under the second.
    int shades = 0;
    for (const auto& v : container->view()->subviews())
        if (std::dynamic_pointer_cast<QVSShadowView>(v)) ++shades;
    EXPECT_EQ(shades, 1);
}

TEST_F(SocialContainer, KeyboardMovesThePanel) {
    struct Case {
        std::string name;
        gfx::Size screen;
        bool toBottom;
        double keyboard;
        double restingY;
        double shownY;
    };
    // To the bottom means that the panel's lower edge meets the keyboard: 768 - 352 = 416 and 416
    // - 610 = -194. Upright, it is 1024 - 264 - 1024 = -264. With the flag off, the landscape
    // panel goes to the top, y = 0, and the upright one stays.
    const Case cases[] = {
        {"landscape, to bottom", {1024, 768}, true, 352, 79, -194},
        {"landscape, to top", {1024, 768}, false, 352, 79, 0},
        {"portrait, up by the keyboard", {768, 1024}, true, 264, 0, -264},
        {"portrait, stays", {768, 1024}, false, 264, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Device::current().setScreenSize(c.screen);
        auto shown = QVSContainerController::create(std::make_shared<ProbeScreen>());
        show(shown);
        shown->presentModalControllerAsChild(std::make_shared<ProbeScreen>(), false);
        auto moved = shown->childController()->view();
        // Set once the panel is up and before the keyboard comes, because the flag is read when
        // the panel is moved.
        shown->setKeyboardToBottom(c.toBottom);
        postKeyboard(ui::Keyboard::kWillShowNotification, c.keyboard, c.screen.height);
        EXPECT_TRUE(shown->keyboardActive());
        // Read straight after the post, with no advance of the loop, so the panel's new frame has
        // to be in place by then.
        EXPECT_EQ(moved->frame().origin.y, c.shownY);
        if (c.toBottom) {
            EXPECT_EQ(moved->frame().maxY(), c.screen.height - c.keyboard)
                << "rests on the keyboard";
        }
        postKeyboard(ui::Keyboard::kWillHideNotification, c.keyboard, c.screen.height);
        EXPECT_FALSE(shown->keyboardActive());
        EXPECT_EQ(moved->frame().origin.y, c.restingY);
        // Removed without animation, so the flag can be checked at once. In the cases that turned
        // it off, this shows that it goes back to true.
        shown->dismissModalControllerAsChild(false);
        EXPECT_TRUE(shown->keyboardToBottom()) << "every removal resets it";
    }
}

// Upright, a field being typed in moves the panel only as far as the field needs to show above
// the keyboard (at 760): never past the window's top for a margin, and back when it hides.
TEST_F(SocialContainer, UprightKeyboardMovesThePanelOnlyAsFarAsItsFieldNeeds) {
    struct Case {
        const char* name;
        double fieldBottom;  // in the panel
        double shownY;
    };
    // The keyboard's top is at 1024 - 264 = 760. A field ending at 900 moves the panel by 760 -
    // 900 = -140 and one at 1024 by -264. One ending at 757 has 3 points to spare and one at 760
    // just fits, so neither moves it.
    const Case cases[] = {
        {"above the keyboard", 757, 0},
        {"on the keyboard's top", 760, 0},
        {"under the keyboard", 900, -140},
        {"at the panel's end", 1024, -264},
    };
    ui::Device::current().setScreenSize({768, 1024});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = QVSContainerController::create(std::make_shared<ProbeScreen>());
        show(shown);
        auto screen = std::make_shared<ProbeScreen>();
        shown->presentModalControllerAsChild(screen, false);
        auto moved = screen->view();
        const gfx::Rect resting = moved->frame();
        // The panel rests at y = 0, so distances in the panel and in the window are the same
        // before it moves.
        ASSERT_EQ(resting.minY(), 0);
        // The field is 40 high, so its top is placed 40 above the bottom that the case names.
        auto field = std::make_shared<ui::TextField>(gfx::Rect{20, c.fieldBottom - 40, 200, 40});
        moved->addSubview(field);
        // Taking the focus brings the keyboard up by itself; no notification is posted by hand
        // before the first check.
        ASSERT_TRUE(field->becomeFirstResponder());
        EXPECT_EQ(moved->frame().minY(), c.shownY);
        // Told again (another field, the same keyboard): it stays.
        postKeyboard(ui::Keyboard::kWillShowNotification, 264, 1024);
        EXPECT_EQ(moved->frame().minY(), c.shownY);
        ui::Keyboard::resign(field.get());
        // Compares the whole frame, so a panel that came back in the right place with another size
        // would fail.
        EXPECT_EQ(moved->frame(), resting);
        shown->dismissModalControllerAsChild(false);
    }
}

TEST_F(SocialContainer, KeyboardWithoutAPanelChangesNothing) {
    postKeyboard(ui::Keyboard::kWillShowNotification, 352, 768);
    EXPECT_FALSE(container->keyboardActive());
    // The root stack still fills the screen: without a panel, the container must leave its main
    // content alone.
    EXPECT_EQ(rootStack->view()->frame(), (gfx::Rect{{0, 0}, {1024, 768}}));
}

// With the keyboard up a touch on the shade only ends editing; the next one closes the panel.
TEST_F(SocialContainer, ShadeTouchEndsEditingBeforeClosing) {
    auto screen = std::make_shared<ProbeScreen>();
    container->presentModalControllerAsChild(screen, false);
    auto field = std::make_shared<ui::TextField>(gfx::Rect{{20, 20}, {200, 30}});
    screen->contentView()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    // The field's focus has already told the container about the keyboard; the first touch below
    // depends on it.
    ASSERT_TRUE(container->keyboardActive());
    // Calls the shade's touch handler directly. While the keyboard is up it takes the focus away
    // and leaves the panel where it is.
    container->shadowView()->touchesBegan();
    EXPECT_EQ(ui::Keyboard::firstResponder(), nullptr);
    EXPECT_FALSE(container->keyboardActive());
    EXPECT_EQ(container->childController(), screen);
    // The same call now finds no keyboard, so it closes the panel, which is gone after one
    // transition.
    container->shadowView()->touchesBegan();
    ui::TestDriver::advance(QVSContainerController::kTransitionDuration);
    EXPECT_EQ(container->childController(), nullptr);
}

TEST_F(SocialContainer, ModalPushByDevice) {
    // Tablet, outside a page sheet: a stack of its own in the panel, bar hidden.
    auto pushed = std::make_shared<ProbeScreen>();
    // The call makes the stack and the sheet itself; the screen passed in is a bare one.
    rootScreen->pushControllerModalOnPad(pushed);
    auto sheet = std::dynamic_pointer_cast<QVSNavigationController>(container->childController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->topViewController(), pushed);
    EXPECT_TRUE(sheet->isNavigationBarHidden());
    EXPECT_EQ(sheet->modalPresentationStyle(), ui::ModalPresentationStyle::PageSheet);
    settle();
    // Inside that page sheet: the next one joins it.
    auto next = std::make_shared<ProbeScreen>();
    pushed->pushControllerModalOnPad(next);
    settle();
    EXPECT_EQ(sheet->topViewController(), next);
    // The panel must still be the same stack. A second sheet would have replaced it instead of
    // adding a screen to it.
    EXPECT_EQ(container->childController(), sheet);

    // A phone pushes.
    usePhone();
    auto phoneRoot = std::make_shared<ProbeScreen>();
    auto phoneStack = QVSNavigationController::create(phoneRoot);
    show(phoneStack);
    auto onPhone = std::make_shared<ProbeScreen>();
    phoneRoot->pushControllerModalOnPad(onPhone);
    settle();
    // The same call on a phone gives a plain push on the stack that the screen is in.
    EXPECT_EQ(phoneStack->topViewController(), onPhone);
}

// --- Loader ------------------------------------------------------------------------------------

TEST_F(SocialScreenFrame, LoaderStepsEveryTenthOfASecondUntilStopped) {
    auto loader = std::make_shared<QVSDefaultLoaderView>(gfx::Rect{{0, 0}, {60, 60}});
    loader->startAnimating();
    EXPECT_TRUE(loader->isAnimating());
    EXPECT_TRUE(loader->isHidden()) << "it shows on the next turn of the loop";
    // Advancing by 0 runs what is due without letting time pass, so the loader shows but has not
    // taken a step yet.
    base::RunLoop::main().advance(0);
    EXPECT_FALSE(loader->isHidden());
    EXPECT_EQ(loader->sideIndex(), 0);
    // There are six segments. The one at the current index is full, the one before it, 5 by
    // wrapping round, is at 0.9, and the fade runs on down to 0.2 at segment 1, the furthest
    // behind.
    EXPECT_DOUBLE_EQ(loader->segmentAlpha(0), 1.0);
    EXPECT_DOUBLE_EQ(loader->segmentAlpha(5), 0.9);
    EXPECT_DOUBLE_EQ(loader->segmentAlpha(1), 0.2);
    // Seven steps go once round and one further: after step 6 the index is 0 again, and after step
    // 7 it is 1.
    for (int step = 1; step <= 7; ++step) {
        // A hair past each step, so that sums of tenths do not fall short of the timer.
        ui::TestDriver::advance(QVSDefaultLoaderView::kStepInterval + 1e-6);
        EXPECT_EQ(loader->sideIndex(), step % 6) << "step " << step;
    }
    // A second start must neither reset the index to 0 nor add a second timer.
    loader->startAnimating();
    EXPECT_EQ(loader->sideIndex(), 1) << "starting again while running changes nothing";
    loader->stopAnimating();
    EXPECT_TRUE(loader->isHidden());
    EXPECT_EQ(loader->timer(), nullptr);
    // A timer still running would take about ten steps in this time and leave the index at (1 +
    // 10) % 6 = 5.
    ui::TestDriver::advance(1);
    EXPECT_EQ(loader->sideIndex(), 1);
}

TEST_F(SocialScreenFrame, LoaderStoppedBeforeItsFirstTurnStaysStopped) {
    auto idle = std::make_shared<QVSDefaultLoaderView>();
    // Stopping a loader that was never started has to be harmless and leave it hidden.
    idle->stopAnimating();
    EXPECT_TRUE(idle->isHidden());
    EXPECT_EQ(idle->timer(), nullptr);

    auto loader = std::make_shared<QVSDefaultLoaderView>();
    loader->startAnimating();
    // The loop has not turned since the start, so showing the loader is still pending. Stopping
    // has to cancel it, or the loader would appear with nobody left to stop it.
    loader->stopAnimating();
    ui::TestDriver::advance(1);
    EXPECT_TRUE(loader->isHidden());
    EXPECT_EQ(loader->timer(), nullptr);
    EXPECT_EQ(loader->sideIndex(), 0);
}

TEST_F(SocialScreenFrame, LoaderGoingAwayStopsItsTimer) {
    auto loader = std::make_shared<QVSDefaultLoaderView>();
    loader->startAnimating();
    base::RunLoop::main().advance(0);
    // Held weakly, so that the test itself does not keep the timer alive.
    std::weak_ptr<base::Timer> timer = loader->timer();
    ASSERT_TRUE(timer.lock());
    // Drops the one reference the test holds. If the timer held its loader strongly, the loader
    // would live on and the timer would still be valid below.
    loader.reset();
    ui::TestDriver::advance(0.5);
    auto left = timer.lock();
    // Either outcome is fine: the timer may be gone, or still be held somewhere but no longer
    // valid.
    EXPECT_TRUE(!left || !left->isValid());
}

// --- Reference screenshots ---------------------------------------------------------------------

TEST_F(SocialScreenFrame, ScreenshotsOfTheFrame) {
    auto host = std::make_shared<ui::ViewController>();
    show(host);
    auto root = std::make_shared<ProbeScreen>();
    root->setTitle("Social");
    root->addRightBarButtonWithTitle("Done");
    auto stack = QVSNavigationController::create(root);
    host->presentViewController(stack, false);
    settle();
    EXPECT_TRUE(driver.shows("Done"));
    EXPECT_TRUE(testsupport::matchesReference(driver, kReferences, "social_screen_phone"));

    auto loading = std::make_shared<ProbeScreen>();
    // The first screen has been shown by now, so the new colour is there for the loading screen
    // made in this part.
    QVSocialCustomization::customization()->setBackgroundColor(gfx::Color::rgba(0.2, 0.3, 0.4));
    auto loadingStack = QVSNavigationController::create(loading);
    // The host is freed first, without animation, so that it can present the second stack in the
    // next call.
    stack->dismissViewControllerAnimated(false);
    host->presentViewController(loadingStack, false);
    settle();
    loading->loader()->startAnimating();
    // The times fall halfway between steps: 0.25, then 0.45, then 0.65. Rounding in the timer can
    // therefore not change the step, and the picture is taken after six steps, with the index back
    // at 0.
    ui::TestDriver::advance(0.25);
    std::string turning = driver.describe();
    EXPECT_NE(turning.find("loading"), std::string::npos) << turning;
    ui::TestDriver::advance(0.2);
    EXPECT_EQ(driver.describe(), turning) << "the steps alone do not change the screen's text";
    ui::TestDriver::advance(0.2);
    EXPECT_TRUE(testsupport::matchesReference(driver, kReferences, "social_loader_phone"));
}

TEST_F(SocialContainer, ScreenshotOfThePanelOnATablet) {
    rootScreen->setTitle("Feed");
    auto sheetRoot = std::make_shared<ProbeScreen>();
    sheetRoot->setTitle("Photo");
    auto sheet = QVSNavigationController::create(sheetRoot);
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    rootScreen->presentViewController(sheet, true);
    // Pushed while the sheet is still sliding in. The settle() below waits for both, so the
    // picture shows the panel at rest with its second screen on top.
    sheet->pushViewController(std::make_shared<ProbeScreen>(), false);
    settle();
    EXPECT_TRUE(testsupport::matchesReference(driver, kReferences, "social_container_tablet"));
}

}  // namespace

namespace {

TEST_F(SocialContainer, RotationRelaysThePanelAndTheStatusBar) {
    auto inner = std::make_shared<ProbeScreen>();
    container->presentModalControllerAsChild(QVSNavigationController::create(inner), false);
    settle();
    // The count so far depends on how the panel came up, so the check below looks at the
    // difference of one and not at a fixed number.
    int landscapeBefore = inner->landscapeLayouts;
    // Called directly on the container while the screen keeps its size. The call has to travel
    // through the panel's stack to the screen inside, whose portrait count goes to 1.
    container->willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation::Portrait, 0.3);
    EXPECT_EQ(panel()->frame().size, QVSContainerController::kPortraitPanelSize);
    EXPECT_EQ(inner->portraitLayouts, 1);
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden()) << "portrait hides it";
    container->willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation::LandscapeRight,
                                                         0.3);
    EXPECT_EQ(panel()->frame().size, QVSContainerController::kLandscapePanelSize);
    EXPECT_EQ(inner->landscapeLayouts, landscapeBefore + 1);
    // Turning back to landscape has to show the status bar that the upright panel hid.
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
    // The container answers rotation as its root does.
    EXPECT_EQ(container->supportedInterfaceOrientations(), ui::InterfaceOrientation::All);
}

TEST(SocialPhotoButton, FillsTheScreenAndKnowsItsCell) {
    ui::Device::current().setPhone(568);
    auto button = QVSPhotoButton::create();
    // Made without a frame, the button takes the bounds of the screen, so the device is set before
    // it.
    EXPECT_EQ(button->frame(), (gfx::Rect{{0, 0}, {320, 568}}));
    ASSERT_TRUE(button->imageView());
    EXPECT_EQ(button->imageView()->superview(), button);
    button->setFrame({{0, 0}, {100, 80}});
    // Setting the button's frame is enough; the image view follows without a layout pass being
    // forced here.
    EXPECT_EQ(button->imageView()->frame().size, (gfx::Size{100, 80})) << "the image follows";
    auto cell = std::make_shared<QVSCell>();
    cell->setIndexPath(ui::IndexPath{1, 3});
    button->setCell(cell);
    EXPECT_EQ(button->cell(), cell);
    EXPECT_EQ(button->cell()->indexPath(), (ui::IndexPath{1, 3}));
    // This was the last strong reference to the cell. Getting null afterwards shows that the
    // button refers to it weakly and does not return a dead cell.
    cell.reset();
    EXPECT_EQ(button->cell(), nullptr) << "the button does not keep its cell";
}

}  // namespace

namespace {

// A host's own stack class. Its settings are stored under the name that className() returns, which
// is how its bars find them.
class HostStack : public QVSNavigationController {
  public:
    using QVSNavigationController::QVSNavigationController;
    std::string className() const override { return "HostStack"; }
};

// Social bars take the library's background, also in a host's own stack class, whose own
// settings still win.
TEST_F(SocialScreenFrame, SocialBarsTakeTheLibraryBackground) {
    // The look is set up when a customization is made, so the old one is dropped and the bar
    // settings are cleared before the next call makes a new one. In another order, the reset would
    // wipe the new look.
    QVSocialCustomization::setCustomization(nullptr);
    ui::NavigationBar::resetAppearance();
    QVSocialCustomization::customization();  // sets the look up
    auto& library =
        ui::NavigationBar::appearanceWhenContainedIn(QVSNavigationController::kClassName);
    ASSERT_TRUE(library.backgroundImage);
    EXPECT_TRUE(library.backgroundImage->hasCapInsets());
    EXPECT_EQ(library.backgroundImage->capInsets().left, 5);
    EXPECT_EQ(library.backgroundImage->capInsets().bottom, 5);
    ASSERT_TRUE(library.shadowImage);
    // Only the title colour is set for the host's class, so its background has to come from the
    // library's settings. Set before the stacks below are made, whose bars take the look.
    ui::NavigationBar::appearanceWhenContainedIn("HostStack").titleColor = gfx::Color::white();

    auto social = QVSNavigationController::create(std::make_shared<ProbeScreen>());
    auto host = std::make_shared<HostStack>(std::make_shared<ProbeScreen>());
    auto plain = ui::NavigationController::create(std::make_shared<ProbeScreen>());
    EXPECT_EQ(social->navigationBar()->backgroundImage(), library.backgroundImage);
    EXPECT_EQ(host->navigationBar()->backgroundImage(), library.backgroundImage);
    EXPECT_EQ(host->navigationBar()->titleColor(), gfx::Color::white());
    // The look is tied to social stacks: a platform stack with the same kind of screen must not
    // pick it up.
    EXPECT_NE(plain->navigationBar()->backgroundImage(), library.backgroundImage);
}

}  // namespace

namespace {

// Counts how often a screen is told that it joined or left a parent and that it disappeared, which
// shows notices that come twice or not at all.
class CountingScreen : public ProbeScreen {
  public:
    void viewDidDisappear(bool animated) override {
        // The base class still runs, because it does its own work when a screen disappears.
        ProbeScreen::viewDidDisappear(animated);
        ++disappeared;
    }
    // A null parent means that the screen has left, so the same call counts as an arrival or a
    // departure depending on its argument.
    void didMoveToParentViewController(const std::shared_ptr<ui::ViewController>& parent) override {
        (parent ? arrivals : departures)++;
    }
    int disappeared = 0;
    int arrivals = 0;
    int departures = 0;
};

// A second close while the panel slides out, or a new panel meanwhile, must not take the new
// panel's shade away or tell the old screen twice that it left.
TEST_F(SocialContainer, PanelLeavingWhileANewOneComes) {
    auto first = std::make_shared<CountingScreen>();
    container->presentModalControllerAsChild(first, false);
    settle();
    EXPECT_EQ(first->arrivals, 1);
    container->dismissModalControllerAsChild(true);
    // Comes while the first slide-out is still running and must not start a second one, or the old
    // screen would hear twice that it left.
    container->dismissModalControllerAsChild(true);
    auto second = std::make_shared<CountingScreen>();
    container->presentModalControllerAsChild(second, true);
    // Taken before the loop is advanced. The old panel's slide-out ends during that advance, and
    // its clean-up must leave this shade in place.
    auto newShade = container->shadowView();
    ui::TestDriver::advance(QVSContainerController::kTransitionDuration);
    EXPECT_EQ(first->departures, 1);
    EXPECT_EQ(first->disappeared, 1);
    EXPECT_EQ(first->parentViewController(), nullptr);
    EXPECT_EQ(container->childController(), second);
    ASSERT_TRUE(newShade);
    EXPECT_EQ(container->shadowView(), newShade);
    EXPECT_EQ(newShade->superview(), container->view());
    EXPECT_EQ(second->arrivals, 1);
    // The new panel also has to end at its normal resting place, undisturbed by the old one's
    // leaving.
    EXPECT_EQ(panel()->frame(), (gfx::Rect{{66, 79}, {892, 610}}));

    // Replaced before it arrived: told it left, never that it arrived.
    auto third = std::make_shared<CountingScreen>();
    auto fourth = std::make_shared<CountingScreen>();
    container->presentModalControllerAsChild(third, true);
    // The third screen is still sliding in here. Arrival is told when the slide ends, so it gets
    // the departure alone: 0 arrivals and 1 departure.
    container->presentModalControllerAsChild(fourth, true);
    ui::TestDriver::advance(QVSContainerController::kTransitionDuration);
    EXPECT_EQ(third->arrivals, 0);
    EXPECT_EQ(third->departures, 1);
    EXPECT_EQ(fourth->arrivals, 1);
}

}  // namespace

namespace {

// The terminal front end's `back` finds the frame's back and close buttons by their labels.
TEST_F(SocialScreenFrame, TerminalBackPopsThenClosesASocialStack) {
    auto host = std::make_shared<ui::ViewController>();
    show(host);
    auto root = std::make_shared<ProbeScreen>();
    root->setTitle("Social root");
    auto stack = QVSNavigationController::create(root);
    host->presentViewController(stack, false);
    auto pushed = std::make_shared<ProbeScreen>();
    pushed->setTitle("Social pushed");
    stack->pushViewController(pushed, false);
    // Both screens are in place before the front end is made, so its first command already finds
    // the pushed one.
    settle();
    std::ostringstream out;
    ui::TerminalFrontEnd::Options options;
    options.fast = true;
    ui::TerminalFrontEnd front(out, options);
    // A command returns whether it succeeded, so a text that is not on the screen fails here and
    // not at a later step.
    EXPECT_TRUE(front.execute("expect \"Social pushed\""));
    EXPECT_TRUE(front.execute("back"));
    // Lets the pop finish before the stack is looked at and before the next command searches the
    // screen.
    EXPECT_TRUE(front.execute("wait 1"));
    EXPECT_EQ(stack->topViewController(), root);
    // The same command now meets the root, which has a close button instead of a back button, so
    // the whole stack is dismissed from its host.
    EXPECT_TRUE(front.execute("back"));
    EXPECT_TRUE(front.execute("wait 1"));
    EXPECT_EQ(host->presentedViewController(), nullptr) << out.str();
}

}  // namespace
