// Zooming scroll views, action sheets shown from a rectangle with their hook before they show,
// and rotating the device under a tree of screens.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "platform/base/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/TerminalFrontEnd.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using namespace ui;

// Hands out the same content view each time, so the test can read that view's frame after a zoom.
struct Zoomer : ScrollViewDelegate {
    std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return content; }
    void scrollViewDidZoom(ScrollView&) override { ++zooms; }
    std::shared_ptr<View> content = std::make_shared<View>(gfx::Rect{0, 0, 400, 800});
    int zooms = 0;
};

TEST(ScrollViewZoom, TheScaleStaysWithinItsLimitsAndScalesTheContent) {
    // The view is a quarter of the content each way, so at the minimum scale of 0.25 the content
    // fits it exactly.
    auto area = std::make_shared<ScrollView>(gfx::Rect{0, 0, 100, 200});
    auto zoomer = std::make_shared<Zoomer>();
    area->addSubview(zoomer->content);
    area->setDelegate(zoomer);
    area->setContentSize({400, 800});
    area->setMinimumZoomScale(0.25);
    area->setMaximumZoomScale(0.5);
    area->setBouncesZoom(false);
    // At scale 1 the middle of the view lies at 150 + 50 and 300 + 100, which is the content's
    // middle at 200, 400.
    area->setContentOffset({150, 300});  // the middle of the content in the middle

    struct Case {
        double asked, expected;
    };
    // The cases run on one scroll view, each starting from the scale the last one left. 0.1 is
    // raised to the minimum, 3 is lowered to the maximum, and the other two pass unchanged.
    for (const Case& c : {Case{0.25, 0.25}, Case{0.1, 0.25}, Case{0.4, 0.4}, Case{3, 0.5}}) {
        SCOPED_TRACE(c.asked);
        area->setZoomScale(c.asked);
        EXPECT_DOUBLE_EQ(area->zoomScale(), c.expected);
        // The content size follows the scale that was applied, not the one asked for: asking for 3
        // gives 400 * 0.5 = 200.
        EXPECT_DOUBLE_EQ(area->contentSize().width, 400 * c.expected);
        EXPECT_EQ(zoomer->content->frame().size, (gfx::Size{400, 800})) << "the frame stays";
        // The content's middle stays in the view's middle while there is room around it.
        gfx::Point middle{(area->contentOffset().x + 50) / c.expected,
                          (area->contentOffset().y + 100) / c.expected};
        // Dividing by the scale turns the view's middle back into unscaled content points. At 0.5
        // an offset of 50, 100 gives (50 + 50) / 0.5 = 200 and (100 + 100) / 0.5 = 400.
        EXPECT_NEAR(middle.x, 200, 0.5);
        EXPECT_NEAR(middle.y, 400, 0.5);
    }
    // Pinching stops at the limits without bounce.
    area->setZoomScale(0.25);
    // A pinch multiplies the present scale: 0.25 * 0.5 = 0.125 is held at 0.25, and the next one,
    // 0.25 * 10 = 2.5, is held at 0.5.
    area->pinch(0.5);
    EXPECT_DOUBLE_EQ(area->zoomScale(), 0.25);
    area->pinch(10);
    EXPECT_DOUBLE_EQ(area->zoomScale(), 0.5);

    // With bounce the fingers overshoot a little and the scale settles back.
    area->setBouncesZoom(true);
    // Starts from the maximum already, so whatever lies above 0.5 is overshoot.
    area->pinch(10);
    EXPECT_GT(area->zoomScale(), 0.5);
    // The scale settles back over time, so the limit is checked only after the clock has moved on.
    TestDriver::advance(1);
    EXPECT_DOUBLE_EQ(area->zoomScale(), 0.5);

    // A maximum under the minimum gives way to it.
    area->setMinimumZoomScale(1.2);
    // With limits of 1.2 and 1.0 no scale satisfies both; the request for 0.5 ends at the minimum.
    area->setMaximumZoomScale(1.0);
    area->setZoomScale(0.5);
    EXPECT_DOUBLE_EQ(area->zoomScale(), 1.2);
}

// Records what the sheet looks like inside the hook and recolours its buttons there, so a test can
// tell what was true before it showed from what is true after.
struct SheetJournal : ActionSheetDelegate {
    void willPresentActionSheet(ActionSheet& sheet) override {
        buttonsBefore = int(sheet.buttonViews().size());
        visibleBefore = sheet.isVisible();
        for (const auto& b : sheet.buttonViews()) b->setTitleColor(gfx::Color::blue());
    }
    void clickedButtonAtIndex(ActionSheet&, int index) override { clicked.push_back(index); }
    // Both starting values are the opposite of what the test expects, so a hook that is never
    // called fails the checks instead of passing them.
    int buttonsBefore = -1;
    bool visibleBefore = true;
    std::vector<int> clicked;
};

TEST(ActionSheetShow, TheHookRestylesBeforeItShowsAndTheStyleSurvivesALayout) {
    auto root = std::make_shared<View>(gfx::Rect{0, 0, 320, 568});
    auto journal = std::make_shared<SheetJournal>();
    auto sheet = std::make_shared<ActionSheet>("", journal, "Cancel", "",
                                               std::vector<std::string>{"One", "Two"});
    sheet->showInView(root);
    // One, Two and Cancel: the buttons must exist by the time the hook runs, or it would have
    // nothing to colour.
    EXPECT_EQ(journal->buttonsBefore, 3);
    EXPECT_FALSE(journal->visibleBefore);
    EXPECT_TRUE(sheet->isVisible());
    root->setFrame({0, 0, 568, 320});
    // The sheet gets the turned size by hand, so the layout that follows has a real change to work
    // on. A layout that set the button colours afresh would lose the blue.
    sheet->setFrame(root->bounds());
    sheet->layoutIfNeeded();
    for (const auto& b : sheet->buttonViews())
        EXPECT_EQ(b->titleColorForState(ControlState::Normal), gfx::Color::blue());
    // Cancel comes after the choices: One is 0, Two is 1, Cancel is 2.
    sheet->dismissWithClickedButtonIndex(2, false);
}

TEST(ActionSheetShow, FromARectangleOnATabletATapOutsideCancels) {
    struct Case {
        const char* name;
        bool pad;
        bool pointsAtRect;
    };
    for (const Case& c : {Case{"tablet", true, true}, Case{"phone", false, false}}) {
        SCOPED_TRACE(c.name);
        // The device is shared by all tests, so each case sets it, and does so before screenBounds
        // is read for the root view.
        if (c.pad) {
            Device::current().setPad();
        } else {
            Device::current().setPhone();
        }
        auto root = std::make_shared<View>(Device::current().screenBounds());
        auto journal = std::make_shared<SheetJournal>();
        auto sheet = std::make_shared<ActionSheet>("", journal, "Cancel", "",
                                                   std::vector<std::string>{"One"});
        sheet->showFromRect({100, 100, 40, 40}, root, true);
        // Only the tablet keeps the rectangle; on the phone the same call leaves presentationRect
        // empty.
        EXPECT_EQ(sheet->presentationRect().has_value(), c.pointsAtRect);
        if (!c.pad) {
            // The phone case ends here, since the checks below are about the panel placed at the
            // rectangle. Index 1 is Cancel, after One.
            sheet->dismissWithClickedButtonIndex(1, false);
            continue;
        }
        // The choices sit under the rectangle; the cancel button is the tap outside.
        auto one = sheet->buttonViews()[0];
        gfx::Rect panel = one->superview()->frame();
        // The rectangle starts at 100 and is 40 high, so its lower edge and the panel's top meet
        // at 140.
        EXPECT_EQ(panel.y(), 140);
        // Cancel keeps its place in buttonViews, and with it index 1, but is not put in any view
        // on the tablet.
        EXPECT_FALSE(sheet->buttonViews()[1]->superview());
        // Within the 768 by 1024 screen but off the panel, so the tap is reported as a click on
        // Cancel, index 1.
        EXPECT_TRUE(sheet->handleTap({700, 900}));
        EXPECT_EQ(journal->clicked, (std::vector<int>{1}));
        // The click is recorded at once; whether the sheet has gone is checked only after its time
        // to close.
        TestDriver::advance(1);
        EXPECT_FALSE(sheet->isVisible());
    }
}

TEST(ActionSheetShow, ASheetFromAViewInsideTheWindowCoversTheWindow) {
    Device::current().setPhone(568);
    auto window = std::make_shared<Window>(Device::current().screenBounds());
    window->makeKeyAndVisible();
    // A cell-sized view part way down the screen, as a photo cell's "more" button has.
    auto cell = std::make_shared<View>(gfx::Rect{0, 300, 320, 120});
    window->addSubview(cell);
    auto journal = std::make_shared<SheetJournal>();
    auto sheet =
        std::make_shared<ActionSheet>("", journal, "Cancel", "Report", std::vector<std::string>{});
    // Passes the cell, yet the sheet must land in the window: the cell is only 120 high and ends
    // at 420.
    sheet->showInView(cell);
    EXPECT_EQ(sheet->superview(), window);
    EXPECT_EQ(sheet->frame(), window->bounds());
    // Both choices lie on the screen, the cancel button at its foot.
    for (const auto& button : sheet->buttonViews()) {
        // A button's bounds are in its own coordinates, so they are converted before being
        // compared with the window.
        gfx::Rect onScreen = button->convertRectToView(button->bounds(), window.get());
        EXPECT_TRUE(window->bounds().contains(onScreen.origin));
        EXPECT_LE(onScreen.maxY(), window->bounds().maxY());
    }
    gfx::Rect cancel =
        sheet->buttonViews()[1]->convertRectToView(sheet->buttonViews()[1]->bounds(), window.get());
    // The window's lower edge is at 568; a sheet laid out within the cell would end at 420
    // instead.
    EXPECT_EQ(cancel.maxY(), 568);
    sheet->dismissWithClickedButtonIndex(1, false);
}

// Writes each rotation call into a log that several probes share, so one list shows the order
// across screens as well as within one. The probe holds the log by reference, so the log must
// outlive it; the test declares it first for that reason.
struct RotationProbe : ViewController {
    explicit RotationProbe(std::string name, std::vector<std::string>& log)
        : ViewController(std::string()), name_(std::move(name)), log_(log) {}
    void willRotateToInterfaceOrientation(unsigned o, double) override {
        // This letter comes from the orientation passed in, since the turn has not happened yet.
        // Anything but Portrait is written as L.
        log_.push_back("will " + name_ + (o == InterfaceOrientation::Portrait ? " P" : " L"));
    }
    // Lays out here: its view already has the new size.
    void willAnimateRotationToInterfaceOrientation(unsigned, double) override {
        auto size = view()->bounds().size;
        // This one comes from the view's own size, so it shows whether the view was resized before
        // the call.
        log_.push_back("lay out " + name_ + (size.width > size.height ? " L" : " P"));
    }
    void didRotateFromInterfaceOrientation(unsigned) override {
        // The argument is ignored and the device's screen size read instead, which shows that the
        // device itself has turned by now.
        auto size = Device::current().screenSize();
        log_.push_back("did " + name_ + (size.width > size.height ? " L" : " P"));
    }
    std::string name_;
    std::vector<std::string>& log_;
};

TEST(Rotation, EveryScreenOnShowHearsItAndTheWindowFollows) {
    Device::current().setPad();
    std::vector<std::string> log;
    auto bottom = std::make_shared<RotationProbe>("bottom", log);
    auto top = std::make_shared<RotationProbe>("top", log);
    auto modal = std::make_shared<RotationProbe>("modal", log);
    auto stack = std::make_shared<NavigationController>(bottom);
    // From here on top covers bottom, which must therefore stay out of the log altogether.
    stack->pushViewController(top, false);
    auto window = std::make_shared<Window>(Device::current().screenBounds());
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    TestDriver::advance(1);
    stack->presentViewController(modal, false);
    // The presentation gets time to finish, so the turn below meets a settled tree.
    TestDriver::advance(1);

    window->rotate();
    // The calls go out in rounds: both screens hear will before either lays out, and both lay out
    // before either hears did. In each round the stack's screen comes before the modal one over
    // it.
    EXPECT_EQ(log, (std::vector<std::string>{"will top L", "will modal L", "lay out top L",
                                             "lay out modal L", "did top L", "did modal L"}))
        << "a stack passes it to its top screen only";
    EXPECT_EQ(window->frame().size, (gfx::Size{1024, 768}));
    EXPECT_EQ(modal->view()->frame().size, (gfx::Size{1024, 768}));
    EXPECT_EQ(ViewController::currentInterfaceOrientation(), InterfaceOrientation::LandscapeLeft);
    // Emptied so that front() is the first entry of the second turn, not of the first.
    log.clear();
    window->rotate();
    EXPECT_EQ(log.front(), "will top P");
    EXPECT_EQ(Device::current().screenSize(), (gfx::Size{768, 1024}));
}

// A page or form sheet stays in the middle of the turned window, whole, over a dimming that
// covers the window.
TEST(Rotation, SheetsStayCentredOverAWholeDimming) {
    // Both styles are expected at the same fixed size, so one loop serves them.
    for (auto style : {ModalPresentationStyle::PageSheet, ModalPresentationStyle::FormSheet}) {
        SCOPED_TRACE(int(style));
        Device::current().setPad();
        auto home = std::make_shared<ViewController>(std::string());
        auto sheet = std::make_shared<ViewController>(std::string());
        sheet->setModalPresentationStyle(style);
        auto window = std::make_shared<Window>(Device::current().screenBounds());
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        home->presentViewController(sheet, false);
        // The first turn gives a window of 1024 by 768, where the sheet's origin is (1024 - 540) /
        // 2 = 242 and (768 - 620) / 2 = 74. The second goes back to 768 by 1024, with the origin
        // at 114, 202.
        for (int turn = 0; turn < 2; ++turn) {
            window->rotate();
            SCOPED_TRACE(turn);
            EXPECT_EQ(sheet->view()->frame().size, (gfx::Size{540, 620}));
            EXPECT_EQ(sheet->view()->frame().center(), window->bounds().center());
            // An assertion, not an expectation, because the next line dereferences the dimming
            // view.
            ASSERT_TRUE(sheet->dimmingView());
            EXPECT_EQ(sheet->dimmingView()->frame(), window->bounds());
        }
        sheet->dismissViewControllerAnimated(false);
    }
}

// A popup over a screen of a stack stays in the middle of the turned window, at its own size, and
// its dimming covers the window whole; a tap on the dimming still closes it.
TEST(Rotation, PopupsStayCentredOverAWholeDimming) {
    for (auto animation : {PopupAnimation::Fade, PopupAnimation::SlideBottomTop}) {
        SCOPED_TRACE(int(animation));
        Device::current().setPad();
        auto host = std::make_shared<ViewController>(std::string());
        auto stack = std::make_shared<NavigationController>(host);
        auto window = std::make_shared<Window>(Device::current().screenBounds());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        auto popup = std::make_shared<ViewController>(std::string());
        popup->view()->setFrame({0, 0, 540, 620});
        // Both flexible flags would let a plain resize of the parent stretch the popup, so the
        // size check after each turn shows that its size is kept all the same.
        popup->view()->setAutoresizingMask(Autoresizing::FlexibleWidth |
                                           Autoresizing::FlexibleHeight);
        PopupPresenter::presentPopupViewController(host, popup, animation);
        // Lets the chosen animation run out, since a popup still sliding in would not be in the
        // middle yet.
        TestDriver::advance(1);
        for (int turn = 1; turn <= 2; ++turn) {
            SCOPED_TRACE(turn);
            window->rotate();
            // Measured in window coordinates, because the popup's frame is relative to the view it
            // lies in and would not show where it stands on screen.
            const gfx::Rect shown =
                popup->view()->convertRectToView(popup->view()->bounds(), window.get());
            EXPECT_EQ(shown.size, (gfx::Size{540, 620}));
            EXPECT_EQ(shown.center(), window->bounds().center());
            auto overlay = PopupPresenter::overlayView(host);
            ASSERT_TRUE(overlay);
            EXPECT_EQ(overlay->convertRectToView(overlay->bounds(), window.get()),
                      window->bounds());
            // Whatever else the overlay holds must fill it, or a turn would leave a strip of the
            // screen undimmed.
            for (const auto& part : overlay->subviews())
                if (part != popup->view()) EXPECT_EQ(part->frame(), overlay->bounds());
        }
        TestDriver driver;
        // After two turns the window is upright again and the popup spans 114 to 654 across and
        // 202 to 822 down, so this point falls on the dimming.
        EXPECT_TRUE(driver.tapAt({10, 10}));
        TestDriver::advance(1);
        EXPECT_FALSE(PopupPresenter::popupViewController(host));
    }
}

// An alert, a custom alert and an action sheet cover the turned window, their boxes inside it.
// A popup as large as the window it was shown in (the share sheet) stays as large as the window.
TEST(Rotation, AWindowSizedPopupTakesTheTurnedWindowsSize) {
    Device::current().setPad();
    auto host = std::make_shared<ViewController>(std::string());
    auto window = std::make_shared<Window>(Device::current().screenBounds());
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    auto popup = std::make_shared<ViewController>(std::string());
    // Given the window's size before it is presented; this is what sets it apart from the 540 by
    // 620 popup above, which keeps its size.
    popup->view()->setFrame(window->bounds());
    PopupPresenter::presentPopupViewController(host, popup, PopupAnimation::Fade);
    TestDriver::advance(1);
    // The second turn shows that the popup also follows the window back to 768 by 1024 and does
    // not stay at its landscape size.
    for (int turn = 1; turn <= 2; ++turn) {
        SCOPED_TRACE(turn);
        window->rotate();
        EXPECT_EQ(popup->view()->convertRectToView(popup->view()->bounds(), window.get()),
                  window->bounds());
    }
    PopupPresenter::dismissPopupViewController(host, PopupAnimation::Fade);
    TestDriver::advance(1);
}

TEST(Rotation, AlertsAndActionSheetsFollowTheWindow) {
    Device::current().setPad();
    auto window = std::make_shared<Window>(Device::current().screenBounds());
    window->setRootViewController(std::make_shared<ViewController>(std::string()));
    window->makeKeyAndVisible();
    auto alert = std::make_shared<AlertView>("Are you tired?", "", nullptr, "No",
                                             std::vector<std::string>{"Yes"});
    auto custom = CustomAlertView::createWithMessage("Tell Us What You Think",
                                                     "How do you like the workouts?", "Not Now");
    auto sheet = std::make_shared<ActionSheet>("", std::shared_ptr<ActionSheetDelegate>(), "Cancel",
                                               "", std::vector<std::string>{"Photo albums"});
    // Held as plain views so that one loop can check them; comparing pointers then picks the right
    // call to show and to dismiss each.
    const std::vector<std::pair<const char*, std::shared_ptr<View>>> shown = {
        {"alert", alert}, {"custom alert", custom}, {"action sheet", sheet}};
    for (const auto& [name, view] : shown) {
        SCOPED_TRACE(name);
        if (view == alert) alert->show();
        if (view == custom) custom->show();
        if (view == sheet) sheet->showInView(window);
        for (int turn = 0; turn < 2; ++turn) {
            SCOPED_TRACE(turn);
            window->rotate();
            EXPECT_EQ(view->frame(), window->bounds());
            // Compared with an empty list rather than tested for emptiness, so that a failure
            // prints the faults found.
            EXPECT_EQ(TestDriver(window).layoutFaults(view), std::vector<std::string>{});
        }
        // Each goes as a person would send it away: a shown sheet keeps itself until then.
        if (view == alert) alert->dismissWithClickedButtonIndex(0, false);
        if (view == custom) custom->dismiss();
        if (view == sheet) sheet->dismissWithClickedButtonIndex(0, false);
    }
}

TEST(Rotation, TheSlideOutFrontTakesTheNewWidth) {
    Device::current().setPad();
    auto front = std::make_shared<ViewController>(std::string());
    auto rear = std::make_shared<ViewController>(std::string());
    auto container = std::make_shared<SlideOutViewController>(rear, front);
    auto window = std::make_shared<Window>(Device::current().screenBounds());
    window->setRootViewController(container);
    window->makeKeyAndVisible();
    // Lays out once upright, so the turn has to change an existing layout.
    window->layoutIfNeeded();

    window->rotate();
    EXPECT_EQ(front->view()->frame(), (gfx::Rect{0, 0, 1024, 768}));
    // Moves the front aside by 272 without animation. Its width stays 1024, so it runs past the
    // window's right edge to 1296.
    container->revealToggle(false);
    EXPECT_EQ(front->view()->frame(), (gfx::Rect{272, 0, 1024, 768}));
    // The turn must change the size and keep the offset: a layout that started again from x 0
    // would close the open rear.
    window->rotate();
    EXPECT_EQ(front->view()->frame(), (gfx::Rect{272, 0, 768, 1024})) << "still moved aside";
}

TEST(Rotation, TheTerminalRotatesAndStartsATabletInLandscape) {
    // Changes the shared device, so the window made below from screenBounds starts out in
    // landscape.
    EXPECT_TRUE(TerminalFrontEnd::applyDevice("tablet landscape"));
    EXPECT_TRUE(Device::current().isPad());
    EXPECT_EQ(Device::current().screenSize(), (gfx::Size{1024, 768}));
    // An unknown word after the device, or any word after rotate, makes the whole command invalid
    // instead of being dropped.
    EXPECT_FALSE(TerminalCommand::parse("device tablet sideways"));
    EXPECT_FALSE(TerminalCommand::parse("rotate now"));

    auto screen = std::make_shared<ViewController>(std::string());
    auto window = std::make_shared<Window>(Device::current().screenBounds());
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    std::ostringstream out;
    TerminalFrontEnd terminal(out);
    // No window is handed to the terminal, yet the command must turn both the device and the
    // screen that is showing.
    EXPECT_TRUE(terminal.execute("rotate"));
    EXPECT_EQ(Device::current().screenSize(), (gfx::Size{768, 1024}));
    EXPECT_EQ(screen->view()->frame().size, (gfx::Size{768, 1024}));
}

namespace statusband {

// Hides the status bar while the window stands upright, as the social container's panel does.
struct PortraitHider : ViewController {
    PortraitHider() : ViewController(std::string()) {}
    void willAnimateRotationToInterfaceOrientation(unsigned o, double) override {
        // Works both ways: the turn to upright hides the bar and the turn back shows it. The flag
        // belongs to the shared application, so it stays as set after this controller has gone.
        Application::shared().setStatusBarHidden(o == InterfaceOrientation::Portrait);
    }
};

// Gives the bar's top in window coordinates, 20 below a status bar and 0 without one. The stack
// must already be in a window.
double barTop(NavigationController& stack) {
    auto bar = stack.navigationBar();
    return bar->convertRectToView(bar->bounds(), stack.view()->window().get()).y();
}

// A stack laid out while the status bar was away takes its band back when the bar returns: under
// a cover turned twice on a tablet (the cover hides the bar while upright), or in plain sight.
TEST(Rotation, AStackShownAgainLaysOutForTheStatusBarOfNow) {
    struct Case {
        const char* name;
        std::optional<ModalPresentationStyle> cover;  // none: the bar hides and shows untouched
    };
    const Case cases[] = {
        {"under a full-screen cover turned twice", ModalPresentationStyle::FullScreen},
        {"under a cover over the full screen turned twice", ModalPresentationStyle::OverFullScreen},
        {"the status bar hidden and shown", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from landscape with the status bar showing, because the device
        // and the application carry their state over from the case before.
        ASSERT_TRUE(TerminalFrontEnd::applyDevice("tablet landscape"));
        Application::shared().setStatusBarHidden(false);
        auto stack = NavigationController::create(std::make_shared<ViewController>(std::string()));
        auto window = std::make_shared<Window>(Device::current().screenBounds());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        EXPECT_EQ(barTop(*stack), 20);
        if (c.cover) {
            auto cover = std::make_shared<PortraitHider>();
            cover->setModalPresentationStyle(*c.cover);
            stack->presentViewController(cover, false);
            // The first turn goes upright, and the cover hides the status bar; the second comes
            // back to landscape and shows it. The window ends at the size it began with, so the
            // size alone gives the stack no reason to lay out again.
            window->rotate();
            window->rotate();
            stack->dismissViewControllerAnimated(false);
        } else {
            Application::shared().setStatusBarHidden(true);
            window->layoutIfNeeded();
            EXPECT_EQ(barTop(*stack), 0) << "no band without the status bar";
            // Nothing turns in this case: the returning status bar alone must bring the band back.
            Application::shared().setStatusBarHidden(false);
        }
        // Brings the layout up to date before measuring, in the covered cases as well as the plain
        // one.
        window->layoutIfNeeded();
        EXPECT_FALSE(Application::shared().isStatusBarHidden());
        EXPECT_EQ(window->frame().size, (gfx::Size{1024, 768}));
        EXPECT_EQ(barTop(*stack), 20);
        // The top screen starts below both bands: 20 for the status bar and 44 for the navigation
        // bar.
        EXPECT_EQ(stack->topViewController()->view()->frame().y(), 64);
    }
}

}  // namespace statusband

}  // namespace
