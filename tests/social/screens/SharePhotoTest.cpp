// The share-photo screen against the social servers peer, and the upload bar it feeds.
#include <gtest/gtest.h>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/svc/FacebookSession.h"
#include "platform/svc/RecordingFacebookSession.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/svc/TwitterAccountStore.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "qv/QVEventsLogger.h"
#include "qv/QVFacebook.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSSharePhotoViewController.h"
#include "social/screens/QVSUploadProgressView.h"
#include "social/screens/QVSocialScreens.h"
#include "support/ScreenWaits.h"
#include "support/SocialPeerClient.h"

namespace {

// Counts the photos the app reports to its tracker. The other callbacks keep what QVSTracker gives
// them, so a test that reads this counter learns about trackPhoto and nothing else.
struct SharePhotoTracker : QVSTracker {
    void trackPhoto() override { ++photos; }
    int photos = 0;
};

// A host screen that presents the share screen, in a phone window, signed in as ann.
class SharePhoto : public ::testing::Test {
  protected:
    // The order matters. The peer has to run before the app is pointed at it, the device has its
    // size before showHost reads the screen bounds, and the tracker, analytics and account stores
    // are in place before a screen exists that could use them. The certificate authority is a
    // function static, so it is made once and shared by the tests of this fixture.
    void SetUp() override {
        base::RunLoop::main();
        static auto ca = peers::TestCertificateAuthority::create("Share Photo Test CA");
        peer = peers::SocialPeer::start(ca);
        // A fatal failure here leaves SetUp before the null peer is dereferenced on the next line,
        // and gtest then skips the test body.
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        ui::Device::current().setPhone(568);
        QVSocialScreens::registerMakers();
        QVSocialCustomization::customization();
        QVSAppManager::manager()->setTracker(tracker);
        svc::GoogleAnalytics::setShared(ga);
        QVEventsLogger::logger()->startGA("UA-1-1", 10, false);
        // A new recorder for each test, so that calls, tokens and permissions set by one test do
        // not show in the next. The fixture keeps its own pointer to script it and to read its
        // calls.
        facebook = std::make_shared<svc::RecordingFacebookSession>();
        svc::FacebookSession::setActiveSession(facebook);
        twitter = std::make_shared<svc::RecordingTwitterAccountStore>();
        svc::TwitterAccountStore::setShared(twitter);
        // Collects the user id of "photo-added" updates and passes over the other updated objects
        // posted under the same notification name.
        added = base::NotificationCenter::defaultCenter().addObserver(
            kQVSUpdatedObjectNotification, [this](const base::Notification& note) {
                if (note.userInfo["type"].stringValue() == "photo-added")
                    addedUsers.push_back(note.userInfo["userId"].intValue());
            });
        showHost();
    }

    // The host screen in a window of the device's screen.
    void showHost() {
        // Replaces both host and window. A test that changes the device size must call this again,
        // because the window takes the screen bounds once, when it is built.
        host = std::make_shared<QVSViewController>();
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(QVSNavigationController::create(host));
        window->makeKeyAndVisible();
        settle();
    }

    // Signs in through the real app manager and runs the main loop until the callback comes or the
    // limit of 20 is reached. A timeout records a failure and also returns false, as does an error
    // from the peer, so callers wrap it in ASSERT_TRUE and stop there.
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

    // Builds the screen with a 612 by 612 picture, presents it from the host and points the driver
    // at its view. The completion handler notes whether the host still presents something at the
    // moment it runs, which is how a test can tell completion before dismissal from completion
    // after it.
    std::shared_ptr<QVSSharePhotoViewController> open() {
        share = std::make_shared<QVSSharePhotoViewController>(
            gfx::Image::filled(gfx::Color::from8Bit(200, 80, 40), {612, 612}));
        share->setOnCompletion([this] {
            completionPresented = bool(host->presentedViewController());
            ++completions;
        });
        // Presented with animation, so the settle after it is needed before the driver taps or a
        // test reads a frame.
        host->presentViewController(share, true);
        settle();
        driver = ui::TestDriver(share->view());
        return share;
    }

    // Lets a transition, a layout pass or a keyboard change that has just begun run on before its
    // result is read.
    void settle() { ui::TestDriver::advance(1); }
    // A timeout is a non-fatal failure: the test goes on, and the checks after it tell what was
    // missing.
    void waitUntil(const std::function<bool()>& done) {
        EXPECT_TRUE(testsupport::advanceUntil(done));
        settle();
    }
    // Waits until the peer has been quiet for a moment (nothing more is coming).
    void drain() {
        // For checks that something was not sent. There is no condition to wait for in that case,
        // so the number of requests standing still is taken as the end.
        testsupport::advanceUntilQuiet([&] { return peer->requests().size(); });
    }
    // Finds requests whose path contains the given text. The pointers lead into the requests
    // member, which the next call overwrites, so a result must be used before this is called
    // again.
    std::vector<const peers::PeerRequest*> requestsTo(const std::string& path) {
        requests = peer->requests();
        std::vector<const peers::PeerRequest*> out;
        for (const auto& r : requests)
            if (r.path.find(path) != std::string::npos) out.push_back(&r);
        return out;
    }
    // The events of the "inspire" category: action and label.
    std::vector<std::pair<std::string, std::string>> events() const {
        // Reads the recorded analytics hits by their parameter names: &ec is the category, &ea the
        // action and &el the label. Hits without a category, or with another one, are passed over;
        // a hit without a label gives an empty string.
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& hit : ga->hits()) {
            auto category = hit.find("&ec");
            if (category == hit.end() || category->second.stringValue() != "inspire") continue;
            auto label = hit.find("&el");
            out.emplace_back(hit.at("&ea").stringValue(),
                             label == hit.end() ? "" : label->second.stringValue());
        }
        return out;
    }
    // Sharing disables the share button, and the button coming back marks the end of the upload,
    // so that is what is waited for. The comment has a request of its own and may need a further
    // wait.
    void shareAndWait() {
        ASSERT_TRUE(driver.tap(share->shareButton()));
        waitUntil([&] { return share->shareButton()->isEnabled(); });
    }

    std::unique_ptr<peers::SocialPeer> peer;
    // Holds the copies that the pointers returned by requestsTo lead to.
    std::vector<peers::PeerRequest> requests;
    std::shared_ptr<SharePhotoTracker> tracker = std::make_shared<SharePhotoTracker>();
    std::shared_ptr<svc::RecordingGoogleAnalytics> ga =
        std::make_shared<svc::RecordingGoogleAnalytics>();
    std::shared_ptr<svc::RecordingFacebookSession> facebook;
    std::shared_ptr<svc::RecordingTwitterAccountStore> twitter;
    std::shared_ptr<QVSViewController> host;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<QVSSharePhotoViewController> share;
    ui::TestDriver driver;
    std::vector<std::int64_t> addedUsers;
    int completions = 0;
    // Starts as true, so it can read false only if the completion handler ran and found the screen
    // already gone.
    bool completionPresented = true;
    // Declared last and so destroyed first, before the addedUsers vector that its callback appends
    // to.
    base::Subscription added;
};

// On every phone the comment keeps room for two lines of its text: on the short screen the
// photo gives way to it, as the toggles' row takes its place above the share button.
TEST_F(SharePhoto, PhoneScreenShowsThePhotoTheCommentAndTheTogglesRow) {
    struct Case {
        double screenHeight;
        gfx::Rect photo;
        double commentHeight;
    };
    // The heights add up from the top. At 568 the photo ends at 50 + 320 = 370 and the comment at
    // 370 + 104 = 474; at 480 they end at 50 + 276 = 326 and 326 + 60 = 386. Both leave 94 points
    // for the toggles and the share button. The smaller photo stays centred: (320 - 276) / 2 = 22.
    for (const Case c : {Case{568, {0, 50, 320, 320}, 104}, Case{480, {22, 50, 276, 276}, 60}}) {
        SCOPED_TRACE(c.screenHeight);
        ui::Device::current().setPhone(c.screenHeight);
        // SetUp already built a window for the 568 screen, so the host is shown again to get one
        // of this height.
        showHost();
        open();
        EXPECT_EQ(share->gaValue(), 1);
        EXPECT_EQ(share->photoView()->frame(), c.photo);
        EXPECT_EQ(share->commentView()->text(), share->commentPlaceholder());
        EXPECT_EQ(share->commentView()->tag(), QVSSharePhotoViewController::kPlaceholderTag);
        ASSERT_TRUE(share->underSocial());
        EXPECT_EQ(share->facebookButton()->superview(), share->underSocial());
        EXPECT_EQ(share->twitterButton()->superview(), share->underSocial());
        EXPECT_TRUE(driver.reaches(share->facebookButton()));
        EXPECT_TRUE(driver.reaches(share->twitterButton()));
        EXPECT_EQ(share->shareButton()->frame().maxY(), c.screenHeight);
        EXPECT_EQ(share->underSocial()->frame().maxY(), share->shareButton()->frame().minY());
        // Together with the checks around it this makes the column gapless: photo, comment,
        // toggles and share button each begin where the one above ends, down to the bottom of the
        // screen.
        EXPECT_EQ(share->commentView()->frame(),
                  (gfx::Rect{0, c.photo.maxY(), 320, c.commentHeight}));
        EXPECT_EQ(share->commentView()->frame().maxY(), share->underSocial()->frame().minY());
        EXPECT_EQ(share->commentView()->textContainerInset(), (gfx::EdgeInsets{10, 10, 10, 10}));
        EXPECT_TRUE(driver.find("closeButton"));
        host->dismissViewControllerAnimated(false);
    }
}

// With the keyboard up on a phone the share button, the toggles and the comment lie above it and
// the photo gives way; the screen and its close button stay in the window. All goes back when the
// keyboard hides.
TEST_F(SharePhoto, PhoneKeyboardKeepsTheCloseButtonInTheWindow) {
    for (const double screenHeight : {568.0, 480.0}) {
        SCOPED_TRACE(screenHeight);
        ui::Device::current().setPhone(screenHeight);
        showHost();
        open();
        // Taken before the keyboard comes up; the last checks of the round compare against it.
        const gfx::Rect photo = share->photoView()->frame();
        // Typing is what brings the keyboard up here, so the keyboard frame is read after this and
        // must not be null.
        ASSERT_TRUE(driver.type(share->commentView(), "Morning run"));
        settle();
        const auto window = share->view()->window();
        ASSERT_TRUE(window);
        const gfx::Rect keyboard = ui::Keyboard::frame();
        ASSERT_FALSE(keyboard.isNull());
        // The keyboard's frame is not in the share screen's coordinates, so the views compared
        // with it, or with the window, are converted first. Neighbours inside the screen are
        // compared by their plain frames.
        auto inWindow = [&](const std::shared_ptr<ui::View>& v) {
            return v->convertRectToView(v->bounds(), window.get());
        };
        // Guards against making room by pushing the whole screen up, which would carry the close
        // button out of the window.
        EXPECT_EQ(share->view()->frame().minY(), 0);
        auto close = driver.find("closeButton");
        ASSERT_TRUE(close);
        EXPECT_TRUE(window->bounds().contains(inWindow(close)));
        EXPECT_TRUE(driver.reaches(close));
        EXPECT_LE(inWindow(share->shareButton()).maxY(), keyboard.minY());
        EXPECT_EQ(share->underSocial()->frame().maxY(), share->shareButton()->frame().minY());
        EXPECT_EQ(share->commentView()->frame().maxY(), share->underSocial()->frame().minY());
        EXPECT_LT(share->photoView()->frame().width(), photo.width());
        ui::Keyboard::resign(share->commentView().get());
        settle();
        // The photo must return to its exact resting frame, so no rounding or leftover offset from
        // the keyboard may remain.
        EXPECT_EQ(share->photoView()->frame(), photo);
        EXPECT_EQ(share->shareButton()->frame().maxY(), screenHeight);
        host->dismissViewControllerAnimated(false);
    }
}

TEST_F(SharePhoto, TabletLayoutsFollowTheOrientation) {
    ui::Device::current().setPad();
    open();
    // The frame is set and the layout called by hand, so the numbers below depend on this size and
    // not on the window or on how the device is turned.
    share->view()->setFrame({0, 0, 768, 1024});
    share->layoutPortrait();
    EXPECT_EQ(share->photoView()->frame(), (gfx::Rect{0, 0, 612, 612}));
    // The comment keeps 9 points from either side, 768 - 2 * 9 = 750, and starts under the photo
    // at 612. The toggles follow at 612 + 157 = 769.
    EXPECT_EQ(share->commentView()->frame(), (gfx::Rect{9, 612, 750, 157}));
    EXPECT_EQ(share->underSocial()->frame(), (gfx::Rect{0, 769, 768, 44}));
    EXPECT_EQ(share->facebookButton()->frame(), (gfx::Rect{90, 0, 334, 44}));
    EXPECT_EQ(share->twitterButton()->frame(), (gfx::Rect{384, 0, 334, 44}));
    // The text keeps off both sides of its box.
    EXPECT_EQ(share->commentView()->textContainerInset(), (gfx::EdgeInsets{45, 75, 0, 75}));

    share->view()->setFrame({0, 0, 1024, 768});
    share->layoutLandscape();
    // Turned, the photo takes the left 612 points and the comment stands beside it with the same 9
    // point margins: x is 612 + 9 = 621 and the width 1024 - 621 - 9 = 394. The toggles' row takes
    // the full remaining 412 and starts at 50 + 150 = 200.
    EXPECT_EQ(share->commentView()->frame(), (gfx::Rect{621, 50, 394, 150}));
    EXPECT_EQ(share->underSocial()->frame(), (gfx::Rect{612, 200, 412, 44}));
    EXPECT_EQ(share->facebookButton()->frame(), (gfx::Rect{24, 0, 197, 44}));
    // The frame is relative to the toggles' row, which starts at 612: 612 + 221 + 182 = 1015, and
    // the comment ends at 621 + 394 = 1015.
    EXPECT_EQ(share->twitterButton()->frame(), (gfx::Rect{221, 0, 182, 44}))
        << "ends where the comment view ends";
    EXPECT_EQ(share->commentView()->textContainerInset(), (gfx::EdgeInsets{10, 9, 0, 9}));

    // The landscape sheet, lower than the photo: the photo keeps to its height, the toggles to
    // their row.
    share->view()->setFrame({0, 0, 892, 610});
    share->layoutLandscape();
    EXPECT_EQ(share->photoView()->frame(), (gfx::Rect{0, 0, 610, 610}));
    // The photo has shrunk to 610, so 892 - 610 = 282 points are left beside it, and the last
    // toggle must still keep 9 points from the right edge.
    EXPECT_EQ(share->underSocial()->frame().width(), 282);
    EXPECT_LE(share->twitterButton()->frame().maxX(), 282 - 9);
    // The portrait sheet, narrower than the photo: the photo keeps to its width.
    share->view()->setFrame({0, 0, 600, 900});
    share->layoutPortrait();
    EXPECT_EQ(share->photoView()->frame(), (gfx::Rect{0, 0, 600, 600}));
    EXPECT_EQ(share->commentView()->frame().minY(), 600);
    // Back to the full turned size, since the keyboard checks below count on the toggles' row at
    // 200.
    share->view()->setFrame({0, 0, 1024, 768});
    share->layoutLandscape();

    // The keyboard lifts the share button above itself, under the toggles' row at the highest;
    // the rest stays, and all is as it was when it hides.
    const double shareY = share->shareButton()->frame().minY();
    const gfx::Rect comment = share->commentView()->frame();
    // The two keyboards take one branch each of the expected maximum. With the top at 500 the 50
    // point button goes to 450, well under the row that ends at 200 + 44 = 244. With the top at
    // 100 it would go to 50 and cover the row, so it stops at 244.
    for (const double keyboardTop : {500.0, 100.0}) {
        SCOPED_TRACE(keyboardTop);
        // The notifications are posted by hand to choose the keyboard's top freely; the array is
        // x, y, width and height.
        base::NotificationCenter::defaultCenter().post(
            ui::Keyboard::kWillShowNotification, nullptr,
            base::Value::dictionary({{ui::Keyboard::kFrameEndUserInfoKey,
                                      base::Value::array({0, keyboardTop, 1024, 264})}}));
        EXPECT_EQ(share->view()->frame().minY(), 0);
        EXPECT_EQ(share->commentView()->frame(), comment);
        EXPECT_EQ(share->shareButton()->frame().minY(),
                  std::max(keyboardTop - 50, share->underSocial()->frame().maxY()));
        base::NotificationCenter::defaultCenter().post(ui::Keyboard::kWillHideNotification);
        settle();
        EXPECT_EQ(share->shareButton()->frame().minY(), shareY);
        EXPECT_EQ(share->underSocial()->frame().minY(), 200);
    }
}

// On the tablet, turned or upright, the sheet moves only as far as the comment needs to show
// above the keyboard: nothing of the screen is cut by the sheet or lies outside the window, and
// the share button stays above the keyboard.
TEST_F(SharePhoto, TabletKeyboardMovesTheSheetOnlyAsFarAsNeeded) {
    // The sizes are set on the device before the container and window are made, because the window
    // takes its bounds from there.
    for (const gfx::Size screen : {gfx::Size{1024, 768}, gfx::Size{768, 1024}}) {
        SCOPED_TRACE(screen.width > screen.height ? "turned" : "upright");
        ui::Device::current().setPad();
        ui::Device::current().setScreenSize(screen);
        auto container = QVSContainerController::create(std::make_shared<QVSViewController>());
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(container);
        window->makeKeyAndVisible();
        settle();
        share = std::make_shared<QVSSharePhotoViewController>(
            gfx::Image::filled(gfx::Color::from8Bit(200, 80, 40), {612, 612}));
        // In a stack of its own with its bar hidden, as a screen opens it on a tablet.
        auto stack = QVSNavigationController::create(share);
        stack->setNavigationBarHidden(true);
        container->presentModalControllerAsChild(stack, false);
        settle();
        // Bound to the whole window rather than to the share view, since what is tested is how the
        // sheet sits in the window.
        driver = ui::TestDriver(window);
        auto panel = container->childController()->view();
        // The sheet's frame at rest, which it must return to exactly once the keyboard hides.
        const gfx::Rect resting = panel->frame();
        ASSERT_TRUE(driver.type(share->commentView(), "Sunny"));
        settle();
        const gfx::Rect keyboard = ui::Keyboard::frame();
        ASSERT_FALSE(keyboard.isNull());
        auto in = [](const std::shared_ptr<ui::View>& v, const ui::View* to) {
            return v->convertRectToView(v->bounds(), to);
        };
        EXPECT_TRUE(window->bounds().contains(in(panel, window.get())))
            << ::testing::PrintToString(in(panel, window.get()));
        // Converted into the sheet's coordinates: a view may lie inside the window and still be
        // cut off by the sheet's edge. The outlet name in the message tells which view it was.
        for (const auto& v :
             std::vector<std::shared_ptr<ui::View>>{share->photoView(), share->commentView(),
                                                    share->underSocial(), share->shareButton()})
            EXPECT_TRUE(panel->bounds().contains(in(v, panel.get()))) << v->outletName();
        EXPECT_LE(in(share->commentView(), window.get()).maxY(), keyboard.minY());
        EXPECT_TRUE(driver.layoutFaults(panel).empty())
            << ::testing::PrintToString(driver.layoutFaults(panel));
        if (screen.width > screen.height)
            EXPECT_LE(in(share->shareButton(), window.get()).maxY(), keyboard.minY());
        ui::Keyboard::resign(share->commentView().get());
        settle();
        EXPECT_EQ(panel->frame(), resting);
        EXPECT_EQ(share->shareButton()->frame().maxY(), share->view()->bounds().height());
        // Takes the sheet down and lets that finish before the next size replaces the container
        // and the window.
        container->dismissModalControllerAsChild(false);
        settle();
    }
}

TEST_F(SharePhoto, TheCommentIsTheTypedTextTrimmedAndCut) {
    open();
    struct Case {
        const char* name;
        std::string typed;
        std::optional<std::string> comment;
    };
    const std::string longText(300, 'a');
    // Blank text counts as no comment, just like an untouched box. The blanks at both ends and the
    // line break are trimmed from the padded text, and 300 letters are cut to the first 255.
    for (const auto& c : {Case{"untouched", "", std::nullopt}, Case{"blanks", "   ", std::nullopt},
                          Case{"padded", "  Morning run \n", "Morning run"},
                          Case{"long", longText, std::string(255, 'a')}}) {
        SCOPED_TRACE(c.name);
        // The untouched case skips the editing, so the placeholder is still the view's text when
        // comment() is read and must not be taken for a comment.
        if (!c.typed.empty()) {
            // The delegate methods are called by hand around setText, in place of a user entering
            // and leaving the box.
            share->textViewShouldBeginEditing(*share->commentView());
            share->commentView()->setText(c.typed);
        }
        EXPECT_EQ(share->comment(), c.comment);
        // Leaving the box empty has to bring the placeholder back, which also gives the next case
        // a clean start.
        share->commentView()->setText("");
        share->textViewDidEndEditing(*share->commentView());
        EXPECT_EQ(share->commentView()->text(), share->commentPlaceholder());
    }
}

// The comment box starts sentences with a capital and corrects nothing.
TEST_F(SharePhoto, TheCommentBoxCapitalisesSentencesAsTyped) {
    open();
    EXPECT_EQ(share->commentView()->autocorrectionType(), ui::TextAutocorrectionType::No);
    // Sentence capitals apply to the first letter and to the one after ". ", so "morning" and
    // "felt" change. The second piece continues a sentence, so "today" stays small.
    ASSERT_TRUE(driver.type(share->commentView(), "morning run. felt good"));
    ASSERT_TRUE(driver.type(share->commentView(), " today"));
    EXPECT_EQ(share->comment(), "Morning run. Felt good today");
}

TEST_F(SharePhoto, ShareUploadsOnceClosesAndReportsTheSuccess) {
    ASSERT_TRUE(signIn());
    open();
    ASSERT_TRUE(driver.type(share->commentView(), "Morning run"));
    ASSERT_TRUE(driver.tap(share->shareButton()));
    // The button goes off within the tap itself, before any time passes, so a quick second tap
    // finds it disabled. The direct call on the next line goes around the button and must be
    // refused too.
    EXPECT_FALSE(share->shareButton()->isEnabled());
    share->onShareTap();  // a second tap while closing starts nothing
    settle();
    EXPECT_FALSE(host->presentedViewController()) << "closed at once";
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(completionPresented) << "the completion runs after the dismissal";
    waitUntil([&] { return share->shareButton()->isEnabled(); });
    // The comment travels in its own request, so the button being enabled again does not prove
    // that it has arrived.
    waitUntil([&] { return !requestsTo("/comment").empty(); });

    EXPECT_EQ(requestsTo("object/upload").size(), 1u);
    EXPECT_EQ(requestsTo("object/add").size(), 1u);
    // Fetched after the two size checks, because another requestsTo call would replace what these
    // pointers lead to.
    auto comments = requestsTo("/comment");
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_NE(comments[0]->body.find("Morning run"), std::string::npos);
    // No toggle was on, so the share event carries "none", the label shareLabel gives for two
    // false values.
    const std::vector<std::pair<std::string, std::string>> expected = {{"Add photo", "1"},
                                                                       {"Share photo", "none"}};
    EXPECT_EQ(events(), expected);
    EXPECT_EQ(tracker->photos, 1);
    // One share makes an upload request and an add request, but the rest of the app must hear of
    // one new photo, filed under the signed-in user.
    ASSERT_EQ(addedUsers.size(), 1u);
    EXPECT_EQ(addedUsers[0], *QVSUser::currentUser().userId());
}

TEST_F(SharePhoto, APictureThatCannotBeEncodedKeepsTheScreenWithItsComment) {
    ASSERT_TRUE(signIn());
    // Built here rather than with open(), which always uses a good picture. An image of no width
    // and height is one that cannot be encoded.
    share = std::make_shared<QVSSharePhotoViewController>(
        gfx::Image::filled(gfx::Color::white(), {0, 0}));
    share->setOnCompletion([this] { ++completions; });
    host->presentViewController(share, true);
    settle();
    driver = ui::TestDriver(share->view());
    ASSERT_TRUE(driver.type(share->commentView(), "Keep this"));
    ASSERT_TRUE(driver.tap(share->shareButton()));
    settle();
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::AlertView::visibleAlerts().front()->message(),
              share->localizedStringWithKey(QVSSharePhotoViewController::kNotEncodedMessageKey));
    EXPECT_EQ(host->presentedViewController(), share) << "the screen stays";
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(share->shareButton()->isEnabled());
    EXPECT_EQ(share->commentView()->text(), "Keep this");
    // An upload started late would slip past an immediate check, so the peer must fall quiet
    // first.
    drain();
    EXPECT_TRUE(requestsTo("object/upload").empty());
}

TEST_F(SharePhoto, UntouchedCommentUploadsWithoutOne) {
    ASSERT_TRUE(signIn());
    open();
    shareAndWait();
    drain();
    EXPECT_EQ(requestsTo("object/upload").size(), 1u);
    // The placeholder is the view's text at this point, so this also shows that it is never sent
    // as a comment.
    EXPECT_TRUE(requestsTo("/comment").empty());
}

// Closing on a phone takes the screen away with nothing sent and no choice kept.
TEST_F(SharePhoto, CloseSendsAndKeepsNothing) {
    ASSERT_TRUE(signIn());
    open();
    // With an account present the toggle turns on at the first tap. There has to be a choice made
    // and a text typed for the test to show that closing drops both.
    twitter->setAccounts({{"t1", "ann"}});
    ASSERT_TRUE(driver.tap(share->twitterButton()));
    ASSERT_TRUE(share->isTwitterSharing());
    ASSERT_TRUE(driver.type(share->commentView(), "Morning run"));
    ASSERT_TRUE(driver.tap("closeButton"));
    settle();
    drain();
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_TRUE(requestsTo("object/upload").empty());
    EXPECT_TRUE(requestsTo("object/add").empty());
    EXPECT_EQ(completions, 0);
    // The toggle was on when the screen closed; a value stored at the tap rather than at the share
    // would show here.
    EXPECT_FALSE(base::UserDefaults::standard()->boolForKey(
        QVSSharePhotoViewController::kTwitterSharingKey));
}

TEST_F(SharePhoto, TogglesAskForWhatTheyNeedAndChoicesAreStoredOnlyAtShare) {
    ASSERT_TRUE(signIn());
    open();
    auto defaults = base::UserDefaults::standard();
    // No Twitter account: an alert, sharing stays off.
    ASSERT_TRUE(driver.tap(share->twitterButton()));
    EXPECT_FALSE(share->isTwitterSharing());
    EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    ui::AlertView::visibleAlerts().front()->dismissWithClickedButtonIndex(0, false);

    twitter->setAccounts({{"t1", "ann"}});
    ASSERT_TRUE(driver.tap(share->twitterButton()));
    EXPECT_TRUE(share->isTwitterSharing());
    EXPECT_TRUE(share->twitterButton()->isSelected());
    // Facebook with the publishing permission held flips at once.
    QVFacebook::defaultFacebook()->setAppPermissions({"email", "publish_actions"});
    // The publishing permission is given in both places, to the app's QVFacebook object and to the
    // open session, so that the tap needs no further request to the user.
    facebook->setOpen("token", {"email", "publish_actions"});
    ASSERT_TRUE(driver.tap(share->facebookButton()));
    EXPECT_TRUE(share->isFBSharing());
    EXPECT_TRUE(share->facebookButton()->isSelected());
    // Both toggles are on by now, yet nothing has been written to the defaults.
    EXPECT_FALSE(defaults->boolForKey(QVSSharePhotoViewController::kTwitterSharingKey));

    // The Facebook post is the library's empty one: nothing reaches Facebook, and no dialog
    // opens over whatever shows once the screen has closed.
    facebook->setShareDialogAvailable(true);
    facebook->clearCalls();
    shareAndWait();
    drain();
    for (const char* call : {"uploadPhoto", "graph", "shareDialog", "feedDialog", "linkDialog"})
        EXPECT_TRUE(facebook->calls(call).empty()) << call;
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_EQ(defaults->boolForKey(QVSSharePhotoViewController::kTwitterSharingKey), true);
    EXPECT_EQ(defaults->boolForKey(QVSSharePhotoViewController::kFBSharingKey), true);
    ASSERT_EQ(events().size(), 2u);
    // The first event is "Add photo", so the label to check is in the second. Twitter comes before
    // Facebook whatever the order of the taps.
    EXPECT_EQ(events()[1],
              (std::pair<std::string, std::string>{"Share photo", "Twitter Facebook"}));

    // The stored choices come back with the next screen.
    auto next = std::make_shared<QVSSharePhotoViewController>(nullptr);
    EXPECT_TRUE(next->isTwitterSharing());
    EXPECT_TRUE(next->isFBSharing());
}

TEST(SharePhotoLabel, NamesTheCrossPostsSent) {
    // Twitter alone is the word with a trailing blank, as the events have always read.
    struct Case {
        bool facebook, twitter;
        const char* label;
    };
    // The trailing blank of "Twitter " doubles as the separator when both are sent, which gives
    // "Twitter Facebook". Trimming it would change the label for Twitter alone.
    for (const auto& c : {Case{false, false, "none"}, Case{true, false, "Facebook"},
                          Case{false, true, "Twitter "}, Case{true, true, "Twitter Facebook"}})
        EXPECT_EQ(QVSSharePhotoViewController::shareLabel(c.facebook, c.twitter), c.label);
}

TEST(UploadProgressBar, FillsItsShareOfTheWidthWhateverTheSize) {
    struct Case {
        float progress;
        double width;
        double fill;
    };
    // The fill is progress times width: 0.25 * 320 = 80 and 0.25 * 768 = 192. Progress above 1 is
    // not clamped, so 1.5 * 100 gives 150, wider than the bar. These fractions are exact in a
    // float, so the double comparison holds.
    for (const auto& c : {Case{0, 320, 0}, Case{1, 320, 320}, Case{0.25f, 320, 80},
                          Case{0.25f, 768, 192}, Case{1.5f, 100, 150}}) {
        SCOPED_TRACE(testing::Message() << c.progress << " of " << c.width);
        auto bar = QVSUploadProgressView::create({0, 0, 320, 3});
        // Progress is set while the bar is still 320 wide and the width changes afterwards, so a
        // fill worked out in setProgress and not again in layout would fail the other widths.
        bar->setProgress(c.progress);
        bar->setFrame({0, 0, c.width, 3});
        bar->layoutSubviews();
        EXPECT_DOUBLE_EQ(bar->barView()->frame().size.width, c.fill);
        EXPECT_EQ(bar->barView()->frame().size.height, 3);
    }
}

TEST(UploadProgressBar, TheCustomizationMakesANewOneOnceTheMakersAreIn) {
    // The customization gets the bar through a registered maker, so the makers must be in before
    // one is asked for.
    QVSocialScreens::registerMakers();
    auto custom = QVSocialCustomization::customization();
    auto bar = custom->uploadProgressView();
    ASSERT_TRUE(bar);
    // Each call has to give a separate bar. The first is still held here, so its address cannot be
    // reused and the comparison means what it says.
    EXPECT_NE(bar, custom->uploadProgressView());
    EXPECT_EQ(bar->className(), "QVSUploadProgressView");
    EXPECT_EQ(bar->progress(), 0);
    ASSERT_TRUE(bar->barView());
    EXPECT_EQ(bar->barView()->superview(), bar) << "the fill is the bar's own subview";
    EXPECT_EQ(bar->barView()->styleClass(), QVSUploadProgressView::kBarStyleClass);
}

}  // namespace
