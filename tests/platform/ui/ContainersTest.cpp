/*
 * Drives the container controllers and overlays (the slide-out menu, popups, popovers and alerts)
 * inside real windows, and checks where their views lie and which callbacks they send. Most tests
 * build a window, give it a root controller, make it key and visible, then act through the API or
 * through a TestDriver that taps and pans as a finger would. Time passes when `advance` moves the
 * main run loop on, so what must hold at once is checked before that call and what waits for an
 * animation after it. Controllers and delegates here do little but count or log what they hear,
 * which lets a test compare exact numbers and orders.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace ui;

namespace {

// Counts the four appearance calls separately, so that a test can tell the start of a transition
// from its end. `appears` and `disappears` count the "will" calls; `appeared` and `disappeared`
// count the "did" calls. A controller heard to start but not to finish has the first of a pair one
// higher than the second.
struct Counting : ViewController {
    void viewWillAppear(bool) override { appears++; }
    void viewDidAppear(bool) override { appeared++; }
    void viewWillDisappear(bool) override { disappears++; }
    void viewDidDisappear(bool) override { disappeared++; }
    int appears = 0, appeared = 0, disappears = 0, disappeared = 0;
};

// Keeps the position codes in the order they were told, "will" apart from "did". The enum is
// stored as a number because the codes themselves are under test: 4 is the menu open on the left,
// 3 closed, 2 the right side open.
struct Positions : SlideOutViewControllerDelegate {
    void willMoveToPosition(SlideOutViewController&, FrontViewPosition p) override {
        will.push_back(int(p));
    }
    void didMoveToPosition(SlideOutViewController&, FrontViewPosition p) override {
        did.push_back(int(p));
    }
    std::vector<int> will, did;
};

// Moves the main run loop on by `s` seconds without real waiting. Passing a component's own
// duration constant brings its animation just to the end, which is when its completion calls are
// due.
void advance(double s) {
    base::RunLoop::main().advance(s);
}

}  // namespace

// The toggles run open, close, right open, right close, open, so each step depends on the position
// the one before it left. With the final push the "will" list holds 4, 3, 2, 3, 4, 3.
TEST(SlideOut, TogglesReplacesFrontAndTellsPositionCodes) {
    auto rear = std::make_shared<Counting>();
    auto front = std::make_shared<Counting>();
    auto container = std::make_shared<SlideOutViewController>(rear, front);
    auto positions = std::make_shared<Positions>();
    container->setDelegate(positions);
    auto window = std::make_shared<Window>();
    window->setRootViewController(container);
    window->makeKeyAndVisible();
    EXPECT_EQ(front->appears, 1);
    EXPECT_EQ(rear->appears, 0) << "the menu is not shown while closed";
    EXPECT_EQ(container->rearViewRevealWidth(), 272);

    // Animated, so the two kinds of call separate: "will" and the front view's final frame, x =
    // 272, are there at once, while "did" comes only once the animation's time has passed.
    container->revealToggle(true);
    EXPECT_EQ(positions->will, (std::vector<int>{4}));
    EXPECT_TRUE(positions->did.empty());
    EXPECT_EQ(front->view()->frame().x(), 272);
    advance(SlideOutViewController::kAnimationDuration);
    EXPECT_EQ(positions->did, (std::vector<int>{4}));
    EXPECT_EQ(rear->appears, 1);

    // Without animation the calls need no time to pass. The first toggle closes the menu (3), the
    // second opens the other side (2), where the front moves left by 260, not by the 272 of the
    // menu side.
    container->revealToggle(false);
    container->rightRevealToggle(false);
    EXPECT_EQ(positions->will, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(front->view()->frame().x(), -260);
    container->rightRevealToggle(false);

    // The menu is opened again first, so that the push has something to close. Replacing the front
    // must both swap the controllers and bring the position back to Left, told to the delegate as
    // a last 3.
    container->revealToggle(false);
    auto next = std::make_shared<Counting>();
    container->pushFrontViewController(next, false);
    EXPECT_EQ(container->frontViewController(), next);
    EXPECT_EQ(container->frontViewPosition(), FrontViewPosition::Left);
    // One disappearance in all: sliding aside for the menu does not count as disappearing, only
    // being replaced does. The old front must also lose its parent, or the container would still
    // hold it as a child.
    EXPECT_EQ(front->disappears, 1);
    EXPECT_EQ(next->appears, 1);
    EXPECT_FALSE(front->parentViewController());
    EXPECT_EQ(positions->will.back(), 3);
}

// A closed menu is not drawn: its view is loaded when it first shows, under the front, once.
TEST(SlideOut, TheRearIsLoadedWhenItFirstShows) {
    // Adds a count of `viewDidLoad` to the appearance counts, to show that the view is made once
    // however often the menu opens.
    struct Loading : Counting {
        void viewDidLoad() override { loads++; }
        int loads = 0;
    };
    auto rear = std::make_shared<Loading>();
    auto front = std::make_shared<Counting>();
    auto container = std::make_shared<SlideOutViewController>(rear, front);
    auto window = std::make_shared<Window>();
    window->setRootViewController(container);
    window->makeKeyAndVisible();
    EXPECT_FALSE(rear->isViewLoaded());
    // Just the front's view is in the container while the menu is closed. Reading `rear->view()`
    // here would spoil the test, as asking a controller for its view makes it; `isViewLoaded` asks
    // without loading.
    ASSERT_EQ(container->view()->subviews().size(), 1u);

    container->revealToggle(false);
    ASSERT_TRUE(rear->isViewLoaded());
    EXPECT_EQ(rear->loads, 1);
    EXPECT_EQ(rear->appears, 1) << "loaded before it hears it appears";
    ASSERT_EQ(container->view()->subviews().size(), 2u);
    // Subviews are ordered from back to front, so being first puts the rear view beneath the front
    // one, although it was added later.
    EXPECT_EQ(container->view()->subviews().front(), rear->view());
    EXPECT_FALSE(rear->view()->isHidden());
    EXPECT_EQ(rear->view()->frame(), container->view()->bounds());

    // Closing hides the rear view but leaves it in the container. The next toggle then shows the
    // same view again: one load and two subviews, as after the first opening.
    container->revealToggle(false);
    EXPECT_TRUE(rear->view()->isHidden());
    container->revealToggle(false);
    EXPECT_EQ(rear->loads, 1);
    EXPECT_EQ(container->view()->subviews().size(), 2u);
    EXPECT_FALSE(rear->view()->isHidden());
}

// Opened before it is on screen, the menu is there when the container's view is made.
TEST(SlideOut, ARearOpenedBeforeTheViewIsMadeShowsWithIt) {
    auto rear = std::make_shared<Counting>();
    auto container = std::make_shared<SlideOutViewController>(rear, std::make_shared<Counting>());
    // The container has no view yet, so this can only be remembered. The rear must stay unloaded
    // until the call to `view()` below builds the container's view and applies the position.
    container->setFrontViewPosition(FrontViewPosition::Right, false);
    EXPECT_FALSE(rear->isViewLoaded());
    auto view = container->view();
    ASSERT_TRUE(rear->isViewLoaded());
    EXPECT_EQ(view->subviews().front(), rear->view());
    EXPECT_FALSE(rear->view()->isHidden());
}

// The recogniser belongs to the container but is put on the navigation bar, a view deep inside the
// front controller. Its pans must still move the container and not the bar it is attached to.
TEST(SlideOut, PanRecogniserWorksFromAnotherView) {
    auto front = NavigationController::create(std::make_shared<ViewController>());
    auto container =
        std::make_shared<SlideOutViewController>(std::make_shared<ViewController>(), front);
    auto window = std::make_shared<Window>();
    window->setRootViewController(container);
    window->makeKeyAndVisible();
    front->navigationBar()->addGestureRecognizer(container->panGestureRecognizer());
    TestDriver driver;
    // The drag is 200 points, short of the full reveal width of 272, and must still end with the
    // menu open once the container has had its animation time.
    EXPECT_TRUE(driver.pan(front->navigationBar(), {200, 0}));
    advance(SlideOutViewController::kAnimationDuration);
    EXPECT_EQ(container->frontViewPosition(), FrontViewPosition::Right);
    // The way back is checked with no further `advance` in the test: the position has to read Left
    // as soon as the drag is over.
    EXPECT_TRUE(driver.pan(front->navigationBar(), {-200, 0}));
    EXPECT_EQ(container->frontViewPosition(), FrontViewPosition::Left);
}

// The popup hears appearance calls only when shown with them: will-appear at once, did-appear
// after the fade-in, the disappearing pair on dismissal. The host hears nothing.
TEST(Popup, ShowsOverADimmedOverlayWithAppearanceCallsOnlyWhenAsked) {
    for (auto calls : {PopupAppearanceCalls::None, PopupAppearanceCalls::Sent}) {
        // The count expected of each appearance call in this round: 0 when the popup is shown
        // without them, 1 when they are sent. All the rest of the behaviour must be the same in
        // both rounds.
        const int n = calls == PopupAppearanceCalls::Sent ? 1 : 0;
        SCOPED_TRACE(n);
        auto host = std::make_shared<Counting>();
        auto window = std::make_shared<Window>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        auto popup = std::make_shared<Counting>();
        popup->view()->setFrame({0, 0, 200, 100});
        popup->view()->setAccessibilityLabel("popupContent");
        // The host has already heard its own appearance when the window was shown. Its count is
        // kept here so that the end of the test can prove the popup added nothing to it.
        const int hostAppears = host->appears;
        int dismissed = 0;
        PopupPresenter::presentPopupViewController(
            host, popup, PopupAnimation::Fade, [&] { dismissed++; }, calls);
        EXPECT_EQ(PopupPresenter::popupViewController(host), popup);
        EXPECT_EQ(PopupPresenter::hostViewController(popup), host);
        EXPECT_EQ(popup->appears, n);
        EXPECT_EQ(popup->appeared, 0) << "not before the fade-in ends";
        // A popup is not a modal presentation: the host is linked to it through PopupPresenter
        // alone, and its `presentedViewController` stays empty.
        EXPECT_FALSE(host->presentedViewController());
        // The size set on the popup's view is kept and its origin replaced, to centre it in the
        // window of 320 by 568: (320 - 200) / 2 = 60 and (568 - 100) / 2 = 234.
        EXPECT_EQ(popup->view()->frame(), (gfx::Rect{60, 234, 200, 100}));
        advance(PopupPresenter::kAnimationDuration);
        EXPECT_EQ(popup->appeared, n);

        TestDriver driver;
        EXPECT_FALSE(driver.tap(host->view())) << "the overlay covers the host";
        // The popup covers x from 60 to 260 and y from 234 to 334, so (10, 10) falls on the
        // overlay and starts the dismissal.
        EXPECT_TRUE(driver.tapAt({10, 10}));  // on the dimmed part
        EXPECT_EQ(popup->disappears, n);
        EXPECT_TRUE(PopupPresenter::popupViewController(host)) << "it goes after the animation";
        advance(PopupPresenter::kAnimationDuration);
        EXPECT_FALSE(PopupPresenter::popupViewController(host));
        EXPECT_EQ(dismissed, 1);
        EXPECT_FALSE(popup->isViewInWindow());
        EXPECT_EQ(popup->disappeared, n);
        // After the fade-out the link must be gone from both ends, host to popup and popup to
        // host, so neither still counts as part of a shown pair.
        EXPECT_FALSE(PopupPresenter::hostViewController(popup));
        EXPECT_EQ(host->appears, hostAppears);
        EXPECT_EQ(host->disappears, 0);
    }
}

// A popover sits below its anchor, kept inside the window; a tap outside closes it and tells
// `didDismiss`, a dismissal in code does not.
TEST(Popover, ShowsBelowItsAnchorAndClosesOnATapOutside) {
    auto host = std::make_shared<Counting>();
    auto window = std::make_shared<Window>(gfx::Rect{0, 0, 320, 568});
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    auto content = std::make_shared<Counting>();
    auto popover = std::make_shared<PopoverController>(content);
    popover->setPopoverContentSize({200, 100});
    int told = 0;
    popover->didDismiss = [&](const std::shared_ptr<PopoverController>& p) {
        EXPECT_EQ(p, popover);
        ++told;
    };
    popover->presentPopoverFromRect({260, 40, 40, 20}, host->view(), false);
    ASSERT_TRUE(popover->isPopoverVisible());
    // Centred under the anchor, whose middle is x = 280, the panel would run from 180 to 380, past
    // the window's 320. It is moved left until 10 points remain at the right: 320 - 10 - 200 =
    // 110. Its top is the anchor's bottom, 40 + 20 = 60.
    EXPECT_EQ(popover->contentFrame(), (gfx::Rect{110, 60, 200, 100})) << "kept on screen";
    EXPECT_EQ(content->appears, 1);
    EXPECT_TRUE(content->isViewInWindow());

    TestDriver driver;
    // The panel spans y from 60 to 160, so this point is well outside it. The popover must be
    // closed and `didDismiss` told straight away, with no time passing in between.
    EXPECT_TRUE(driver.tapAt({10, 500}));
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(content->disappears, 1);
    EXPECT_FALSE(content->isViewInWindow());

    // The same popover is shown a second time, which must work after a dismissal. Even when
    // dismissed with animation it counts as no longer visible at once, and `told` stays at the 1
    // from the tap.
    popover->presentPopoverFromRect({0, 540, 40, 20}, host->view(), false);
    popover->dismissPopoverAnimated(true);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(told, 1);
}

// A popover lies beside its anchor, never over it while a side has room: below it, else at its
// right or left, else above it; inside the window, off its left and right sides by a margin where
// there is room.
TEST(Popover, StaysBesideItsAnchorInsideTheWindow) {
    struct Case {
        const char* where;
        gfx::Rect anchor;
        gfx::Size size;
        gfx::Rect shown;
    };
    // The sides are tried in order. In "right", below would need 220 + 400 = 620 of 568 points, so
    // the panel goes to x = 20 + 40 = 60, centred on the anchor's middle at 210 - 200 = 10. In
    // "above", the anchor fills the width, leaving only 540 - 100 = 440. With "no room beside" no
    // side fits, so the place below is pushed up to 568 - 400 = 168 and covers the anchor.
    const Case cases[] = {
        {"below, off the window's right side", {260, 40, 40, 20}, {200, 100}, {110, 60, 200, 100}},
        {"below, as wide as the window", {260, 40, 40, 20}, {320, 100}, {0, 60, 320, 100}},
        {"above", {0, 540, 320, 20}, {200, 100}, {60, 440, 200, 100}},
        {"right", {20, 200, 40, 20}, {200, 400}, {60, 10, 200, 400}},
        {"left", {260, 300, 40, 20}, {200, 400}, {60, 110, 200, 400}},
        {"no room beside", {100, 200, 120, 20}, {200, 400}, {60, 168, 200, 400}},
    };
    auto host = std::make_shared<Counting>();
    auto window = std::make_shared<Window>(gfx::Rect{0, 0, 320, 568});
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        auto popover = std::make_shared<PopoverController>(std::make_shared<Counting>());
        popover->setPopoverContentSize(c.size);
        popover->presentPopoverFromRect(c.anchor, host->view(), false);
        EXPECT_EQ(popover->contentFrame(), c.shown);
        // Each case must take its popover down, as they all share one window and host, and the
        // next one has to open over an empty screen.
        popover->dismissPopoverAnimated(false);
    }
}

// Content with a clear background still shows on a panel of its own over the screen.
TEST(Popover, ItsContentSitsOnAWhitePanel) {
    auto host = std::make_shared<Counting>();
    auto window = std::make_shared<Window>(gfx::Rect{0, 0, 320, 568});
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    // Black behind and clear content on top: if the popover had no panel of its own, the pixel at
    // its middle would come out black.
    host->view()->setBackgroundColor(gfx::Color::black());
    auto content = std::make_shared<Counting>();
    content->view()->setBackgroundColor(gfx::Color::clear());
    auto popover = std::make_shared<PopoverController>(content);
    popover->setPopoverContentSize({200, 100});
    popover->presentPopoverFromRect({100, 40, 40, 20}, host->view(), false);
    // Drawn at scale 1, so a pixel's coordinates are the window's points and the panel's frame can
    // be used directly to choose pixels. The second one lies 10 points under the panel's lower
    // edge.
    auto image = Renderer::render(window, 1);
    const gfx::Rect panel = popover->contentFrame();
    EXPECT_TRUE(image->pixel(int(panel.midX()), int(panel.midY())).isClose(gfx::Color::white()));
    EXPECT_TRUE(
        image->pixel(int(panel.midX()), int(panel.maxY()) + 10).isClose(gfx::Color::black()));
}

// The popover takes the size its content asks for when it loads, unless one was set on it.
TEST(Popover, TakesItsContentsPreferredSize) {
    // Names its size only in `viewDidLoad`, so the popover has to load the content before it
    // settles its own size; reading the preference earlier would miss it.
    struct Sized : ViewController {
        Sized() : ViewController(std::string()) {}
        void viewDidLoad() override { setPreferredContentSize({320, 119}); }
    };
    auto host = std::make_shared<Counting>();
    auto window = std::make_shared<Window>(gfx::Rect{0, 0, 768, 1024});
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    struct Case {
        const char* name;
        bool preferred;
        std::optional<gfx::Size> set;
        gfx::Size shown;
    };
    // A size set on the popover wins over the content's wish, and with neither it falls back to
    // 320 by 480. The window is a tablet's, so that even the tallest of these fits below the
    // anchor and is not cut.
    for (const Case& c : {Case{"preferred", true, std::nullopt, {320, 119}},
                          Case{"set on the popover", true, gfx::Size{200, 100}, {200, 100}},
                          Case{"neither", false, std::nullopt, {320, 480}}}) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<ViewController> content = std::make_shared<Counting>();
        if (c.preferred) content = std::make_shared<Sized>();
        auto popover = std::make_shared<PopoverController>(content);
        if (c.set) popover->setPopoverContentSize(*c.set);
        popover->presentPopoverFromRect({100, 40, 40, 20}, host->view(), false);
        EXPECT_EQ(popover->contentFrame().size, c.shown);
        // The content's view must be resized to the panel as well, or it would be drawn at another
        // size than the popover shows.
        EXPECT_EQ(content->view()->frame().size, c.shown);
        popover->dismissPopoverAnimated(false);
    }
}

// Shown from the zero rectangle, a popover lies in the middle of the window, whole, and its
// placement names no anchor.
TEST(Popover, TheZeroRectangleShowsItInTheMiddleOfTheWindow) {
    struct Case {
        const char* name;
        gfx::Rect window;
        gfx::Size size;
        gfx::Rect shown;
    };
    // Centring gives (768 - 320) / 2 = 224 and (1024 - 260) / 2 = 382 for the upright window. A
    // panel of 400 by 600 is cut to the window's 320 by 480, and so starts at 0, 0.
    const Case cases[] = {
        {"upright", {0, 0, 768, 1024}, {320, 260}, {224, 382, 320, 260}},
        {"turned", {0, 0, 1024, 768}, {320, 260}, {352, 254, 320, 260}},
        {"larger than the window", {0, 0, 320, 480}, {400, 600}, {0, 0, 320, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = std::make_shared<Counting>();
        auto window = std::make_shared<Window>(c.window);
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        auto popover = std::make_shared<PopoverController>(std::make_shared<Counting>());
        popover->setPopoverContentSize(c.size);
        popover->presentPopoverFromRect({}, host->view(), false);
        EXPECT_EQ(popover->contentFrame(), c.shown);
        // The popover's covering view is the window's last subview, the topmost one. `placementOf`
        // reads the placement from that view, without needing the popover itself.
        const auto& shade = window->subviews().back();
        auto placement = PopoverController::placementOf(*shade);
        ASSERT_TRUE(placement);
        EXPECT_EQ(placement->panel, c.shown);
        EXPECT_EQ(placement->anchor, gfx::Rect{});
        popover->dismissPopoverAnimated(false);
    }
}

// A stack keeps the status bar's band above its bar only where its view lies under the status
// bar: over the whole window, not in a popover nor in a sheet in the middle of a tablet.
TEST(StatusBand, OnlyWhereTheStackLiesUnderTheStatusBar) {
    enum class Shown { Window, Popover, Sheet };
    struct Case {
        const char* name;
        Shown shown;
        double band;
    };
    const Case cases[] = {
        {"the window's root", Shown::Window, 20},
        {"in a popover", Shown::Popover, 0},
        {"in a form sheet", Shown::Sheet, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set to a tablet before the window takes its size from the screen; a form sheet lies in
        // the middle of the screen there, away from the status bar.
        Device::current().setPad();
        auto host = std::make_shared<Counting>();
        auto window = std::make_shared<Window>(Device::current().screenBounds());
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        auto stack = NavigationController::create(std::make_shared<Counting>());
        // Declared outside the branches so that the popover lives on until the frames are checked
        // and it is dismissed at the end of the round.
        std::shared_ptr<PopoverController> popover;
        if (c.shown == Shown::Window) {
            window->setRootViewController(stack);
        } else if (c.shown == Shown::Popover) {
            popover = std::make_shared<PopoverController>(stack);
            popover->setPopoverContentSize({320, 260});
            popover->presentPopoverFromRect({}, host->view(), false);
        } else {
            stack->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
            host->presentViewController(stack, false);
        }
        // The frames below are the result of layout, so any that is pending must be done before
        // they are read.
        window->layoutIfNeeded();
        // Both rectangles are converted to the window's coordinates. Their difference is then the
        // band alone, wherever the stack itself lies in the window.
        const gfx::Rect shownAt =
            stack->view()->convertRectToView(stack->view()->bounds(), window.get());
        auto bar = stack->navigationBar();
        const gfx::Rect barAt = bar->convertRectToView(bar->bounds(), window.get());
        EXPECT_EQ(barAt.y() - shownAt.y(), c.band);
        EXPECT_EQ(stack->topViewController()->view()->frame().y(), c.band + NavigationBar::kHeight);
        if (popover) popover->dismissPopoverAnimated(false);
    }
}

// `shouldDismiss` answering false keeps the popover up after a tap outside; true lets it go.
TEST(Popover, ATapOutsideAsksShouldDismissFirst) {
    auto host = std::make_shared<Counting>();
    auto window = std::make_shared<Window>(gfx::Rect{0, 0, 320, 568});
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    auto popover = std::make_shared<PopoverController>(std::make_shared<Counting>());
    popover->setPopoverContentSize({200, 100});
    bool allow = false;
    int asked = 0, told = 0;
    // `allow` is captured by reference, so the one handler refuses the first tap and accepts the
    // second. `asked` counts both, while `told` must rise only for the one that was allowed.
    popover->shouldDismiss = [&](const std::shared_ptr<PopoverController>& p) {
        EXPECT_EQ(p, popover);
        ++asked;
        return allow;
    };
    popover->didDismiss = [&](const std::shared_ptr<PopoverController>&) { ++told; };
    popover->presentPopoverFromRect({0, 40, 40, 20}, host->view(), false);
    TestDriver driver;
    EXPECT_TRUE(driver.tapAt({10, 500}));
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(told, 0);
    allow = true;
    EXPECT_TRUE(driver.tapAt({10, 500}));
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(told, 1);
    popover->presentPopoverFromRect({0, 40, 40, 20}, host->view(), false);
    popover->dismissPopoverAnimated(false);
    EXPECT_EQ(asked, 2) << "a dismissal in code asks nothing";
}

// A screen presented while an alert is up goes below it: the alert's buttons still take taps.
TEST(Alerts, StayAboveAScreenPresentedAfterThem) {
    auto window = std::make_shared<Window>();
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Starts at -1 because 0 is a real answer: the index of the cancel button, here "Later".
    int handled = -1;
    auto alert = std::make_shared<AlertView>("Nice work!", "One more tomorrow?", nullptr, "Later",
                                             std::vector<std::string>{});
    alert->setHandler([&](AlertView&, int i) { handled = i; });
    alert->show();
    auto screen = std::make_shared<ViewController>();
    // A button over the whole 320 by 568 of the presented screen catches any tap that falls past
    // the alert, so `covered` would give away a wrong order.
    auto button = Button::create(Button::Type::Custom, {0, 0, 320, 568});
    screen->view()->addSubview(button);
    bool covered = false;
    button->addAction([&](const std::shared_ptr<Control>&) { covered = true; },
                      ControlEvent::TouchUpInside);
    root->presentViewController(screen, false);
    advance(1);
    EXPECT_EQ(window->subviews().back(), alert);
    TestDriver driver;
    EXPECT_TRUE(driver.tap("Later"));
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(covered);
}

// The cancel button has index 0 and the others follow, so "Retry" is 1. The handler and the
// delegate are both set and both must hear it.
TEST(Alerts, ButtonsReportToDelegateAndHandler) {
    auto window = std::make_shared<Window>();
    window->setRootViewController(std::make_shared<ViewController>());
    window->makeKeyAndVisible();
    // Writes each call with its button index into one log, which checks order and index together.
    struct Delegate : AlertViewDelegate {
        void clickedButtonAtIndex(AlertView&, int i) override {
            log.push_back("clicked" + std::to_string(i));
        }
        void willDismissWithButtonIndex(AlertView&, int i) override {
            log.push_back("will" + std::to_string(i));
        }
        void didDismissWithButtonIndex(AlertView&, int i) override {
            log.push_back("did" + std::to_string(i));
        }
        std::vector<std::string> log;
    };
    auto delegate = std::make_shared<Delegate>();
    auto alert = std::make_shared<AlertView>("Download failed", "Try again?", delegate, "Cancel",
                                             std::vector<std::string>{"Retry"});
    int handled = -1;
    alert->setHandler([&](AlertView&, int i) { handled = i; });
    alert->show();
    TestDriver driver;
    EXPECT_TRUE(driver.shows("Download failed"));
    EXPECT_TRUE(driver.tap("Retry"));
    EXPECT_EQ(handled, 1);
    // Before any time passes the delegate has heard the click and then the coming dismissal. "did"
    // must wait for the dismiss animation, after which the alert is also gone from
    // `visibleAlerts`.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"clicked1", "will1"}));
    advance(AlertView::kDismissDuration);
    EXPECT_EQ(delegate->log.back(), "did1");
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_FALSE(driver.shows("Download failed"));
}
