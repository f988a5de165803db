/*
 * Drives the photo strip, the social sign-in flow, the application's social screens and the photo
 * row as live objects, mostly inside a window, and reads back what they show, call or record. Work
 * that ends later is moved on through the main run loop, so steps are usually followed by settle()
 * before the result is read. Much of the state is process-wide: the default flow, the
 * QVSAppManager, the shared analytics object, the device and the customization. Fixtures therefore
 * put these in a known state before they build a window. The sign-in tests ask the flow for a
 * login, find it on top of a presented navigation stack, end it in some way, then count completion
 * runs and look at which screens remain.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/look/MenuBarButton.h"
#include "app/look/UIColorCustomColor.h"
#include "app/shell/DXSocialTracker.h"
#include "app/shell/DXSocialView.h"
#include "app/shell/MyQVSFeedViewController.h"
#include "app/shell/MyQVSNavigationController.h"
#include "app/shell/MyQVSUserViewController.h"
#include "app/shell/MyQVSocialCustomization.h"
#include "app/shell/MyQVSocialFlow.h"
#include "app/shell/PelmoSocialView.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "social/SocialPeer.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSSession.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSLoginViewController.h"
#include "social/frame/QVSViewController.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSUserViewController.h"
#include "support/SocialPeerClient.h"

namespace {

// Moves the main loop's clock on by one second, so that presentations, pops and queued callbacks
// can finish. A check made without it may still see the state from before the transition; closes
// that take several turns call it in a loop.
void settle() {
    base::RunLoop::main().advance(1);
}

// Keeps the photo ids in the order they came, so one vector comparison shows order, count and
// value. The photo is dereferenced unchecked: the strip must hold null photos back, or the test
// crashes here.
class RecordingDelegate : public DXSocialViewDelegate {
  public:
    void didSelectPhoto(const std::shared_ptr<QVSPhoto>& photo) override {
        photoIds.push_back(photo->photoId());
    }
    void didSelectTakePhotoButton() override { ++takePhotoTaps; }
    std::vector<int64_t> photoIds;
    int takePhotoTaps = 0;
};

// The strip's window lives in the fixture, because the screen and the window made in show() must
// stay alive after it returns. show() does not attach the delegate; each test decides whether the
// strip has one.
class PhotoStrip : public ::testing::Test {
  protected:
    // The strip on screen inside a window, as the home screen shows it.
    std::shared_ptr<DXSocialView> show() {
        // The size given here does not matter, since the strip takes its size from its layout
        // file; the layout test proves it with a frame one point wide.
        auto strip = DXSocialView::create({{0, 0}, {10, 10}});
        auto screen = std::make_shared<ui::ViewController>();
        screen->view()->addSubview(strip);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        settle();
        return strip;
    }
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

TEST_F(PhotoStrip, BuiltFromItsLayoutFileWithAButtonSizedPerDevice) {
    struct Case {
        const char* name;
        std::function<void()> set;
        double radius;
    };
    // The device is changed by a function run inside the loop. Had the cases set it while the list
    // was built, the tablet, set last, would hold for both rows and the phone's radius of 25 would
    // never be seen.
    for (const Case& c : {Case{"phone", [] { ui::Device::current().setPhone(568); }, 25},
                          Case{"tablet", [] { ui::Device::current().setPad(); }, 45}}) {
        SCOPED_TRACE(c.name);
        c.set();
        auto strip = DXSocialView::create({{5, 5}, {1, 1}});
        ASSERT_NE(strip->takePhotoButton(), nullptr);
        EXPECT_EQ(strip->takePhotoButton()->cornerRadius(), c.radius);
        EXPECT_NE(strip->frame().size.width, 1) << "the frame argument is not used";
        EXPECT_TRUE(strip->photos().empty());
    }
}

TEST_F(PhotoStrip, TapsReachTheDelegate) {
    // The recorder goes into the shared slot before the tracker is set up, so that hits sent from
    // then on land in it.
    auto ga = std::make_shared<svc::RecordingGoogleAnalytics>();
    svc::GoogleAnalytics::setShared(ga);
    DXEventTracker::setupWithLaunchOptions(base::Value(), "1");
    // Counts over all hits so far, so the expected number grows: 1 after the button, 2 after the
    // two selectPhoto calls (the null photo adds none), 3 after the tap on an empty item.
    auto sources = [&] {
        return ga->hitsWith({{"&ec", "Halvio"}, {"&ea", "source"}, {"&el", "main"}});
    };
    auto strip = show();
    strip->setDelegate(delegate);
    ASSERT_TRUE(driver.tap("Take photo"));
    EXPECT_EQ(delegate->takePhotoTaps, 1);
    EXPECT_EQ(sources(), 1);
    strip->selectPhoto(std::make_shared<QVSPhoto>(42));
    strip->selectPhoto(nullptr);
    EXPECT_EQ(delegate->photoIds, std::vector<int64_t>{42});
    EXPECT_EQ(sources(), 2);
    // A tap where no photo is reports the tap and gives the delegate nothing.
    strip->didSelectItemAtIndexPath(*strip->photoCollection(), ui::IndexPath::forItem(0, 0));
    EXPECT_EQ(sources(), 3);
    EXPECT_EQ(delegate->photoIds, std::vector<int64_t>{42});
    // Empties the process-wide slot, so that later tests do not report into this recorder.
    svc::GoogleAnalytics::setShared(nullptr);
}

TEST_F(PhotoStrip, TapsWithoutADelegateOrAfterItWentAwayDoNothing) {
    auto strip = show();
    EXPECT_TRUE(driver.tap("takePhotoButton"));
    strip->setDelegate(delegate);
    // Gives up the fixture's ownership while the delegate is still set on the strip. The button
    // tap and the photo selection that follow must cope with a delegate that no longer exists.
    delegate.reset();
    EXPECT_TRUE(driver.tap("takePhotoButton"));
    strip->selectPhoto(std::make_shared<QVSPhoto>(1));
}

TEST_F(PhotoStrip, ReloadsWhenTheSocialAuthorizationChanges) {
    auto strip = show();
    // Showing the strip may already have loaded it, so the count is taken here and only the
    // difference is checked.
    int before = strip->reloadCount();
    // Signing in as user 3 and clearing the id are two changes of authorization, hence the two
    // extra reloads expected.
    QVSAppManager::manager()->setSessionUserId(3);
    QVSAppManager::manager()->setSessionUserId(std::nullopt);
    EXPECT_EQ(strip->reloadCount(), before + 2);
    // A strip that went away stops listening.
    std::weak_ptr<DXSocialView> weak = strip;
    // The superview owns the strip too, so both references have to go before it can expire. That
    // it does expire also shows that its listening does not keep it alive.
    strip->removeFromSuperview();
    strip.reset();
    EXPECT_TRUE(weak.expired());
    // One more change with the strip gone: a callback still registered for it would now run on a
    // destroyed object.
    QVSAppManager::manager()->setSessionUserId(4);
}

// Installs the application's own flow as the default over a plain root controller, so what a test
// finds presented by the root was put there by the flow or by the test itself.
class ApplicationFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        // The manager outlives a test, and a user id left by an earlier one would make the flow
        // treat the user as signed in and skip the login these tests look for.
        QVSAppManager::resetManager();
        ui::Device::current().setPhone(480);
        QVSocialFlow::setDefaultFlow(flow);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        settle();
    }
    // The login is the top of a navigation stack that the root presents. Null comes back when
    // nothing is presented, when it is no navigation stack, or when another screen is on top, so
    // one null check covers all three.
    std::shared_ptr<QVSLoginViewController> shownLogin() const {
        auto stack =
            std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
        return stack ? std::dynamic_pointer_cast<QVSLoginViewController>(stack->topViewController())
                     : nullptr;
    }
    std::shared_ptr<MyQVSocialFlow> flow = std::make_shared<MyQVSocialFlow>();
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
    int runs = 0;
};

// The second form presents the sign-in from the screen it is given; its close button reads as a
// word, and closing without signing in runs the completion once (callers check the sign-in).
TEST_F(ApplicationFlow, TheSignInFromAGivenScreenClosesBackToIt) {
    auto share = std::make_shared<ui::ViewController>();
    // With this screen on top of the root there are two possible presenters, which is what lets
    // the test tell whether the login went to the screen it was given.
    root->presentViewController(share, false);
    settle();
    flow->showSocialLoginViewControllerInViewController(share, [&] { ++runs; });
    settle();
    auto stack =
        std::dynamic_pointer_cast<ui::NavigationController>(share->presentedViewController());
    ASSERT_TRUE(stack);
    auto login = std::dynamic_pointer_cast<QVSLoginViewController>(stack->topViewController());
    ASSERT_TRUE(login);
    auto close = std::dynamic_pointer_cast<ui::Button>(
        login->navigationItem()->leftBarButtonItem()->customView());
    ASSERT_TRUE(close);
    EXPECT_EQ(close->currentTitle(),
              QVSLocalizer::localizer()->localizedStringWithKey(MyQVSocialFlow::kCloseTitleKey));
    // The comparison before this would also hold if both sides were the same untranslated key, so
    // the text itself is searched for the key's marker.
    EXPECT_EQ(close->currentTitle().find("_loc:"), std::string::npos) << close->currentTitle();
    login->leftBarButtonTouched();
    // Several turns, because the dismissal has to end before the completion and the final state
    // can be relied on.
    for (int i = 0; i < 3; ++i) settle();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(share->presentedViewController());
    // Closing must stop at the login: the screen that presented it is still presented by the root.
    EXPECT_EQ(root->presentedViewController(), share);
}

TEST_F(ApplicationFlow, SignedInRunsTheCompletionAtOnce) {
    QVSAppManager::manager()->setSessionUserId(1);
    QVSocialFlow::defaultFlow()->showSocialLoginViewControllerWithCompletion([&] { ++runs; });
    // Checked before any settle(), so the completion has to run inside the call itself and not in
    // a later turn of the loop.
    EXPECT_EQ(runs, 1);
    settle();
    EXPECT_EQ(shownLogin(), nullptr);
}

TEST_F(ApplicationFlow, ASignInOverAPresentedScreenClosesOnlyItsOwnScreens) {
    // The share result screen is presented by the root and asks for the sign-in over itself.
    auto share = std::make_shared<ui::ViewController>();
    root->presentViewController(share, false);
    settle();
    flow->showSocialLoginViewControllerWithCompletion([] {});
    settle();
    auto stack =
        std::dynamic_pointer_cast<ui::NavigationController>(share->presentedViewController());
    ASSERT_TRUE(stack);
    auto login = std::dynamic_pointer_cast<QVSLoginViewController>(stack->topViewController());
    ASSERT_TRUE(login);
    // Setting the id makes the user signed in without a server's answer; finishLogin() then takes
    // the path of a login screen that has succeeded.
    QVSAppManager::manager()->setSessionUserId(8);
    login->finishLogin();
    // Each round waits up to 0.1 for an alert, then moves the clock on a second, and the loop ends
    // as soon as the login has gone. The wait's result is dropped because an alert is not
    // required. The limit of 100 rounds turns a login that never closes into a failed check
    // instead of a hang.
    for (int i = 0; i < 100 && share->presentedViewController(); ++i) {
        (void)base::RunLoop::main().runUntil(
            [&] { return !ui::AlertView::visibleAlerts().empty(); }, 0.1);
        settle();
    }
    EXPECT_FALSE(share->presentedViewController());
    EXPECT_EQ(root->presentedViewController(), share);
}

// A sign-in over the share result screen against the social servers peer, whose profile reply
// waits at a gate until the case lets it go.
class SignInOverTheShareScreen : public ApplicationFlow {
  protected:
    // The peer is running and in use before the base fixture resets the manager and shows the
    // window. A failed ASSERT returns early from here, and GoogleTest then does not run the test
    // body.
    void SetUp() override {
        base::RunLoop::main();
        // Made at the first SetUp in the process and reused by later ones, so the authority is not
        // created again for each test.
        static auto ca = peers::TestCertificateAuthority::create("Share Sign-in Test CA");
        peer = peers::SocialPeer::start(ca);
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        ApplicationFlow::SetUp();
    }
    // Signs in by e-mail as the peer's seeded user, as the sign-in screens do before they finish.
    void signIn() {
        bool answered = false;
        QVSAppManager::manager()->authorizeUserWithEmail(
            "ann@halvio.test", peers::SocialPeer::kSeedPassword,
            [&](const std::optional<base::Error>& error) {
                EXPECT_FALSE(error);
                answered = true;
            });
        // The answer comes through the run loop, so the loop has to turn until the callback has
        // set the flag. A failed ASSERT leaves only this helper; the caller wraps the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return answered; }, 20));
        ASSERT_TRUE(flow->isAuthorized());
    }
    // Until the read has got its reply and the main loop has handled it; the virtual clock
    // stands still meanwhile, so a transition under way stays under way.
    void letTheProfileReadEnd() {
        // Waits until the request has reached the gate, so that the release lets go of this very
        // read. The count must be exactly 1: a second profile read held at the same time would
        // make the wait fail.
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return peer->heldCount() == 1; }, 20));
        peer->release("user/info");
        EXPECT_TRUE(base::RunLoop::main().runUntilQuiet(20));
    }
    std::unique_ptr<peers::SocialPeer> peer;
};

// A finished sign-in reads the profile before its screens close; here those screens go another
// way meanwhile, or leave in the middle of it. The share screen under them stays each time, and
// the completion runs once.
TEST_F(SignInOverTheShareScreen, OnlyTheSignInScreensCloseWhateverComesFirst) {
    struct Case {
        const char* name;
        // Ends the sign-in shown in `stack` over the share screen.
        std::function<void(ui::NavigationController& stack, QVSLoginViewController& login)> end;
    };
    // In each case finishLogin() is called once, on the shown login or on a form sharing its
    // delegate, and the profile read is let go last. What differs is which screens have closed, or
    // begun to close, by then.
    const Case cases[] = {
        {"the read ends, then its screens close",
         [&](ui::NavigationController&, QVSLoginViewController& login) {
             login.finishLogin();
             letTheProfileReadEnd();
         }},
        {"closed by its button, then the read ends",
         [&](ui::NavigationController&, QVSLoginViewController& login) {
             // The finish comes first, so the read is already under way when the button closes the
             // screens; settle() then completes that close before the reply is let through.
             login.finishLogin();
             login.leftBarButtonTouched();
             settle();
             letTheProfileReadEnd();
         }},
        {"the read ends while its close button's close is under way",
         [&](ui::NavigationController&, QVSLoginViewController& login) {
             login.finishLogin();
             // No settle() follows, so the close has started but its transition cannot advance
             // while the reply is handled. The flow meets a stack that is still presented yet
             // already leaving.
             login.leftBarButtonTouched();
             letTheProfileReadEnd();
         }},
        {"dismissed from elsewhere, then the read ends",
         [&](ui::NavigationController& stack, QVSLoginViewController& login) {
             login.finishLogin();
             // Dismisses the stack directly, so the login's own close action is never run.
             stack.dismissViewControllerAnimated(false);
             letTheProfileReadEnd();
         }},
        // The Facebook account form pops itself before it finishes.
        {"the finishing screen left its stack first",
         [&](ui::NavigationController& stack, QVSLoginViewController& login) {
             // The form shares the login's delegate, so its finish reaches the same flow. After
             // the push and pop it belongs to no stack, and only this local pointer is sure to
             // keep it alive; the flow cannot find the screens to close by asking the form for its
             // stack.
             auto form = std::make_shared<QVSLoginViewController>();
             form->setDelegate(login.delegate());
             stack.pushViewController(form, false);
             stack.popViewControllerAnimated(false);
             form->finishLogin();
             letTheProfileReadEnd();
         }},
        {"the finishing screen left its stack, which closed, then it finished",
         [&](ui::NavigationController& stack, QVSLoginViewController& login) {
             auto form = std::make_shared<QVSLoginViewController>();
             form->setDelegate(login.delegate());
             stack.pushViewController(form, false);
             stack.popViewControllerAnimated(false);
             // The login's screens are gone before the form finishes, so here the read starts with
             // nothing left to close. The share screen must not be dismissed in their place.
             login.leftBarButtonTouched();
             settle();
             form->finishLogin();
             letTheProfileReadEnd();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended signed in, and a signed-in user gets the completion at once with
        // no login shown. The gate is closed again here too, before the new sign-in can start a
        // profile read.
        QVSAppManager::manager()->deauthorizeUser();
        peer->hold("user/info");
        auto share = std::make_shared<ui::ViewController>();
        root->presentViewController(share, false);
        settle();
        int signedIn = 0;
        // The completion also runs for a login closed without signing in, so only runs with an
        // authorized user are counted. A count of 2 would mean that both the close and the end of
        // the read had run it.
        flow->showSocialLoginViewControllerWithCompletion([&] {
            if (flow->isAuthorized()) ++signedIn;
        });
        settle();
        auto stack =
            std::dynamic_pointer_cast<ui::NavigationController>(share->presentedViewController());
        ASSERT_TRUE(stack);
        auto login = std::dynamic_pointer_cast<QVSLoginViewController>(stack->topViewController());
        ASSERT_TRUE(login);
        ASSERT_NO_FATAL_FAILURE(signIn());
        c.end(*stack, *login);
        // Extra turns after the case is over give a late second completion, or a dismissal too
        // many, the time to show itself.
        for (int i = 0; i < 5; ++i) settle();
        EXPECT_EQ(signedIn, 1);
        EXPECT_EQ(root->presentedViewController(), share) << "the share screen closed";
        EXPECT_EQ(share->presentedViewController(), nullptr) << "the sign-in stayed";
        // Takes the share screen away, so that the next case starts from a bare root.
        root->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(ApplicationFlow, HomeScreenAutoLoginNeverShowsTheLoginScreen) {
    // Nobody is signed in after the fixture's reset, yet the silent strategy still runs the
    // completion once, and without asking the user.
    QVSocialFlow::defaultFlow()->autoLogin("lastUser", QVSocialFlow::kLoginStrategySilent,
                                           [&] { ++runs; });
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shownLogin(), nullptr);
}

TEST(SocialSubclasses, InstalledObjectsCarryTheApplicationsLook) {
    ui::Device::current().setPad();
    QVSocialCustomization::setCustomization(std::make_shared<MyQVSocialCustomization>());
    auto custom = QVSocialCustomization::customization();
    EXPECT_FALSE(custom->showProfileInFeed());
    EXPECT_FALSE(custom->showBeforeAfter());
    EXPECT_EQ(custom->defaultGender(), QVSocialCustomization::kGenderFemale);
    EXPECT_EQ(custom->backgroundColor(), gfx::Color::fromHex("#f4f4f5"));

    // The look is filed under the name of the containing controller's class, so it can be read
    // here without a bar on screen. Its font is optional, hence the ASSERT before it is
    // dereferenced.
    auto& look =
        ui::NavigationBar::appearanceWhenContainedIn(MyQVSNavigationController::kClassName);
    ASSERT_TRUE(look.titleFont.has_value());
    EXPECT_EQ(look.titleFont->pointSize(), 24);
    EXPECT_EQ(look.titleFont->fontName(), MyQVSNavigationController::kTitleFontName);
    EXPECT_EQ(look.titleColor, gfx::Color::black());
    EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::LightContent);
}

// WCAG's contrast of two colours (1 to 21).
double contrastOf(gfx::Color a, gfx::Color b) {
    auto luminance = [](gfx::Color c) {
        // Turns an sRGB channel from 0 to 1 into linear light: a straight line for very dark
        // values, a power curve above. A channel of 0.5 gives (0.555 / 1.055) to the power 2.4,
        // about 0.214.
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.r()) + 0.7152 * channel(c.g()) + 0.0722 * channel(c.b());
    };
    const double la = luminance(a), lb = luminance(b);
    // Lighter over darker, so the order of the arguments does not matter. White and black give
    // 1.05 / 0.05 = 21, equal colours give 1, and the added 0.05 keeps the divisor above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The social stacks keep the library's light bar with black titles: their close title and back
// chevron read on it (white ones did not).
TEST(SocialSubclasses, TheSocialBarsButtonsReadOnTheirBars) {
    ui::Device::current().setPhone(568);
    QVSocialCustomization::setCustomization(std::make_shared<MyQVSocialCustomization>());
    auto flow = std::make_shared<MyQVSocialFlow>();
    auto stack =
        std::dynamic_pointer_cast<ui::NavigationController>(flow->generateLoginController());
    ASSERT_TRUE(stack);
    auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    settle();
    auto login = stack->topViewController();
    auto close = std::dynamic_pointer_cast<ui::Button>(
        login->navigationItem()->leftBarButtonItem()->customView());
    ASSERT_TRUE(close);
    // A second screen is pushed because the first one of a stack carries the close button; the
    // back chevron appears only on a screen above it.
    stack->pushViewController(std::make_shared<QVSViewController>(), false);
    settle();
    auto back = stack->topViewController()->navigationItem()->leftBarButtonItem()->customView();
    ASSERT_TRUE(back);
    // Positions read from the views are used to pick pixels from the picture, so layout has to be
    // finished before both.
    window->layoutIfNeeded();

    const double scale = 2;
    auto picture = ui::Renderer::render(window, scale);
    ASSERT_TRUE(picture);
    // Views measure in points and the picture in pixels: at scale 2 the point (10.5, 20) reads
    // pixel (21, 40).
    auto at = [&](gfx::Point p) { return picture->pixel(int(p.x * scale), int(p.y * scale)); };
    // The close title against its button's face just left of it.
    const gfx::Rect title = close->convertRectToView(close->titleRect(), window.get());
    EXPECT_GE(contrastOf(close->currentTitleColor(), at({title.minX() - 2, title.midY()})), 4.5)
        << close->currentTitle();
    // The chevron's strongest ink against the bar beside it.
    const gfx::Rect chevron = back->convertRectToView(back->bounds(), window.get());
    // Sampled 4 points to the right of the button's bounds, where the bar shows without the
    // chevron's ink.
    const gfx::Color bar = at({chevron.maxX() + 4, chevron.midY()});
    double strongest = 1;
    // Steps of half a point are one pixel at scale 2, so no pixel row or column of the button is
    // skipped. The maximum is taken because most of the area is bare bar and the stroke's edges
    // are blended; starting from 1, the contrast of equal colours, an invisible chevron stays at
    // 1.
    for (double y = chevron.minY(); y < chevron.maxY(); y += 0.5)
        for (double x = chevron.minX(); x < chevron.maxX(); x += 0.5)
            strongest = std::max(strongest, contrastOf(at({x, y}), bar));
    // WCAG asks 3 of graphic parts such as this one, and 4.5 of ordinary text such as the close
    // title.
    EXPECT_GE(strongest, 3);
}

// The application's follow and send buttons, per device.
TEST(SocialSubclasses, FollowAndSendButtonsTakeTheDevicesPicturesAndFonts) {
    struct Case {
        bool pad;
        const char* active;
        const char* plain;
        double followFont;
        double sendFont;
    };
    const Case cases[] = {
        {false, "mustache/views/actions/following-active.png",
         "mustache/views/actions/following.png", 12, 16},
        {true, "mustache/views/actions/following-active_ipad.png",
         "mustache/views/actions/following_ipad.png", 14, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pad ? "tablet" : "phone");
        // The device is chosen before the customization object is made, and a new object is used
        // per case, so nothing picked for the phone can carry over to the tablet.
        if (c.pad)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(568);
        MyQVSocialCustomization custom;
        auto follow = custom.followButton();
        ASSERT_TRUE(follow);
        // A missing picture becomes the word "none", so the comparison fails with a readable
        // message instead of a null dereference.
        auto nameOf = [](const std::shared_ptr<gfx::Image>& image) {
            return image ? image->name() : std::string("none");
        };
        // The active picture goes with the Normal state, whose title offers to follow; Selected,
        // which offers to unfollow, and Disabled share the plain one.
        EXPECT_EQ(nameOf(follow->backgroundImageForState(ui::ControlState::Normal)), c.active);
        EXPECT_EQ(nameOf(follow->backgroundImageForState(ui::ControlState::Selected)), c.plain);
        EXPECT_EQ(nameOf(follow->backgroundImageForState(ui::ControlState::Disabled)), c.plain);
        EXPECT_EQ(nameOf(follow->imageForState(ui::ControlState::Disabled)),
                  "mustache/views/actions/following-disabled.png");
        auto active = gfx::Image::named(c.active);
        ASSERT_TRUE(active);
        // The frame follows the size of the picture loaded for this device, so replacing that file
        // with one of another size changes the button too.
        EXPECT_EQ(follow->frame(), (gfx::Rect{{0, 0}, active->size()}));
        EXPECT_EQ(follow->titleColorForState(ui::ControlState::Normal), gfx::Color::white());
        EXPECT_EQ(follow->titleLabel()->font().pointSize(), c.followFont);
        EXPECT_EQ(follow->titleEdgeInsets().left, 5);
        EXPECT_EQ(follow->titleEdgeInsets().right, 5);
        auto localizer = QVSLocalizer::localizer();
        EXPECT_EQ(follow->titleForState(ui::ControlState::Normal),
                  localizer->localizedStringWithKey(QVSocialCustomization::kFollowTitleKey));
        EXPECT_EQ(follow->titleForState(ui::ControlState::Selected),
                  localizer->localizedStringWithKey(QVSocialCustomization::kUnfollowTitleKey));
        // A disabled button speaks through its own image, so its title has to be empty and not
        // fall back to the Normal one.
        EXPECT_EQ(follow->titleForState(ui::ControlState::Disabled), std::string());

        auto send = custom.sendButton();
        ASSERT_TRUE(send);
        EXPECT_EQ(send->titleForState(ui::ControlState::Normal),
                  localizer->localizedStringWithKey(QVSocialCustomization::kSendTitleKey));
        EXPECT_EQ(send->titleLabel()->font().pointSize(), c.sendFont);
        EXPECT_EQ(send->titleColorForState(ui::ControlState::Normal),
                  UIColorCustomColor::textRedColor());
    }
}

// The application's profile screen reports itself on every appearance.
TEST(SocialSubclasses, TheProfileReportsEachAppearance) {
    auto ga = std::make_shared<svc::RecordingGoogleAnalytics>();
    svc::GoogleAnalytics::setShared(ga);
    DXEventTracker::setupWithLaunchOptions(base::Value(), "1");
    auto profiles = [&] { return ga->hitsWith({{"&t", "screenview"}, {"&cd", "profile"}}); };
    auto profile = std::make_shared<MyQVSUserViewController>();
    auto stack = MyQVSNavigationController::create(profile);
    auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    settle();
    EXPECT_EQ(profiles(), 1);
    // Covers the profile and then uncovers the same object. A report tied to creation or first
    // load would stay at 1; one tied to appearing reaches 2.
    stack->pushViewController(std::make_shared<ui::ViewController>(), false);
    settle();
    stack->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(profiles(), 2);
    svc::GoogleAnalytics::setShared(nullptr);
}

TEST(SocialSubclasses, TrackerSendsPagesRegistrationsAndCounters) {
    auto ga = std::make_shared<svc::RecordingGoogleAnalytics>();
    svc::GoogleAnalytics::setShared(ga);
    DXEventTracker::setupWithLaunchOptions(base::Value(), "1");
    // Handed to the manager and fetched back, so the calls below go through the object the manager
    // gives out.
    QVSAppManager::manager()->setTracker(std::make_shared<DXSocialTracker>());
    auto tracker = QVSAppManager::manager()->tracker();
    tracker->trackPageWithTitle("Feed");
    tracker->trackStartRegistrationWithType("facebook", "Register");
    tracker->trackCompleteRegistrationWithType("email", 12, "Register");
    // Two likes against one comment and one photo show that the counter adds up and is not just
    // set to 1.
    for (int i = 0; i < 2; ++i) tracker->trackLike();
    tracker->trackComment();
    tracker->trackPhoto();
    // A recognisable password goes in with the form, so that the loop over the hits can show that
    // it reaches none of their fields.
    auto form = base::Value::dictionary({{"password", "secret-typed"}});
    base::Error failure("com.nevoria.sso", 6, base::Value::dictionary({{"email", "x"}}));
    tracker->track("Auth", form, &failure);

    auto manager = DXQVCManager::defaultManager();
    ASSERT_FALSE(manager->trackedEvents().empty());
    // The page event is still the last one although registrations, likes and an error came after
    // it, so those calls added no event here. The ASSERT before this is needed because back() on
    // an empty list is undefined.
    EXPECT_EQ(manager->trackedEvents().back().eventId, 100u);
    EXPECT_EQ(manager->trackedEvents().back().params.at("title"), "Feed");
    EXPECT_EQ(manager->doubleCounters().at("inspire_likes"), 2.0);
    EXPECT_EQ(manager->doubleCounters().at("inspire_comments"), 1.0);
    EXPECT_EQ(manager->doubleCounters().at("inspire_photos"), 1.0);
    std::vector<std::string> events;
    for (const auto& hit : ga->hits()) {
        // An absent key reads as "-", which keeps a missing field apart from an empty one in the
        // joined text.
        auto field = [&](const char* key) {
            auto found = hit.find(key);
            return found == hit.end() ? std::string("-") : found->second.stringValue();
        };
        // Only event hits go into the list, so the page view stays out. The completed registration
        // reads "Registration/Registration Completed/email/12"; events given no number end in 0.
        // Likes, the comment and the photo send no event hit, or the list would be longer than
        // three.
        if (field("&t") == "event")
            events.push_back(field("&ec") + "/" + field("&ea") + "/" + field("&el") + "/" +
                             field("&ev"));
        // Runs outside the event filter, so page views and other hits are searched for the
        // password as well.
        for (const auto& [key, value] : hit)
            EXPECT_EQ(value.stringValue().find("secret-typed"), std::string::npos) << key;
    }
    EXPECT_EQ(events, (std::vector<std::string>{"Registration/Registration Initiated/facebook/0",
                                                "Registration/Registration Completed/email/12",
                                                "Social/Auth/error 6/0"}));
    svc::GoogleAnalytics::setShared(nullptr);
}

// The flow with the slide-out container as the window's root, as start-up builds it.
class FlowInContainer : public ::testing::Test {
  protected:
    // Replaces the real sign-in check with a flag, so a test can decide between two steps whether
    // the user counts as signed in.
    struct Flow : MyQVSocialFlow {
        bool isAuthorized() const override { return authorized; }
        bool authorized = false;
    };
    void SetUp() override {
        QVSocialFlow::setDefaultFlow(flow);
        home = std::make_shared<ui::ViewController>();
        container = std::make_shared<ui::SlideOutViewController>(
            std::make_shared<ui::ViewController>(), ui::NavigationController::create(home));
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(container);
        window->makeKeyAndVisible();
        settle();
        // Counts the sign-in notices. The handler writes to the fixture, so the subscription is
        // kept in a member beside the counter.
        posts = base::NotificationCenter::defaultCenter().addObserver(
            DXQVSocialLoginCompletedNotification, [this](const base::Notification&) { ++posted; });
    }
    // Takes this test's flow out of the process-wide slot; fixtures derived from this one rely on
    // it as well.
    void TearDown() override { QVSocialFlow::setDefaultFlow(nullptr); }
    // Unwraps the front from outside in: container wrapper, the application's navigation stack,
    // then the feed on top. A feed on a plain stack without the wrapper gives null, so this finds
    // only feeds presented in the wrapped form.
    std::shared_ptr<MyQVSFeedViewController> frontFeed() const {
        auto wrapper =
            std::dynamic_pointer_cast<QVSContainerController>(container->frontViewController());
        auto stack =
            wrapper
                ? std::dynamic_pointer_cast<MyQVSNavigationController>(wrapper->rootController())
                : nullptr;
        return stack
                   ? std::dynamic_pointer_cast<MyQVSFeedViewController>(stack->topViewController())
                   : nullptr;
    }
    std::shared_ptr<Flow> flow = std::make_shared<Flow>();
    std::shared_ptr<ui::ViewController> home;
    std::shared_ptr<ui::SlideOutViewController> container;
    std::shared_ptr<ui::Window> window;
    int posted = 0;
    base::Subscription posts;
};

// The feed and the profile of the application show the red menu button in place of the back
// button, and their bar drags the container; the button toggles the menu.
TEST_F(FlowInContainer, FeedAndProfileCarryTheMenuButtonAndTheBarsDrag) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ui::ViewController>()> make;
    };
    const Case cases[] = {
        {"feed", [] { return std::make_shared<MyQVSFeedViewController>(); }},
        {"profile", [] { return std::make_shared<MyQVSUserViewController>(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = c.make();
        auto stack = MyQVSNavigationController::create(screen);
        container->pushFrontViewController(stack, false);
        settle();
        auto item = screen->navigationItem()->leftBarButtonItem();
        ASSERT_TRUE(item);
        auto button = std::dynamic_pointer_cast<ui::Button>(item->customView());
        ASSERT_TRUE(button);
        EXPECT_EQ(button->frame().size, (gfx::Size{60, 40}));
        EXPECT_EQ(button->titleForState(ui::ControlState::Normal), MenuBarButton::kGlyph);
        EXPECT_EQ(button->titleColorForState(ui::ControlState::Normal),
                  UIColorCustomColor::textRedColor());
        const auto& bar = stack->navigationBar()->gestureRecognizers();
        // Looked up by identity: the bar must carry the container's own recognizer, since another
        // one of the same kind would not drag this container.
        const std::shared_ptr<ui::GestureRecognizer> pan = container->panGestureRecognizer();
        EXPECT_NE(std::find(bar.begin(), bar.end(), pan), bar.end());
        // The menu has to be closed before the button is pressed, or the move to Right would prove
        // nothing. The toggle at the end of the round closes it again for the next case.
        ASSERT_EQ(container->frontViewPosition(), ui::FrontViewPosition::Left);
        button->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        settle();
        EXPECT_EQ(container->frontViewPosition(), ui::FrontViewPosition::Right);
        container->revealToggle(false);
        settle();
    }
}

// Signed in with the profile read, the profile shows: on a phone in a stack the root presents, on
// a tablet as a sheet over a new feed.
TEST_F(FlowInContainer, TheProfileShowsOverTheRootOrOverTheTabletsFeed) {
    auto manager = QVSAppManager::manager();
    // Sets up a user whose profile counts as read: the id and the e-mail on the session, then the
    // e-mail on the user object. The flow's flag is separate from the manager's id, so it is set
    // as well.
    manager->setSessionUserId(5);
    manager->session()->email = "ann@halvio.test";
    auto user = QVSUser::userWithId(5);
    (void)user.object()->set("email", std::string("ann@halvio.test"));
    flow->authorized = true;
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        if (pad) ui::Device::current().setPad();
        flow->showProfileViewController();
        for (int i = 0; i < 3; ++i) settle();
        std::shared_ptr<ui::NavigationController> sheet;
        // The two devices keep the profile in different places: on the tablet it is the child
        // controller of the wrapper around the feed, on the phone it is presented by the
        // container.
        if (pad) {
            auto feed = frontFeed();
            ASSERT_TRUE(feed);
            auto wrapper =
                std::dynamic_pointer_cast<QVSContainerController>(container->frontViewController());
            sheet = std::dynamic_pointer_cast<ui::NavigationController>(wrapper->childController());
        } else {
            sheet = std::dynamic_pointer_cast<ui::NavigationController>(
                container->presentedViewController());
        }
        ASSERT_TRUE(sheet);
        auto profile = std::dynamic_pointer_cast<QVSUserViewController>(sheet->topViewController());
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->user().userId(), user.userId());
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
        // The phone's stack would still be presented in the tablet round, so it is closed first.
        if (!pad) {
            container->dismissViewControllerAnimated(false);
            settle();
        }
    }
}

TEST_F(FlowInContainer, TheFeedComesAfterASignInThatWorked) {
    flow->showFeedViewController();
    settle();
    ASSERT_TRUE(container->presentedViewController());
    // Closed without signing in: nothing posted, no feed.
    container->dismissViewControllerAnimated(false);
    // Called by hand in place of a login screen's own close. With nobody signed in, it must
    // neither post nor change the front.
    flow->runLoginCompletion();
    settle();
    EXPECT_EQ(posted, 0);
    EXPECT_FALSE(frontFeed());

    flow->showFeedViewController();
    settle();
    // Flipped after the login is shown: set any earlier, the flow would skip the login and this
    // completion route would not be tested.
    flow->authorized = true;
    container->dismissViewControllerAnimated(false);
    flow->runLoginCompletion();
    settle();
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(frontFeed());
}

// The application's own flow in the container; no social server answers, so a finished sign-in
// cannot read the profile.
class UnreadableProfile : public FlowInContainer {
  protected:
    void SetUp() override {
        QVSAppManager::resetManager();
        ui::Device::current().setPhone(480);
        FlowInContainer::SetUp();
        // Has to follow the base SetUp, which installs the flow with the flag; here the real flow
        // must decide from the manager's user id.
        QVSocialFlow::setDefaultFlow(realFlow);
    }
    std::shared_ptr<QVSLoginViewController> shownLogin() const {
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
            container->presentedViewController());
        return stack ? std::dynamic_pointer_cast<QVSLoginViewController>(stack->topViewController())
                     : nullptr;
    }
    // Signs in on the shown login and waits until its screens have closed.
    void signInWithoutProfile() {
        ASSERT_TRUE(shownLogin());
        QVSAppManager::manager()->setSessionUserId(8);
        shownLogin()->finishLogin();
        // Two kinds of waiting in turn: runUntil lets the failed read come in, and settle() moves
        // the clock so the closing transition can end. After 100 rounds it gives up, and the last
        // ASSERT reports the login still on screen.
        for (int i = 0; i < 100 && container->presentedViewController(); ++i) {
            (void)base::RunLoop::main().runUntil(
                [&] { return !container->presentedViewController(); }, 0.1);
            settle();
        }
        settle();
        ASSERT_FALSE(shownLogin());
    }
    std::shared_ptr<MyQVSocialFlow> realFlow = std::make_shared<MyQVSocialFlow>();
};

TEST_F(UnreadableProfile, TheFeedAndCaptureRoutesGoOnAndOnlyTheProfileAlerts) {
    // The home screen's capture route: a plain completion.
    int runs = 0;
    realFlow->showSocialLoginViewControllerWithCompletion([&] {
        // Counted only when signed in, as the completion alone does not tell a sign-in from a
        // closed login.
        if (realFlow->isAuthorized()) ++runs;
    });
    settle();
    signInWithoutProfile();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

    // The feed route.
    QVSAppManager::manager()->setSessionUserId(std::nullopt);
    // The id was cleared just before; otherwise the flow would see a signed-in user and show no
    // login for signInWithoutProfile() to finish.
    realFlow->showFeedViewController();
    settle();
    signInWithoutProfile();
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(frontFeed());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

    // The profile route needs the profile: the network alert, and no profile screen.
    QVSAppManager::manager()->setSessionUserId(std::nullopt);
    realFlow->showProfileViewController();
    settle();
    signInWithoutProfile();
    // The counter runs through the whole test: 1 after the feed route, 2 now. The sign-in is
    // announced even though its profile could not be read.
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_FALSE(container->presentedViewController());
}

TEST_F(FlowInContainer, ATabletBuildsAFeedEachTimeAPhoneOnlyToggles) {
    flow->authorized = true;
    ui::Device::current().setPad();
    flow->presentFeedViewController();
    // Keeping a pointer to the first feed also keeps its address taken, so a different pointer
    // later means a newly built feed.
    auto first = frontFeed();
    flow->presentFeedViewController();
    ASSERT_TRUE(frontFeed());
    EXPECT_NE(frontFeed(), first);

    // A phone whose menu put a feed on a plain stack as the front.
    ui::Device::current().setPhone(568);
    auto feed = std::make_shared<MyQVSFeedViewController>();
    container->setFrontViewController(MyQVSNavigationController::create(feed), false);
    settle();
    std::shared_ptr<QVSViewController> completed;
    // Hands out the feed the flow ends up with. Comparing it with the one placed on the stack
    // shows that the phone reuses it; frontFeed() would not find it, as this stack has no wrapper.
    flow->setFeedCompletion([&](const std::shared_ptr<QVSViewController>& f) { completed = f; });
    // Only a change of position is checked, which is enough to show that the menu was toggled.
    const auto before = container->frontViewPosition();
    flow->presentFeedViewController();
    settle();
    EXPECT_EQ(completed, feed);
    EXPECT_NE(container->frontViewPosition(), before);
}

}  // namespace

namespace {

TEST(PhotoRow, TheWorkedExamplePlainAndInverted) {
    ui::Device::current().setPhone(568);
    struct Case {
        bool inverted;
        std::vector<double> xs;
    };
    // With photos 50 wide and gaps of 6, each step is 56. Plain, the left edges are 2, 2 + 56 = 58
    // and 58 + 56 = 114. Inverted, they run back from the right: 269, 213 and 157, the first photo
    // ending at 319 in a row 320 wide.
    for (const auto& c : {Case{false, {2, 58, 114}}, Case{true, {269, 213, 157}}}) {
        SCOPED_TRACE(c.inverted);
        auto row = std::make_shared<PelmoSocialView>(gfx::Rect{0, 0, 320, 60});
        row->setPhotosCount(3);
        row->setPhotoSize({50, 50});
        row->setIsInverted(c.inverted);
        // The frames come from layout, so it is forced after the last setter and before they are
        // read.
        row->layoutIfNeeded();
        ASSERT_EQ(row->imageViews().size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(row->imageViews()[i]->frame(), (gfx::Rect{c.xs[i], 0, 50, 50}));
    }
}

TEST(PhotoRow, CountsIndexesAndTouches) {
    struct Delegate : PelmoSocialViewDelegate {
        void didTouchSocialView() override { ++touches; }
        int touches = 0;
    };
    auto row = std::make_shared<PelmoSocialView>(gfx::Rect{0, 0, 60, 320});
    row->setPhotosCount(-3);  // taken as none
    EXPECT_EQ(row->photosCount(), 0);
    EXPECT_TRUE(row->imageViews().empty());
    row->setPhotosCount(2);
    auto image = gfx::Image::named("leftmenu_create_profile");
    // With two slots the valid indexes are 0 and 1. These are one below, the first past the end,
    // and one far beyond; none may touch a slot, so clamping to the nearest one would fail too.
    for (int index : {-1, 2, 5}) row->setImage(image, index);
    for (const auto& slot : row->imageViews()) EXPECT_FALSE(slot->image());
    row->setImage(image, 1);
    EXPECT_TRUE(row->imageViews()[1]->image());
    row->setPhotosCount(2);  // a new count drops the images
    EXPECT_FALSE(row->imageViews()[1]->image());

    EXPECT_TRUE(row->handleTap({5, 5}));  // no delegate: nothing happens
    auto delegate = std::make_shared<Delegate>();
    row->setDelegate(delegate);
    // Two taps far apart in the 60 by 320 row count as one touch each: the delegate hears of the
    // row as a whole, with no photo index.
    row->handleTap({5, 5});
    row->handleTap({30, 300});
    EXPECT_EQ(delegate->touches, 2);
}

}  // namespace
