/*
 * Drives view controllers, a navigation stack, device layout names and the application object
 * through their public calls, and checks the callbacks, frames and states that result. The screens
 * of a test write their life-cycle calls into one journal, which the fixture holds beside the
 * window, so the order of calls across several screens can be compared as one list. A flow test
 * builds its screens, puts the root in the window with the journal emptied, starts a transition,
 * and then moves the main run loop's clock by hand to reach the middle or the end of it. The
 * device and application tests use no fixture: they work on shared objects and set the state they
 * need themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "UiTestSupport.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TransitionQueue.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace ui;

namespace {

// Records its life-cycle calls into a shared journal.
class Screen : public ViewController {
  public:
    Screen(std::string name, std::shared_ptr<std::vector<std::string>> journal)
        : name_(std::move(name)), journal_(std::move(journal)) {
        // Reads the member, as the parameter has already been moved from. The navigation bar shows
        // this title for a screen, which is how the bar tests find it.
        setTitle(name_);
    }
    // The life-cycle overrides only log and do not call the base class. The animated flag is
    // dropped, so animated and unanimated flows leave entries of the same form.
    void viewDidLoad() override { note("load"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    // Counted apart: layout passes come with drawing, not with the flow the journal follows.
    void viewWillLayoutSubviews() override { ++layouts; }
    int layouts = 0;

  private:
    // Entries have the form "home.willAppear". The tests compare them as whole strings, so a
    // change of the format here breaks each expected list and count.
    void note(const std::string& what) { journal_->push_back(name_ + "." + what); }
    std::string name_;
    // The same vector the fixture and the test's other screens hold, so entries from different
    // screens fall into one sequence.
    std::shared_ptr<std::vector<std::string>> journal_;
};

class ScreenFlow : public ::testing::Test {
  protected:
    // A window made without a frame takes its size from the current device at this moment. A test
    // that changes the device in its body has to make the window again.
    void SetUp() override { window = std::make_shared<Window>(); }
    std::shared_ptr<Screen> screen(const std::string& name) {
        return std::make_shared<Screen>(name, journal);
    }
    // Puts the root on screen before the part under test. The root's own load and appearance calls
    // are wiped at the end, so the expected journals start with what the test does next.
    void show(const std::shared_ptr<ViewController>& root) {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // Emptied in place: the screens hold this same vector, and a new one put in the fixture
        // would no longer receive their entries.
        journal->clear();
    }
    // Moves the main run loop's time on by s seconds. Animated transitions finish through this, so
    // a test passes their duration without really waiting.
    static void advance(double s) { base::RunLoop::main().advance(s); }

    // Made with the fixture object, which the test framework builds anew for each test, so no
    // entries carry over from one test to the next.
    std::shared_ptr<std::vector<std::string>> journal =
        std::make_shared<std::vector<std::string>>();
    std::shared_ptr<Window> window;
};

using Journal = std::vector<std::string>;

}  // namespace

// Steps to 0.01 s before the end of each transition and then 0.02 s on, which lands 0.01 s past
// it. The completion must stay silent at the first stop and have run at the second.
TEST_F(ScreenFlow, AnimatedPresentAndDismissCompleteAfterTheTransition) {
    auto home = screen("home");
    show(home);
    auto modal = screen("modal");
    bool presented = false, dismissed = false;
    home->presentViewController(modal, true, [&] { presented = true; });
    // Both links are set as soon as the presentation starts, long before its completion runs.
    EXPECT_EQ(home->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), home);
    EXPECT_FALSE(presented);
    // Only the "will" calls have come so far; the "did" calls belong to the end of the transition.
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(*journal, (Journal{"modal.load", "home.willDisappear", "modal.willAppear"}));
    advance(ViewController::kModalTransitionDuration - 0.01);
    EXPECT_FALSE(presented);
    advance(0.02);
    EXPECT_TRUE(presented);
    // A full presentation takes the presenter's view out of the window once the modal covers it.
    EXPECT_FALSE(home->isViewInWindow());
    EXPECT_TRUE(modal->isViewInWindow());

    journal->clear();
    // Asked of the modal itself here; the unanimated test asks the presenter instead. Both end the
    // same presentation.
    modal->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    EXPECT_FALSE(dismissed);
    // The presenter's view is back from the first moment, since it has to be seen while the modal
    // leaves.
    EXPECT_TRUE(home->isViewInWindow());
    advance(ViewController::kModalTransitionDuration - 0.01);
    EXPECT_FALSE(dismissed);
    // The link outlives the start of the dismissal and is cut only when the transition ends.
    EXPECT_EQ(home->presentedViewController(), modal);
    advance(0.02);
    EXPECT_TRUE(dismissed);
    EXPECT_FALSE(home->presentedViewController());
    EXPECT_FALSE(modal->isViewInWindow());
    // The screen coming back is told first at the start, and the leaving one is told first at the
    // end.
    EXPECT_EQ(*journal, (Journal{"home.willAppear", "modal.willDisappear", "modal.didDisappear",
                                 "home.didAppear"}));
}

// Without animation the completion runs inside the call itself, so the clock is not moved at all.
TEST_F(ScreenFlow, UnanimatedPresentationCompletesAtOnce) {
    auto home = screen("home");
    show(home);
    bool done = false;
    home->presentViewController(screen("modal"), false, [&] { done = true; });
    EXPECT_TRUE(done);
    done = false;
    home->dismissViewControllerAnimated(false, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_FALSE(home->presentedViewController());
}

// Two transitions may not overlap: the second is queued, and starts when the first has ended and
// its completion has run.
TEST_F(ScreenFlow, PresentationAskedDuringAPushWaitsForIt) {
    auto root = screen("root");
    auto nav = NavigationController::create(root);
    show(nav);
    auto next = screen("next");
    bool pushed = false, presented = false;
    nav->pushViewController(next, true, [&] { pushed = true; });
    next->presentViewController(screen("modal"), true, [&] {
        // Checked inside the completion, so it proves the order of the two callbacks and not just
        // that both ran by the end.
        EXPECT_TRUE(pushed);
        presented = true;
    });
    EXPECT_TRUE(TransitionQueue::isBusy());
    // The request went to the pushed screen, but the presentation hangs on the navigation
    // controller that contains it, so the link is looked for there.
    EXPECT_FALSE(nav->presentedViewController());
    advance(NavigationController::kTransitionDuration);
    EXPECT_TRUE(pushed);
    // Stops the test if the queued presentation did not start, as the steps below depend on it.
    ASSERT_TRUE(nav->presentedViewController());  // started once the push ended
    EXPECT_FALSE(presented);
    // The queued presentation gets its full duration, counted from the end of the push and not
    // from when it was asked for.
    advance(ViewController::kModalTransitionDuration);
    EXPECT_TRUE(presented);
}

// A screen pushed while its stack is still being presented appears with it: it hears its
// appearance calls, and the screen it covers the disappearing ones.
TEST_F(ScreenFlow, APushWhileTheStackIsPresentedAppearsWithIt) {
    auto home = screen("home");
    show(home);
    auto start = screen("start");
    auto nav = NavigationController::create(start);
    home->presentViewController(nav, true);
    auto form = screen("form");
    // The stack is itself still on its way in at this point, so the pushed screen is already
    // Appearing when the call returns.
    nav->pushViewController(form, true);
    EXPECT_EQ(form->appearanceState(), AppearanceState::Appearing);
    // One modal duration is enough: the push does not add a transition time of its own after the
    // presentation.
    advance(ViewController::kModalTransitionDuration);
    EXPECT_EQ(form->appearanceState(), AppearanceState::Appeared);
    EXPECT_EQ(start->appearanceState(), AppearanceState::Disappeared);
    // Counts rather than a full list: the point is that the presentation and the push do not each
    // send the same call, which would give 2.
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "form.willAppear"), 1);
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "form.didAppear"), 1);
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "start.didDisappear"), 1);
    EXPECT_TRUE(form->isViewInWindow());
    EXPECT_FALSE(start->isViewInWindow());
}

// Two pushes and a pop asked for within one transition's time (taps quicker than the slides):
// the screen on top at the end shows, and it has appeared.
TEST_F(ScreenFlow, APopDuringTheTransitionsOfTwoPushesShowsTheScreenOnTop) {
    auto root = screen("root");
    auto nav = NavigationController::create(root);
    show(nav);
    auto list = screen("list"), profile = screen("profile");
    nav->pushViewController(list, true);
    nav->pushViewController(profile, true);
    nav->popViewControllerAnimated(true);
    // A single transition time covers all three requests. They do not run one after another at
    // full length, which would take three times as long.
    advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(nav->topViewController(), list);
    EXPECT_TRUE(list->isViewInWindow());
    EXPECT_FALSE(profile->isViewInWindow());
    EXPECT_FALSE(root->isViewInWindow());
    // The list was covered by the second push and uncovered by the pop, and must still settle as
    // Appeared, not stay in a state between.
    EXPECT_EQ(list->appearanceState(), AppearanceState::Appeared);
    EXPECT_EQ(profile->appearanceState(), AppearanceState::Disappeared);
}

// A refused pop returns null and sends no appearance calls. Popping to the root from two levels up
// involves just the screens that were seen: the top one and the root.
TEST_F(ScreenFlow, RootNeverPopsAndPopToRootCallsTheRightScreens) {
    auto root = screen("root");
    auto nav = NavigationController::create(root);
    show(nav);
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(journal->empty());

    auto a = screen("a"), b = screen("b");
    nav->pushViewController(a, false);
    nav->pushViewController(b, false);
    EXPECT_EQ(b->navigationController(), nav);
    // Drops the calls of the two unanimated pushes, which would otherwise stand in front of those
    // of the pop.
    journal->clear();
    bool done = false;
    auto popped = nav->popToRootViewControllerAnimated(true, [&] { done = true; });
    // Both removed screens are handed back, the covered one included.
    EXPECT_EQ(popped.size(), 2u);
    advance(NavigationController::kTransitionDuration);
    EXPECT_TRUE(done);
    // Nothing from "a" is listed: it was already covered by "b", so for it nothing changes on
    // screen.
    EXPECT_EQ(*journal,
              (Journal{"b.willDisappear", "root.willAppear", "b.didDisappear", "root.didAppear"}));
    EXPECT_EQ(nav->topViewController(), root);
    // Removed screens lose their link to the stack, so they can no longer reach it through
    // navigationController.
    EXPECT_FALSE(a->parentViewController());
    EXPECT_FALSE(b->navigationController());
}

// A screen hears that its view is about to lay out: the first time, and after each change of
// its size; a layout pass with nothing due says nothing.
TEST_F(ScreenFlow, ViewWillLayoutSubviewsComesBeforeEachDueLayout) {
    auto a = screen("A");
    show(a);
    window->layoutIfNeeded();
    // The count is 1 whether showing the window or the explicit call did the first layout; what
    // matters is that they do not both count.
    EXPECT_EQ(a->layouts, 1);
    window->layoutIfNeeded();
    EXPECT_EQ(a->layouts, 1);
    // Rotating swaps the window's size and lays out before it returns, so no further layout call
    // is needed here.
    window->rotate();
    EXPECT_EQ(a->layouts, 2);
}

TEST_F(ScreenFlow, NavigationBarShowsTitleBackButtonAndItems) {
    auto root = screen("Workouts");
    auto nav = NavigationController::create(root);
    show(nav);
    int taps = 0;
    // Set after the stack is on screen, so the bar has to pick up a change made to an item it is
    // already showing.
    root->navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>(
        "Edit", BarButtonItem::Style::Plain, [&](BarButtonItem&) { taps++; }));
    TestDriver driver;
    EXPECT_TRUE(driver.shows("Workouts"));
    EXPECT_TRUE(driver.tap("Edit"));
    EXPECT_EQ(taps, 1);

    nav->pushViewController(screen("Detail"), false);
    EXPECT_TRUE(driver.shows("Detail"));
    // The back button is found by an identifier and not by its title. It pops with animation, so
    // the clock must move before the stack is checked.
    EXPECT_TRUE(driver.tap("backButton"));
    advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(driver.shows("Workouts"));
}

// Items, a custom view among them, keep the bar's side margins on a phone and on a turned
// tablet, and the title stays between them.
TEST_F(ScreenFlow, BarItemsKeepTheBarsSideMargins) {
    // With a margin m, the right item must end at 320 - m on the phone and at 1024 - m on the
    // turned tablet, while the left one starts at m on both.
    struct Case {
        const char* name;
        gfx::Rect window;
    };
    const Case cases[] = {{"phone", {0, 0, 320, 568}}, {"turned tablet", {0, 0, 1024, 768}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the fixture's window, since show works on that member and the window from SetUp
        // has the device's size.
        window = std::make_shared<Window>(c.window);
        auto root = screen("Feed");
        // The view's own 60-point width is what pushes the title right: its left edge may not come
        // before the margin plus 60.
        auto close = std::make_shared<View>(gfx::Rect{0, 0, 60, 30});
        close->setAccessibilityLabel("Close");
        root->navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(close));
        root->navigationItem()->setRightBarButtonItem(
            std::make_shared<BarButtonItem>("+", BarButtonItem::Style::Plain, nullptr));
        auto nav = NavigationController::create(root);
        show(nav);
        auto bar = nav->navigationBar();
        bar->layoutIfNeeded();
        TestDriver driver;
        auto plus = driver.find("+");
        // Ends the test here if the item is not found, before its frame is read through a null
        // pointer.
        ASSERT_TRUE(plus);
        EXPECT_EQ(close->frame().x(), NavigationBar::kSideMargin);
        EXPECT_EQ(plus->frame().maxX(), bar->bounds().width() - NavigationBar::kSideMargin);
        auto title = bar->titleLabel();
        ASSERT_TRUE(title);
        EXPECT_GE(title->frame().x(), close->frame().maxX());
        EXPECT_LE(title->frame().maxX(), plus->frame().x());
    }
}

// A title keeps its font where it can: centred when it fits there, else over all the room the
// items leave, else on two lines, shrinking only as far as two lines need; always between the
// items and inside the bar.
TEST_F(ScreenFlow, LongBarTitlesTakeTheItemsRoomThenASecondLine) {
    // The item takes 90 of the 320 points. A centred title has its middle at 160, so with a margin
    // m it has at most 2 × (160 - 90 - m) points of width before it would touch the item; a longer
    // one must leave the centre.
    struct Case {
        const char* title;
        bool centred;
        int lines;
    };
    const Case cases[] = {
        {"Pause", true, 1},
        {"Informationen zur Pause", false, 1},
        {"Прыжки С Разведением Рук И Ног", false, 2},
    };
    window = std::make_shared<Window>(gfx::Rect{0, 0, 320, 568});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto root = screen("Feed");
        root->navigationItem()->setTitle(c.title);
        root->navigationItem()->setLeftBarButtonItem(
            std::make_shared<BarButtonItem>(std::make_shared<View>(gfx::Rect{0, 0, 90, 30})));
        auto nav = NavigationController::create(root);
        // Set before the stack is shown, so the bar is laid out with this font. The system font in
        // the same size stands in where the named one is not found.
        nav->navigationBar()->setTitleFont(
            gfx::Font::named("HelveticaNeue-Medium", 19).value_or(gfx::Font::systemFont(19)));
        show(nav);
        auto bar = nav->navigationBar();
        bar->layoutIfNeeded();
        auto title = bar->titleLabel();
        ASSERT_TRUE(title);
        // Compares the outcome with the expectation, so it also fails when a title that should
        // have moved off centre is still centred.
        EXPECT_EQ(title->frame().midX() == bar->bounds().midX(), c.centred);
        EXPECT_GE(title->frame().x(), NavigationBar::kSideMargin + 90);
        EXPECT_LE(title->frame().maxX(), bar->bounds().width());
        // The font may shrink to 85 per cent at the most, here 16.15 points from 19.
        EXPECT_GE(title->effectiveFont().pointSize(), 19 * 0.85);
        // Fitting the frame is not enough: the text itself must be drawn whole.
        EXPECT_FALSE(TestDriver::cutsText(*title));
        EXPECT_EQ(int(title->lineRects().size()), c.lines);
    }
}

// Looks are keyed by the container's class name. They must be set before the controllers are made,
// as the bars are checked right after construction with no layout between.
TEST_F(ScreenFlow, BarAppearanceForAContainerClass) {
    struct StyledNav : NavigationController {
        using NavigationController::NavigationController;
        // This string is the key the look is registered under below; the two have to match.
        std::string className() const override { return "StyledNav"; }
    };
    auto& look = NavigationBar::appearanceWhenContainedIn("StyledNav");
    look.titleColor = gfx::Color::white();
    look.titleFont = gfx::Font::named("HelveticaNeue-Medium", 19);
    auto styled = std::make_shared<StyledNav>(screen("a"));
    auto plain = NavigationController::create(screen("b"));
    EXPECT_EQ(styled->navigationBar()->titleColor(), gfx::Color::white());
    EXPECT_EQ(styled->navigationBar()->titleFont().pointSize(), 19);
    // The bar in the plain container keeps its black title: a look set for one class name does not
    // leak to others.
    EXPECT_EQ(plain->navigationBar()->titleColor(), gfx::Color::black());
    // This controller came from make_shared and not from create, and its first screen must find it
    // all the same.
    EXPECT_EQ(styled->topViewController()->navigationController(), styled);
}

// On phones the height picks the suffix: 568 gives "_5", while 480 and 667 both give "_4". The
// tablet argument changes nothing there. On a tablet the plain call adds no suffix, Tall takes the
// "_5" name and Short the "_4" one.
TEST(DeviceLayouts, NamesFollowTheScreen) {
    using Tablet = Device::TabletLayout;
    struct Case {
        bool pad;
        double height;
        const char* own;
        const char* tall;
        const char* shortName;
        const char* variant;
    };
    const Case cases[] = {
        {false, 568, "Player_5", "Player_5", "Player_5", "Player_iPhone"},
        {false, 480, "Player_4", "Player_4", "Player_4", "Player_iPhone"},
        {false, 667, "Player_4", "Player_4", "Player_4", "Player_iPhone"},
        {true, 1024, "Player", "Player_5", "Player_4", "Player_iPad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pad ? "tablet " : "phone ") + std::to_string(int(c.height)));
        // A reference to the one shared device, so each row changes what the rest of the program
        // sees. The height of the tablet row serves only the trace text.
        Device& d = Device::current();
        if (c.pad)
            d.setPad();
        else
            d.setPhone(c.height);
        EXPECT_EQ(d.layoutName("Player"), c.own);
        EXPECT_EQ(d.layoutName("Player", Tablet::Tall), c.tall);
        EXPECT_EQ(d.layoutName("Player", Tablet::Short), c.shortName);
        EXPECT_EQ(d.deviceVariantName("Player"), c.variant);
    }
}

// The three layouts differ in their label, so the label of the loaded view tells which name was
// resolved.
TEST(DeviceLayouts, ATabletLoadsItsOwnLayout) {
    uitest::TestBundle bundle;
    bundle.layout(
        "Info_5",
        R"({"class": "View", "frame": [0, 0, 320, 568], "accessibilityLabel": "phone5"})");
    bundle.layout(
        "Info_4",
        R"({"class": "View", "frame": [0, 0, 320, 480], "accessibilityLabel": "phone4"})");
    bundle.layout("Info_iPad",
                  R"({"class": "View", "frame": [0, 0, 768, 1024], "accessibilityLabel": "pad"})");
    // A tablet asks for the variant name, a phone for the one by height. The label is returned by
    // value, so it outlives the temporary controller it was read from.
    auto load = [](const std::string& base) {
        Device& d = Device::current();
        std::string name = d.isPad() ? d.deviceVariantName(base) : d.layoutName(base);
        return std::make_shared<ViewController>(name)->view()->accessibilityLabel();
    };
    Device::current().setPhone(568);
    EXPECT_EQ(load("Info"), "phone5");
    Device::current().setPhone(480);
    EXPECT_EQ(load("Info"), "phone4");
    Device::current().setPad();
    EXPECT_EQ(load("Info"), "pad");
    // A window made without a frame follows the device too, here the tablet's upright size.
    EXPECT_EQ(std::make_shared<Window>()->frame().size, (gfx::Size{768, 1024}));
}

// The delegate's list shows that each change of state sends a pair: going to the background
// resigns first, and coming back enters the foreground before becoming active.
TEST(ApplicationTest, LifeCycleAndUrls) {
    struct Delegate : ApplicationDelegate {
        bool applicationDidFinishLaunchingWithOptions(Application&, const base::Value&) override {
            calls.push_back("launch");
            return true;
        }
        void applicationDidBecomeActive(Application&) override { calls.push_back("active"); }
        void applicationWillResignActive(Application&) override { calls.push_back("resign"); }
        void applicationDidEnterBackground(Application&) override { calls.push_back("background"); }
        void applicationWillEnterForeground(Application&) override {
            calls.push_back("foreground");
        }
        std::vector<std::string> calls;
    };
    auto d = std::make_shared<Delegate>();
    Application& app = Application::shared();
    app.setDelegate(d);
    EXPECT_TRUE(app.launch());
    app.enterBackground();
    app.becomeActive();
    EXPECT_EQ(d->calls, (std::vector<std::string>{"launch", "active", "resign", "background",
                                                  "foreground", "active"}));
    EXPECT_EQ(app.applicationState(), ApplicationState::Active);

    std::string opened;
    app.registerURLScheme("https", [&](const std::string& url) {
        opened = url;
        return true;
    });
    // The scheme is matched without regard to case: "https" was registered and "HTTPS" is asked
    // for.
    EXPECT_TRUE(app.canOpenURL("HTTPS://example.test/a"));
    EXPECT_FALSE(app.canOpenURL("fb://profile"));
    // Text without a scheme is refused rather than matched with some handler.
    EXPECT_FALSE(app.canOpenURL("no scheme"));
    EXPECT_TRUE(app.openURL("https://example.test/a"));
    EXPECT_FALSE(app.openURL("fb://profile"));
    EXPECT_EQ(opened, "https://example.test/a");
    // Both openURL calls are recorded, the refused one as well; the canOpenURL questions are not.
    EXPECT_EQ(app.openedURLs().size(), 2u);
}

TEST(ApplicationTest, NotificationPermissionAndRemoteRegistration) {
    struct Delegate : ApplicationDelegate {
        void applicationDidRegisterForRemoteNotificationsWithDeviceToken(
            Application&, const base::Data& token) override {
            calls.push_back("token " + std::to_string(token.size()));
        }
        void applicationDidFailToRegisterForRemoteNotificationsWithError(
            Application&, const base::Error& error) override {
            calls.push_back("error " + std::to_string(error.code()));
        }
        std::vector<std::string> calls;
    };
    auto d = std::make_shared<Delegate>();
    Application& app = Application::shared();
    app.setDelegate(d);
    // Before the first request the answer is empty, which differs from a granted set of 0.
    EXPECT_FALSE(app.currentUserNotificationTypes());
    // 6 | 8 is 14; of that only 6 lies within the known bits, so 6 is what remains.
    app.registerUserNotificationSettings(6 | 8);  // unknown bits are not types
    EXPECT_EQ(app.currentUserNotificationTypes(), 6u);
    // Sets what the user will allow. The next request asks for 7 and gets 1, the part of it that
    // the answer contains.
    app.setNotificationPermissionAnswer(Application::kNotificationTypeBadge);
    app.registerUserNotificationSettings(7);
    EXPECT_EQ(app.currentUserNotificationTypes(), 1u);

    app.registerForRemoteNotifications();
    EXPECT_TRUE(d->calls.empty());  // the system answers later
    // The delegate's answer is queued on the main run loop, and this delivers it. Each
    // registration needs such a run before the next step, or the answers would pile up.
    base::RunLoop::main().runPending();
    app.setRemoteNotificationError(base::Error("NSCocoaErrorDomain", 3010));
    app.registerForRemoteNotifications();
    base::RunLoop::main().runPending();
    // The failed attempt leaves the application unregistered, although the one before it had
    // succeeded.
    EXPECT_FALSE(app.isRegisteredForRemoteNotifications());
    // Unregistered before the answer: nothing comes.
    app.setRemoteNotificationError(std::nullopt);
    // The error has been cleared, so this request would bring a second token; that the list ends
    // with two entries is due to the unregistering alone.
    app.registerForRemoteNotifications();
    app.unregisterForRemoteNotifications();
    base::RunLoop::main().runPending();
    EXPECT_EQ(d->calls, (std::vector<std::string>{"token 32", "error 3010"}));
}

TEST_F(ScreenFlow, PageSheetOnATabletLeavesThePresenterShowing) {
    Device::current().setPad();
    // The window from SetUp was sized before the device became a tablet, so it is made again.
    window = std::make_shared<Window>();
    auto home = screen("home");
    show(home);
    auto sheet = screen("sheet");
    sheet->setModalPresentationStyle(ModalPresentationStyle::PageSheet);
    home->presentViewController(sheet, false);
    // A sheet of 540 × 620 is centred in 768 × 1024: (768 - 540) / 2 = 114 and (1024 - 620) / 2 =
    // 202.
    EXPECT_EQ(sheet->view()->frame(), (gfx::Rect{114, 202, 540, 620}));
    EXPECT_TRUE(home->isViewInWindow());
    // The presenter stays visible around the sheet, so it gets no disappearing calls, and for the
    // same reason no appearing ones after the dismissal.
    EXPECT_EQ(*journal, (Journal{"sheet.load", "sheet.willAppear", "sheet.didAppear"}));
    home->dismissViewControllerAnimated(false);
    EXPECT_FALSE(sheet->isViewInWindow());
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "home.willAppear"), 0);
}
