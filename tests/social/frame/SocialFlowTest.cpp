#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "qv/QVLocalization.h"
#include "social/SocialPeer.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSSession.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSScreenMakers.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/frame/QVSocialFlow.h"
#include "support/SocialPeerClient.h"

namespace {

// Stand-ins for the sign-in screens of social/screens, which the makers hand to the flow.
class StartLogin : public QVSLoginViewController {
  public:
    std::string className() const override { return "StartLogin"; }
};
class LastUserLogin : public QVSLoginViewController {
  public:
    // Keeps the info it was made with, so a test can check whose login the flow passed to the
    // maker.
    explicit LastUserLogin(QVSUserInfo info) : info(std::move(info)) {}
    std::string className() const override { return "LastUserLogin"; }
    QVSUserInfo info;
};

// Stand-ins for the feed and share screens of the library above.
class Feed : public QVSViewController {
  public:
    std::string className() const override { return "Feed"; }
};
class Share : public QVSViewController {
  public:
    Share(std::shared_ptr<gfx::Image> image, int gaValue)
        : image(std::move(image)), gaValue(gaValue) {}
    std::string className() const override { return "Share"; }
    std::shared_ptr<gfx::Image> image;
    int gaValue;
};
// Stand-ins for the profile and the photo detail, titled with what they show.
class Profile : public QVSViewController {
  public:
    // The parameter has the member's name and has been moved from by the time the body runs, so
    // the title must be read through this->user.
    explicit Profile(QVSUser user) : user(std::move(user)) { setTitle(this->user.name()); }
    std::string className() const override { return "Profile"; }
    QVSUser user;
};
class Detail : public QVSViewController {
  public:
    // Needs at least one photo, because the title reads front(). As in Profile, this-> reaches the
    // member and not the moved-from parameter.
    explicit Detail(std::vector<QVSPhoto> photos) : photos(std::move(photos)) {
        setTitle("Photo " + std::to_string(this->photos.front().photoId()));
    }
    std::string className() const override { return "Detail"; }
    std::vector<QVSPhoto> photos;
};

// The flow in a phone window whose root is a plain screen, against the social servers peer.
class SocialFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        base::RunLoop::main();
        // Static, so one certificate authority is created per process and shared by the peers of
        // all the tests, while the peer itself is new for each test.
        static auto ca = peers::TestCertificateAuthority::create("Social Flow Test CA");
        peer = peers::SocialPeer::start(ca);
        // A fatal failure here ends SetUp() and keeps the test body from running, so no test meets
        // a null peer.
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        ui::Device::current().setPhone(568);
        // The default flow is process-wide; clearing it keeps a flow set by an earlier test from
        // being returned below.
        QVSocialFlow::setDefaultFlow(nullptr);
        auto makers = QVSScreenMakers::shared();
        makers->loginMaker = [] { return std::make_shared<StartLogin>(); };
        makers->lastUserLoginMaker = [](const QVSUserInfo& info) {
            return std::make_shared<LastUserLogin>(info);
        };
        makers->feedMaker = [] { return std::make_shared<Feed>(); };
        makers->profileMaker = [](const QVSUser& user) { return std::make_shared<Profile>(user); };
        // The int argument is ignored, so these tests say nothing about which photo is selected.
        makers->photoDetailMaker = [](const std::vector<QVSPhoto>& photos, int) {
            return std::make_shared<Detail>(photos);
        };
        makers->shareMaker = [](std::shared_ptr<gfx::Image> image, int gaValue,
                                std::function<void()>) {
            return std::make_shared<Share>(std::move(image), gaValue);
        };
        flow = QVSocialFlow::defaultFlow();
        showWindow();
    }

    // Sizes the window from the current device, so a test that switches to a tablet has to call
    // this again. The root controller is reused; only the window around it is replaced.
    void showWindow() {
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        settle();
    }
    // Lets transitions end and posted work run.
    void settle() { base::RunLoop::main().advance(1); }
    // Real exchanges with the peer between transitions on the manual clock: until `done`.
    void waitUntil(const std::function<bool()>& done) {
        // Each round gives the peer up to 0.1 seconds to answer and then moves the manual clock by
        // 0.5, so the limit is about 20 seconds of waiting and 100 on the manual clock. The
        // condition is evaluated many times, so it must be cheap and free of side effects.
        for (int i = 0; i < 200 && !done(); ++i) {
            (void)base::RunLoop::main().runUntil(done, 0.1);
            base::RunLoop::main().advance(0.5);
        }
        EXPECT_TRUE(done());
        settle();
    }

    // Signs in the seeded user through the manager alone, without touching any screen. Returns
    // true only if the callback came and carried no error, so a timeout counts as a failure too.
    bool signIn() {
        bool done = false;
        std::optional<base::Error> error;
        QVSAppManager::manager()->authorizeUserWithEmail("ann@halvio.test",
                                                         peers::SocialPeer::kSeedPassword,
                                                         [&](const std::optional<base::Error>& e) {
                                                             done = true;
                                                             error = e;
                                                         });
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
        settle();
        return done && !error;
    }

    // The screen a presenter presents: a stack's root screen (in a container on a tablet).
    template <class T>
    static std::shared_ptr<T> rootOf(std::shared_ptr<ui::ViewController> presented) {
        // The container has to be opened before the stack, since on a tablet the stack is the
        // container's root. A null argument falls through all the casts and comes back as null.
        if (auto container = std::dynamic_pointer_cast<QVSContainerController>(presented))
            presented = container->rootController();
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(presented);
        // Takes the bottom of the stack, not the visible top, so the feed is still found when a
        // photo or a profile has been pushed over it.
        if (stack && !stack->viewControllers().empty())
            return std::dynamic_pointer_cast<T>(stack->viewControllers().front());
        return std::dynamic_pointer_cast<T>(presented);
    }
    // With no presenter, or nothing presented, the result is null. Tests can therefore compare
    // with nullptr to say that a screen is not shown.
    template <class T>
    std::shared_ptr<T> shown(const std::shared_ptr<ui::ViewController>& presenter) const {
        return rootOf<T>(presenter ? presenter->presentedViewController() : nullptr);
    }
    std::shared_ptr<QVSLoginViewController> shownLogin() const {
        return shown<QVSLoginViewController>(root);
    }
    std::shared_ptr<Feed> shownFeed() const { return shown<Feed>(root); }

    std::unique_ptr<peers::SocialPeer> peer;
    std::shared_ptr<QVSocialFlow> flow;
    // Created with the fixture and kept through every showWindow(), so the presenter stays the
    // same object for the whole test.
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
    int runs = 0;
    // Every copy handed to the flow increments the same counter, so a completion run twice shows
    // up as 2.
    std::function<void()> count = [this] { ++runs; };
};

TEST_F(SocialFlow, DefaultFlowIsOneObjectAndReplaceable) {
    EXPECT_EQ(QVSocialFlow::defaultFlow(), flow);
    auto other = std::make_shared<QVSocialFlow>();
    QVSocialFlow::setDefaultFlow(other);
    EXPECT_EQ(QVSocialFlow::defaultFlow(), other);
}

// Nothing kept to sign in with: the silent sign-in fails at once.
TEST_F(SocialFlow, FailedAutoLoginFollowsTheStrategyAndRunsTheCompletionOnce) {
    struct Case {
        const char* name;
        int strategy;
        bool displayedBefore;
        bool presents;
    };
    // Strategy 0 presents the sign-in screen each time, 1 only if it has never been displayed, and
    // the other values tried here, 2 and 7, never present it.
    for (const Case& c :
         {Case{"0", 0, false, true}, Case{"0 after a display", 0, true, true},
          Case{"1 first time", 1, false, true}, Case{"1 after a display", 1, true, false},
          Case{"2", 2, false, false}, Case{"7", 7, false, false}}) {
        SCOPED_TRACE(c.name);
        runs = 0;
        auto defaults = base::UserDefaults::standard();
        // The displayed flag is stored in the user defaults and set by showing the screen, so each
        // case writes its own starting value instead of inheriting the previous one.
        ASSERT_TRUE(defaults
                        ->set(QVSLoginViewController::kLoginScreenDisplayedKey,
                              c.displayedBefore ? base::Value(true) : base::Value())
                        .ok());
        flow->autoLogin("lastUser", c.strategy, count);
        settle();
        // Fatal, because the branch below dereferences the login screen.
        ASSERT_EQ(shownLogin() != nullptr, c.presents);
        if (c.presents) {
            EXPECT_EQ(runs, 0) << "runs only when the sign-in screens close";
            EXPECT_EQ(shownLogin()->leftBarButtonTitle(), "Skip");
            EXPECT_EQ(shownLogin()->leftBarButtonStyle(), "login-buttonCancel");
            EXPECT_TRUE(QVSLoginViewController::loginScreenDisplayed());
            ASSERT_TRUE(driver.tap("Skip"));
            settle();
            EXPECT_EQ(shownLogin(), nullptr);
        }
        EXPECT_EQ(runs, 1);
        // The same flow serves all the cases, so completions and the skip flag left behind would
        // leak into the next one.
        EXPECT_FALSE(flow->loginCompletion());
        EXPECT_FALSE(flow->autoLoginCompletion());
        EXPECT_FALSE(flow->showSkip());
        EXPECT_FALSE(flow->isAuthorized());
    }
    // A sign-in asked for later is closed, not skipped.
    flow->showSocialLoginViewControllerWithCompletion(count);
    ASSERT_NE(shownLogin(), nullptr);
    EXPECT_EQ(shownLogin()->leftBarButtonTitle(), "Close");
}

// A kept session: every strategy signs in silently, shares the last login and completes once.
TEST_F(SocialFlow, SucceedingAutoLoginSignsInWithoutAScreen) {
    // The real sign-in leaves a stored session behind. resetManager() then drops only the state in
    // memory, so each pass starts unauthorized but with something to sign in with.
    ASSERT_TRUE(signIn());
    for (int strategy : {0, 1, 2}) {
        SCOPED_TRACE(strategy);
        QVSAppManager::resetManager();  // as after a restart
        ASSERT_FALSE(flow->isAuthorized());
        // Reset before the call, as waitUntil() below ends as soon as the count is above zero.
        runs = 0;
        flow->autoLogin("", strategy, count);
        waitUntil([&] { return runs > 0; });
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(flow->isAuthorized());
        EXPECT_EQ(shownLogin(), nullptr);
        EXPECT_EQ(QVSSession::userInfoFromSharedSecureStore()->at("name"), base::Value("Ann Lee"));
    }
    // Another user's UUID has nothing kept.
    QVSAppManager::resetManager();
    runs = 0;
    // Strategy 2 shows no screen on failure, so the completion runs all the same. It only says
    // that the attempt is over; isAuthorized() tells how it ended.
    flow->autoLogin("someone-else", 2, count);
    waitUntil([&] { return runs > 0; });
    EXPECT_FALSE(flow->isAuthorized());
}

TEST_F(SocialFlow, SignInEndsAfterTheScreensCloseEvenWhenTheProfileCannotBeRead) {
    struct Case {
        const char* name;
        bool profileFails;
    };
    for (const Case& c : {Case{"profile read", false}, Case{"profile fails", true}}) {
        SCOPED_TRACE(c.name);
        // The pass before leaves the user signed in, so each pass signs out first.
        QVSAppManager::manager()->deauthorizeUser();
        runs = 0;
        flow->showSocialLoginViewControllerWithCompletion(count);
        // This pointer keeps the screen alive after its dismissal, which the late close at the end
        // needs.
        auto login = shownLogin();
        ASSERT_NE(login, nullptr);
        // Which screen appears depends on whether a login is stored, and the first pass leaves one
        // for the second, so both are accepted.
        EXPECT_TRUE(std::dynamic_pointer_cast<StartLogin>(login) ||
                    std::dynamic_pointer_cast<LastUserLogin>(login));
        // The account is signed in behind the screen's back; finishLogin() then plays the part of
        // the screen reporting success.
        ASSERT_TRUE(signIn());
        // Scripted after the sign-in has completed, so the failing reply is left for the profile
        // read that follows finishLogin().
        if (c.profileFails) peer->script("user/info", peers::PeerReply::text("down", 500), 1);
        login->finishLogin();
        EXPECT_EQ(runs, 0) << "waits for the profile and the dismissal";
        waitUntil([&] { return runs > 0; });
        EXPECT_EQ(shownLogin(), nullptr);
        EXPECT_EQ(runs, 1);
        // Holds in both passes: a profile that cannot be read delays nothing for good and does not
        // undo the sign-in.
        EXPECT_TRUE(flow->isAuthorized());
        // A late close of the same screen must not run it again.
        login->leftBarButtonTouched(nullptr);
        settle();
        EXPECT_EQ(runs, 1);
    }
}

TEST_F(SocialFlow, TheLastLoginIsGreetedByItsOwnScreen) {
    // Only the stored login is prepared and the server is not asked, so the greeting has to come
    // from what was saved: the name "Bo Park" goes into the store and reaches the maker in its
    // info.
    QVSSession session;
    session.email = "bo@halvio.test";
    session.password = "kept";
    session.saveUserLoginToSharedStore(base::Dictionary{{"name", "Bo Park"}});
    flow->showSocialLoginViewControllerWithCompletion(count);
    auto login = std::dynamic_pointer_cast<LastUserLogin>(shownLogin());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->info.name, "Bo Park");
    EXPECT_EQ(login->leftBarButtonTitle(), "Close");
}

// The first half closes the sign-in and expects nothing presented; the second goes through it and
// expects the feed. Together they show that the feed waits for a successful sign-in and not merely
// for the screen to go away.
TEST_F(SocialFlow, ClosingTheSignInOpensNoFeed) {
    flow->showFeedViewController();
    ASSERT_NE(shownLogin(), nullptr);
    ASSERT_TRUE(driver.tap("Close"));
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);

    flow->showFeedViewController();
    ASSERT_TRUE(signIn());
    shownLogin()->finishLogin();
    waitUntil([&] { return shownFeed() != nullptr; });
    EXPECT_NE(shownFeed(), nullptr);
}

// Links open over a new feed; the feed completion runs once and is cleared.
TEST_F(SocialFlow, InternalLinksOpenTheirTargetOverTheFeed) {
    ASSERT_TRUE(signIn());
    struct Case {
        const char* link;
        const char* targetClass;  // none: the feed alone
        std::string title;
    };
    // The path has to start with the known prefix and carry an id: "/photo/12" opens photo 12,
    // "/photo/" has no id, and "x/profile/2" has the prefix in the wrong place. Links that do not
    // match still open the feed.
    for (const Case& c :
         {Case{"/photo/12", "Detail", "Photo 12"}, Case{"/photo/101", "Detail", "Photo 101"},
          Case{"/profile/2", "Profile", "Bo Park"}, Case{"/profile/", nullptr, ""},
          Case{"/photo/", nullptr, ""}, Case{"x/profile/2", nullptr, ""},
          Case{"/feed", nullptr, ""}}) {
        SCOPED_TRACE(c.link);
        // Without this the feed of the previous case would satisfy the wait below at once, and the
        // new link would go unchecked.
        if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
        flow->processInspireLink(c.link, base::Value());
        waitUntil([&] { return shownFeed() != nullptr; });
        auto feed = shownFeed();
        ASSERT_NE(feed, nullptr);
        EXPECT_FALSE(flow->feedCompletion());
        // The feed is the bottom of its stack, so the top differs from it exactly when a target
        // was pushed.
        auto top = feed->navigationController()->topViewController();
        if (!c.targetClass) {
            EXPECT_EQ(top, feed);
            // targetClass is null here and must not reach the comparison with a class name below.
            continue;
        }
        EXPECT_EQ(top->className(), c.targetClass);
        EXPECT_EQ(top->navigationItem()->title(), c.title);
    }
}

TEST_F(SocialFlow, OnATabletTheStacksSitInContainersAndLinksOpenAsThePanel) {
    ui::Device::current().setPad();
    // The fixture built its window for the phone, so it is built again with the tablet's bounds.
    showWindow();
    flow->showSocialLoginViewControllerWithCompletion(count);
    auto container =
        std::dynamic_pointer_cast<QVSContainerController>(root->presentedViewController());
    ASSERT_NE(container, nullptr) << "the sign-in stack";
    ASSERT_TRUE(driver.tap("Close"));
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);

    ASSERT_TRUE(signIn());
    flow->processInspireLink("/photo/12", base::Value());
    waitUntil([&] { return shownFeed() != nullptr; });
    // Looked up again, because the container held until now belonged to the sign-in stack that was
    // closed.
    container = std::dynamic_pointer_cast<QVSContainerController>(root->presentedViewController());
    ASSERT_NE(container, nullptr) << "the feed stack";
    // On a phone the photo is pushed onto the feed's stack; here it is a separate stack held as
    // the container's child, so rootOf() is applied to that child.
    auto panel = rootOf<Detail>(container->childController());
    ASSERT_NE(panel, nullptr) << "the photo is the container's centred panel";
    EXPECT_EQ(panel->photos.front().photoId(), 12);
}

TEST_F(SocialFlow, SharingShowsTheShareScreenOverTheFeed) {
    ASSERT_TRUE(signIn());
    auto image = gfx::Image::filled(gfx::Color::white(), {10, 10});
    flow->showShareControllerWithImage(image);
    settle();
    auto feed = shownFeed();
    ASSERT_NE(feed, nullptr);
    // The presenter is the feed, not the root, so the share screen is looked up one level higher.
    auto share = shown<Share>(feed);
    ASSERT_NE(share, nullptr);
    // Compares pointers: the image has to arrive as the same object, not as a copy.
    EXPECT_EQ(share->image, image);
    EXPECT_EQ(share->gaValue, 0);
}

TEST_F(SocialFlow, ProfileOnAPhoneIsItsOwnStack) {
    ASSERT_TRUE(signIn());
    flow->showProfileViewController();
    settle();
    auto profile = shown<Profile>(root);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->user.name(), "Ann Lee");
}

TEST_F(SocialFlow, CaptureAsksForASquarePhotoWithoutSigningIn) {
    struct Asked {
        std::shared_ptr<ui::ViewController> from;
        gfx::Size size;
        bool beforeAfterEnabled = false;
        gfx::Rect fromRect;
    };
    std::vector<Asked> asked;
    flow->showCaptureControllerFromController(root, {}, {});  // none installed: nothing
    // Records each request instead of opening a camera, and never calls the completion.
    QVSScreenMakers::shared()->captureStarter =
        [&](const std::shared_ptr<ui::ViewController>& from, gfx::Size size, bool beforeAfter,
            gfx::Rect rect, QVSScreenMakers::CaptureCompletion) {
            asked.push_back({from, size, beforeAfter, rect});
        };
    for (bool collage : {true, false}) {
        SCOPED_TRACE(collage);
        // Changed between calls on the same flow, so the flow has to read the setting at each
        // request and not keep an earlier value.
        QVSocialCustomization::customization()->setShowBeforeAfter(collage);
        flow->showCaptureControllerFromController(root, {{1, 2}, {3, 4}}, {});
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().from, root);
        EXPECT_EQ(asked.back().size.width, 612);
        EXPECT_EQ(asked.back().size.height, 612);
        EXPECT_EQ(asked.back().beforeAfterEnabled, collage);
        EXPECT_EQ(asked.back().fromRect.origin.x, 1);
    }
    // One request for each pass of the loop. The call made before the starter was installed has
    // added nothing.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// The random feed is public: thumbnails arrive signed out, one per photo with a thumbnail.
TEST_F(SocialFlow, RandomFeedThumbnailsArriveByIndex) {
    struct Case {
        int count;
        std::set<int> indexes;
    };
    for (const Case& c :
         {Case{0, {}}, Case{2, {0, 1}}, Case{12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}}) {
        SCOPED_TRACE(c.count);
        std::set<int> seen;
        // Counts every delivered picture, while the set merges repeated indexes, so an index
        // delivered twice makes this number larger than the set.
        int images = 0;
        flow->loadSmallImagesWithGender(0, c.count,
                                        [&](std::shared_ptr<gfx::Image> image, int index) {
                                            seen.insert(index);
                                            if (image) ++images;
                                        });
        // With no pictures expected the condition can never hold, so the loop runs the full 2
        // seconds to catch an unwanted delivery. Otherwise it ends once every index has been seen,
        // or after 20 seconds.
        base::RunLoop::main().runUntil(
            [&] { return seen.size() == c.indexes.size() && !c.indexes.empty(); },
            c.indexes.empty() ? 2 : 20);
        EXPECT_EQ(seen, c.indexes);
        EXPECT_EQ(images, int(c.indexes.size())) << "real pictures from the peer";
    }
    bool sawRandom = false;
    for (const auto& r : peer->requests()) sawRandom |= r.path == "/api/v2/feed/random";
    EXPECT_TRUE(sawRandom);
}

TEST_F(SocialFlow, LanguageChangeReloadsTheSocialTexts) {
    // The language travels only in the notification, and the texts are checked without turning the
    // run loop, so the reload has to happen during post().
    base::NotificationCenter::defaultCenter().post(
        DeviceLanguageChangedNotification, nullptr,
        base::Value::dictionary({{kDeviceLanguageChangedLanguageKey, "de"}}));
    EXPECT_EQ(QVSLocalizer::localizer()->bundleLanguage(), "de");
    EXPECT_TRUE(QVSLocalizer::localizer()->hasLanguageBundle());
}

}  // namespace
