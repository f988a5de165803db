// The profile screen against the social peer: the first load, paging, follow, report, the
// no-photos placeholder, the own avatar and the tablet follow list.
#include <gtest/gtest.h>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/store/Context.h"
#include "platform/svc/NetworkActivityIndicator.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSComplaint.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSFollowing.h"
#include "social/core/QVSUser.h"
#include "social/core/QVSocialLogger.h"
#include "social/frame/QVSLoaderView.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSFollowersViewController.h"
#include "social/screens/QVSNoPhotosView.h"
#include "social/screens/QVSRegisterViewController.h"
#include "social/screens/QVSUserFollowTableView.h"
#include "social/screens/QVSUserView.h"
#include "social/screens/QVSUserViewController.h"
#include "social/screens/QVSocialScreens.h"
#include "support/PhotoSources.h"
#include "support/ScreenWaits.h"
#include "support/SocialPeerClient.h"

namespace {

// Plays the loader's part with no animation and remembers whether the last call was a start or a
// stop, so a test can ask `running` directly.
struct ProfileRecordingLoader : QVSLoaderView {
    void startAnimating() override { running = true; }
    void stopAnimating() override { running = false; }
    bool running = false;
};

std::shared_ptr<store::Context> profileContext() {
    return QVSCoreData::socialDefaultContext();
}

// Writes the name straight onto the stored object without a request to the peer, so a screen can
// be opened for a person who was not loaded before. The result of the write is dropped, so a
// failed one shows up only in a later expectation.
QVSUser profileStoredUser(int64_t id, const std::string& name) {
    QVSUser user = QVSUser::userWithId(id);
    (void)user.object()->set("name", name);
    return user;
}

// GoogleTest builds a new fixture for each test, so the peer, the recorded hits and `posted` start
// fresh. Within one test `root`, `stack`, `window` and `screen` are replaced at each open(), and
// expectations made through them concern the latest profile, while `loader`, `ga` and the peer's
// request log carry on from one open() to the next.
class Profile : public ::testing::Test {
  protected:
    void SetUp() override {
        base::RunLoop::main();
        // Created at the first SetUp and reused by the later tests in the same process; each
        // test's peer is started with it.
        static auto ca = peers::TestCertificateAuthority::create("Profile Screen Test CA");
        peer = peers::SocialPeer::start(ca);
        // A fatal failure here leaves SetUp before the peer is dereferenced on the next line, and
        // GoogleTest then skips the test body.
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        // The phone is the starting point for each test. Tablet tests call setPad() themselves,
        // and this call undoes that for the test that follows.
        ui::Device::current().setPhone(568);
        QVSocialScreens::registerMakers();
        QVSocialCustomization::customization();
        svc::GoogleAnalytics::setShared(ga);
        QVSocialLogger::start();
        // Flattens each update to its type and user id, so {"type": "following", "userId": 3} is
        // stored as "following 3" and a test can compare plain strings.
        notes = base::NotificationCenter::defaultCenter().addObserver(
            kQVSUpdatedObjectNotification, [this](const base::Notification& n) {
                posted.push_back(n.userInfo["type"].stringValue() + " " +
                                 std::to_string(n.userInfo["userId"].intValue()));
            });
    }

    // Signs in, then fetches the account's own info, so currentUser() has its data before a screen
    // opens. Both callbacks ignore their error, so a refused login ends the wait too; the
    // assertion at the end is what reports it. That assertion leaves this helper, not the calling
    // test.
    void signIn(const std::string& email) {
        bool done = false;
        QVSAppManager::manager()->authorizeUserWithEmail(
            email, peers::SocialPeer::kSeedPassword,
            [&](const std::optional<base::Error>&) { done = true; });
        waitUntil([&] { return done; });
        bool fetched = false;
        QVSUser::getCurrentUserInfoWithCompletion(
            [&](const std::optional<base::Error>&, const QVSUser&) { fetched = true; });
        waitUntil([&] { return fetched; });
        ASSERT_TRUE(QVSAppManager::manager()->isUserAuthorized());
    }
    // A root screen in a navigation stack in a key window.
    void showRoot() {
        // The root gives the profile something to return to: the report test recognises a closed
        // profile by the root being on top again.
        root = std::make_shared<QVSViewController>();
        stack = QVSNavigationController::create(root);
        // The bounds are read at this moment, so a test must choose phone or tablet before it
        // shows the root or opens a profile.
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        settle();
    }
    // The person's profile pushed over the root screen.
    std::shared_ptr<QVSUserViewController> open(const QVSUser& person) {
        // Starts from a new window and stack each time, so a second call in one test shows a newly
        // made screen and not the earlier one. What the first visit saved in the store is still
        // there.
        showRoot();
        screen = std::make_shared<QVSUserViewController>();
        screen->setUser(person);
        (void)screen->view();
        // Put in after view() has been asked for and before the push, so the load that starts with
        // the first appearance already drives the recording loader.
        screen->setLoader(loader);
        stack->pushViewController(screen, false);
        settle();
        return screen;
    }
    // Moves time on by one step and lays the window out; it does not wait for the peer. The window
    // is tested because signIn() comes through here before a test has shown one.
    void settle() {
        ui::TestDriver::advance(1);
        if (window) window->layoutIfNeeded();
    }
    // A condition that is not met is recorded as a non-fatal failure, so the test goes on to its
    // later checks. The settle() afterwards lets the layout catch up with the new state before
    // frames or labels are read.
    void waitUntil(const std::function<bool()>& done) {
        EXPECT_TRUE(testsupport::advanceUntil(done));
        settle();
    }
    // Takes the peer's request count as the sign of activity, for exchanges where a test does not
    // know how many requests will follow. Use waitUntil() when there is a definite state to wait
    // for.
    void drain() {
        testsupport::advanceUntilQuiet([&] { return peer->requests().size(); });
        settle();
    }
    // Matches by substring over the whole log since the peer started, so a test compares with an
    // earlier count. "/objects" takes in the pages of every person, and "user/3/follow" would also
    // count "user/3/followers", though not "user/3/unfollow".
    int requestsTo(const std::string& path) const {
        int n = 0;
        for (const auto& r : peer->requests())
            if (r.path.find(path) != std::string::npos) ++n;
        return n;
    }
    // Looks at the values of each hit and ignores the keys. Hits pile up in `ga` over the rounds
    // of a test, so callers use the difference between two calls.
    int followHits() const {
        int n = 0;
        for (const auto& hit : ga->hits())
            for (const auto& [key, value] : hit)
                if (value == base::Value(QVSUserViewController::kFollowAction)) ++n;
        return n;
    }
    std::vector<int64_t> shownIds() const {
        std::vector<int64_t> ids;
        for (const auto& photo : screen->photos()) ids.push_back(photo.photoId());
        return ids;
    }

    std::unique_ptr<peers::SocialPeer> peer;
    std::shared_ptr<svc::RecordingGoogleAnalytics> ga =
        std::make_shared<svc::RecordingGoogleAnalytics>();
    std::shared_ptr<ProfileRecordingLoader> loader = std::make_shared<ProfileRecordingLoader>();
    std::shared_ptr<QVSViewController> root;
    std::shared_ptr<QVSNavigationController> stack;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<QVSUserViewController> screen;
    ui::TestDriver driver;
    std::vector<std::string> posted;
    // Declared after `posted`, so it is destroyed before the vector that the observer writes to.
    base::Subscription notes;
};

// MARK: loading

TEST_F(Profile, TheFirstLoadIsCoveredUntilItsPageEndsAlsoOnFailure) {
    signIn("ann@halvio.test");
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "refused" : "served");
        QVSUser dana = QVSUser::userWithId(4);
        if (fails) {
            // A different person for the refused round: the first round leaves a page of person 4
            // in the store, which would fill the grid, while the refused round has to end with 0
            // photos.
            dana = profileStoredUser(9004, "Nobody");
            peer->script("user/9004/objects", peers::PeerReply::text("down", 500), 1);
        }
        // Held before the screen opens, so the page is still outstanding while the cover is
        // examined. The wildcard fits both 4 and 9004.
        peer->hold("user/*/objects");
        open(dana);
        ASSERT_TRUE(screen->overlay());
        EXPECT_EQ(screen->overlay()->superview(), screen->view());
        EXPECT_EQ(screen->overlay()->alpha(), 0.5);
        EXPECT_EQ(screen->overlay()->backgroundColor(), gfx::Color::white());
        EXPECT_TRUE(loader->running);
        EXPECT_TRUE(svc::NetworkActivityIndicator::isVisible());
        peer->release("user/*/objects");
        waitUntil([&] { return !screen->overlay(); });
        EXPECT_FALSE(loader->running);
        EXPECT_FALSE(svc::NetworkActivityIndicator::isVisible()) << "off once the page ended";
        EXPECT_EQ(screen->photos().size(), fails ? 0u : 12u);
        drain();
    }

    // Shown again (back from a pushed screen): refreshed without the cover.
    const int pages = requestsTo("user/4/objects");
    open(QVSUser::userWithId(4));
    EXPECT_EQ(screen->photos().size(), 12u) << "the stored page at once";
    stack->pushViewController(std::make_shared<QVSViewController>(), false);
    settle();
    // Keeps the refresh unanswered while the screen is checked, so a missing cover cannot be
    // explained by a load that has already ended.
    peer->hold("user/4/objects");
    stack->popViewControllerAnimated(false);
    settle();
    EXPECT_FALSE(screen->overlay());
    EXPECT_FALSE(loader->running);
    peer->release("user/4/objects");
    // One request comes from open() and one from the return after the pop, hence 2 more than
    // `pages`. The count is checked again after drain(), so a late third request would fail the
    // test.
    waitUntil([&] { return requestsTo("user/4/objects") == pages + 2; });
    drain();
    EXPECT_EQ(requestsTo("user/4/objects"), pages + 2) << "asked again on each appearance";
}

TEST_F(Profile, SignedOutTheCoverEndsAtOnce) {
    // There is no signIn() here, so no page is requested and no reply will come to end a cover; it
    // has to be gone after the single settle() in open().
    open(profileStoredUser(4, "Dana Cruz"));
    EXPECT_FALSE(screen->overlay());
    EXPECT_FALSE(loader->running);
    EXPECT_FALSE(svc::NetworkActivityIndicator::isVisible());
    EXPECT_EQ(requestsTo("/objects"), 0);
}

TEST_F(Profile, PagesOf12AndALatePageForAChangedListIsDropped) {
    signIn("ann@halvio.test");
    open(QVSUser::userWithId(4));
    // Waits for the cover to go as well as for the 12 photos, so the next page is triggered after
    // the first load has ended.
    waitUntil([&] { return screen->photos().size() == 12 && !screen->overlay(); });
    EXPECT_TRUE(screen->photosView()->showsInfiniteScrolling());
    screen->photosView()->triggerInfiniteScrolling();
    // Person 4 has 14 photos, so the second page brings the remaining 2. A page shorter than 12 is
    // the last one, and infinite scrolling goes off with it.
    waitUntil([&] { return screen->photos().size() == 14; });
    drain();
    EXPECT_FALSE(screen->photosView()->showsInfiniteScrolling()) << "the last page";

    // A new first page shows; then the page asked for the old list comes late and is dropped.
    open(QVSUser::userWithId(4));
    drain();
    ASSERT_EQ(screen->photos().size(), 12u);
    peer->hold("user/4/objects");
    screen->photosView()->triggerInfiniteScrolling();
    // The request for the second page must have reached the peer before the list changes;
    // otherwise its reply would not be a late one and the case would not be tested.
    waitUntil([&] { return peer->heldCount() == 1; });
    // Read before the notification is posted, since afterwards back() is a different photo.
    const int64_t last = screen->photos().back().photoId();
    base::NotificationCenter::defaultCenter().post(
        kQVSUpdatedObjectNotification, nullptr,
        base::Value(base::Dictionary{{"type", "photo-removed"}, {"photoId", last}}));
    // The removal works on the shown list at once, 12 down to 11, while the page request is still
    // held. Appending the 2 photos of that late page would make 13.
    waitUntil([&] { return screen->photos().size() == 11; });
    peer->release("user/4/objects");
    drain();
    auto ids = shownIds();
    EXPECT_EQ(ids.size(), 11u) << "the late page is not appended";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), last), 0) << "photo-removed took it out";
}

TEST_F(Profile, NoPhotosViewForACountOfZeroOrUnknown) {
    signIn("ann@halvio.test");
    struct Case {
        QVSUser person;
        bool shown;
    };
    const Case cases[] = {
        {QVSUser::userWithId(9), true},              // no photos on the peer
        {profileStoredUser(9100, "Unknown"), true},  // the info request fails: unknown
        {QVSUser::userWithId(4), false},             // 14 photos
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.person.name());
        open(c.person);
        // The photo count comes with the info reply, so the placeholder is judged after that
        // reply, or its failure, is in.
        drain();
        EXPECT_EQ(screen->noPhotosView()->isHidden(), !c.shown);
        // The sum, 233, is the full height of the grid's section header: 209 for the user view and
        // 24 more beneath it.
        EXPECT_EQ(screen->noPhotosView()->frame().y(), 209 + 24) << "under the header";
    }
}

// A change of the person shown, a photo they added, or (on the own profile) a follow asks for
// the person's info again; a change of someone else asks for nothing.
TEST_F(Profile, ChangesOfThePersonShownAskForTheirInfoAgain) {
    signIn("ann@halvio.test");
    const int64_t own = QVSUser::currentUser().userId().value_or(0);
    // `shown` is whose profile is open, `about` is the user id in the notification, and `asks` is
    // whether a further info request is expected. A "following" about 4 is ignored on 4's own page
    // but counts on the signed-in person's.
    struct Case {
        int64_t shown;
        const char* type;
        int64_t about;
        bool asks;
    };
    const Case cases[] = {
        {4, "user", 4, true},         {4, "user", 5, false},          {4, "photo-added", 4, true},
        {4, "photo-added", 5, false}, {4, "following", 4, false},     {own, "following", 4, true},
        {own, "user", own, true},     {own, "photo-added", 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " " << c.type << " " << c.about);
        open(QVSUser::userWithId(c.shown));
        drain();
        const std::string info = "user/" + std::to_string(c.shown) + "/info";
        // Taken after drain(), so the request made by the appearance itself is already in the
        // count.
        const int before = requestsTo(info);
        base::NotificationCenter::defaultCenter().post(
            kQVSUpdatedObjectNotification, nullptr,
            base::Value::dictionary({{kQVSUpdatedObjectTypeKey, c.type}, {"userId", c.about}}));
        drain();
        // Compares with "greater than", so this tells whether the screen asks, not how many times.
        EXPECT_EQ(requestsTo(info) > before, c.asks);
    }
}

TEST_F(Profile, ThePhoneHeaderIsTheGridsSectionHeader) {
    signIn("ann@halvio.test");
    open(QVSUser::userWithId(4));
    drain();
    EXPECT_EQ(screen->userView()->frame().height(), 209);
    EXPECT_EQ(screen->userView()->frame().width(), 320);
    EXPECT_EQ(screen->photosView()->collectionViewLayout().headerReferenceSize.height, 209 + 24);
    auto header = screen->photosView()->visibleHeaderInSection(0);
    ASSERT_TRUE(header);
    EXPECT_EQ(screen->userView()->superview(), header);
    EXPECT_EQ(screen->userView()->nameLabel()->text(), "Dana Cruz");
}

// MARK: follow

TEST_F(Profile, FollowShowsTheChangeAtOnceAndARefusalPutsItBack) {
    signIn("ann@halvio.test");
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "accepted");
        QVSUser cy = QVSUser::userWithId(3);
        open(cy);
        drain();
        ASSERT_FALSE(screen->userView()->followButton()->isHidden());
        (void)cy.object()->set("followerCount", std::int64_t(5));
        // Together with the count of 5 set just above, this fixes the starting point whatever the
        // info reply said: the tap has to show 6, and a refusal 5 again.
        cy.setIsFollow(false);
        // The values were written straight into the model, so the labels and the button are
        // brought into line before the tap.
        screen->userView()->updateControls();
        if (refused) peer->script("user/3/follow", peers::PeerReply::text("down", 500), 1);
        // Keeps the reply back, which makes the state between tap and answer visible: count
        // raised, button selected but disabled.
        peer->hold("user/3/follow");
        // Drops what opening the profile posted. The whole vector is compared below, so the tap
        // must post exactly one "following 3" and nothing besides.
        posted.clear();
        const int hits = followHits();
        ASSERT_TRUE(driver.tap(screen->userView()->followButton()));
        auto button = screen->userView()->followButton();
        EXPECT_EQ(screen->userView()->followersCountLabel()->text(), "6");
        EXPECT_TRUE(button->isSelected());
        EXPECT_FALSE(button->isEnabled()) << "until the reply";
        EXPECT_EQ(posted, std::vector<std::string>{"following 3"});
        peer->release("user/3/follow");
        waitUntil([&] { return button->isEnabled(); });
        drain();
        EXPECT_EQ(button->isSelected(), !refused);
        EXPECT_EQ(cy.isFollow(), std::optional<bool>(!refused));
        if (refused) {
            // Both the label and the model are checked, because a refusal has to undo the 6 in
            // each of them.
            EXPECT_EQ(screen->userView()->followersCountLabel()->text(), "5");
            EXPECT_EQ(cy.followerCount(), std::optional<std::int64_t>(5));
        }
        EXPECT_EQ(followHits() - hits, refused ? 0 : 1) << "only an accepted follow is logged";
        if (!refused) {
            // Unfollow again for the next round.
            ASSERT_TRUE(driver.tap(button));
            waitUntil([&] { return button->isEnabled(); });
            drain();
        }
    }
}

TEST_F(Profile, AnInfoReplyComputedBeforeAFollowNeverUndoesIt) {
    signIn("ann@halvio.test");
    QVSUser cy = QVSUser::userWithId(3);
    open(cy);
    drain();
    auto button = screen->userView()->followButton();
    ASSERT_FALSE(button->isSelected()) << "Ann does not follow Cy";
    // Shown again: its info request waits at the peer.
    peer->hold("user/3/info");
    stack->pushViewController(std::make_shared<QVSViewController>(), false);
    settle();
    stack->popViewControllerAnimated(false);
    // The held count serves as the clock of this test: 1 is the info request alone, 2 is info and
    // follow, and 1 again means the info request was let go while the follow still waits.
    waitUntil([&] { return peer->heldCount() == 1; });
    peer->hold("user/3/follow");
    ASSERT_TRUE(driver.tap(button));
    waitUntil([&] { return peer->heldCount() == 2; });
    peer->release("user/3/info");
    waitUntil([&] { return peer->heldCount() == 1; });
    settle();
    // The peer has not handled the follow yet, so this info reply still says "not followed".
    // Taking it at its word would deselect the button in the middle of the follow.
    EXPECT_TRUE(button->isSelected()) << "the reply was computed before the follow";
    EXPECT_EQ(cy.isFollow(), std::optional<bool>(true));
    peer->release("user/3/follow");
    waitUntil([&] { return button->isEnabled(); });
    drain();
    EXPECT_TRUE(button->isSelected());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    // The next tap unfollows, which the server takes.
    ASSERT_TRUE(driver.tap(button));
    waitUntil([&] { return button->isEnabled(); });
    drain();
    // Had the old reply deselected the button, this tap would have sent a second follow instead of
    // the one unfollow counted here.
    EXPECT_EQ(requestsTo("user/3/unfollow"), 1);
    EXPECT_FALSE(button->isSelected());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST_F(Profile, FollowWithAnUnknownCountCountsOne) {
    signIn("ann@halvio.test");
    QVSUser cy = QVSUser::userWithId(3);
    open(cy);
    drain();
    (void)cy.object()->set("followerCount", base::Value());
    // With the answer held, the count of 1 checked next is what the tap itself wrote: an unknown
    // count is treated as 0, plus one.
    peer->hold("user/3/follow");
    ASSERT_TRUE(driver.tap(screen->userView()->followButton()));
    EXPECT_EQ(cy.followerCount(), std::optional<std::int64_t>(1));
    peer->release("user/3/follow");
    drain();
}

// MARK: report

TEST_F(Profile, AReportIsRecordedAndTheProfileCloses) {
    signIn("ann@halvio.test");
    QVSUser bo = QVSUser::userWithId(2);
    open(bo);
    drain();
    auto item = screen->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(item);
    // The bar item carries a Button as its custom view, and the tap goes to that button. The cast
    // gives null for another kind of view, which the next assertion catches.
    auto bar = std::dynamic_pointer_cast<ui::Button>(item->customView());
    ASSERT_TRUE(bar);
    ASSERT_TRUE(driver.tap(bar));
    // The first tap only brings up the choice; it has to be on screen before the driver can find
    // "Report" by its title.
    settle();
    ASSERT_TRUE(driver.tap(std::string("Report")));
    waitUntil([&] { return stack->topViewController() == root; });
    EXPECT_TRUE(QVSComplaint::complaintWithUser(bo)) << "recorded";
    EXPECT_EQ(requestsTo("complaint"), 1);

    open(bo);
    // Opening the same person again shows that the complaint is looked up when a new screen is
    // built, so both the bar button and the one in the header are gone.
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem()) << "no report control";
    EXPECT_TRUE(screen->userView()->profileAbuseButton()->isHidden());
}

TEST_F(Profile, OnATabletAReportFromTheHeaderDismissesTheSheet) {
    ui::Device::current().setPad();
    signIn("ann@halvio.test");
    QVSUser bo = QVSUser::userWithId(2);
    // Uses showRoot() instead of open(), because here the profile must be presented from the root
    // as a sheet and not pushed on the stack. The tablet is set earlier, as the window takes its
    // size here.
    showRoot();
    screen = std::make_shared<QVSUserViewController>();
    screen->setUser(bo);
    root->pushControllerModalOnPad(screen);
    drain();
    ASSERT_TRUE(root->presentedViewController()) << "a sheet on a tablet";
    auto report = screen->userView()->profileAbuseButton();
    ASSERT_FALSE(report->isHidden());
    ASSERT_TRUE(driver.tap(report));
    settle();
    ASSERT_TRUE(driver.tap(std::string("Report")));
    // The sheet is not in the navigation stack, so its closing is seen on the root's presented
    // controller and not on the top of the stack.
    waitUntil([&] { return !root->presentedViewController(); });
    EXPECT_TRUE(QVSComplaint::complaintWithUser(bo));
    EXPECT_EQ(requestsTo("complaint"), 1);
}

TEST_F(Profile, TheOwnProfileEditsTheAccount) {
    signIn("ann@halvio.test");
    open(QVSUser::currentUser());
    // The own profile has "Edit" in the place where another person's profile has the report
    // control.
    auto item = screen->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(item);
    auto bar = std::dynamic_pointer_cast<ui::Button>(item->customView());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->currentTitle(), "Edit");
    EXPECT_TRUE(screen->userView()->editProfileButton()->isHidden()) << "the bar's on a phone";
    ASSERT_TRUE(driver.tap(bar));
    settle();
    EXPECT_EQ(stack->topViewController()->className(), "QVSRegisterViewController");
}

// MARK: the own avatar

TEST_F(Profile, TheOwnPlaceholderAvatarOpensCaptureOnPhonesAndThePopoverOnTablets) {
    // `opens` tells whether the avatar offers a capture: for Cy as an action sheet on a phone and
    // as a popover on a tablet, for Ann not at all.
    struct Case {
        const char* email;
        bool pad;
        bool opens;
    };
    const Case cases[] = {{"cy@halvio.test", false, true},
                          {"cy@halvio.test", true, true},
                          {"ann@halvio.test", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.email) + (c.pad ? " tablet" : " phone"));
        if (c.pad) {
            ui::Device::current().setPad();
        } else {
            ui::Device::current().setPhone(568);
        }
        testsupport::addLibraryPicture("beach.png", 40, 30);
        signIn(c.email);
        QVSUser me = QVSUser::currentUser();
        open(me);
        // The avatar file arrives separately from the sign-in, so the handler is called only after
        // its local path is known.
        waitUntil([&] { return bool(me.localPicturePath()); });
        drain();
        screen->onUserImage();
        settle();
        if (c.pad) {
            EXPECT_EQ(bool(screen->defaultPopover()), c.opens);
        } else {
            EXPECT_EQ(bool(screen->actionSheet()), c.opens);
            // Cancelled, the capture lets the screen go.
            if (auto sheet = screen->actionSheet())
                sheet->clickButtonAtIndex(sheet->cancelButtonIndex());
            settle();
        }
    }

    // A picked picture opens the account form to edit, with that avatar.
    auto picture = gfx::Image::filled(gfx::Color::white(), {150, 150});
    // The last round left Ann's profile open on a phone. The callback for a chosen picture is
    // called directly, so no picker is involved.
    screen->imageLoaded()(picture);
    settle();
    auto form = std::dynamic_pointer_cast<QVSRegisterViewController>(stack->topViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->editMode(), QVSUserViewController::kEditProfileMode);
    EXPECT_EQ(form->avatarImage(), picture);
    EXPECT_TRUE(form->imageUpdated());
}

// MARK: follow lists

TEST_F(Profile, PhoneCountsOpenTheListsOnlyWithStoredRows) {
    signIn("ann@halvio.test");
    open(QVSUser::userWithId(5));  // Eli: 35 followers, follows nobody
    // The taps look at stored rows, so the replies must be in the store first; without the wait
    // the followers list could look just as empty as the other.
    drain();
    ASSERT_TRUE(driver.tap(screen->userView()->followingButton()));
    settle();
    EXPECT_EQ(stack->topViewController(), screen) << "no rows: nothing opens";
    ASSERT_TRUE(driver.tap(screen->userView()->followersButton()));
    settle();
    auto list = std::dynamic_pointer_cast<QVSFollowersViewController>(stack->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->user().userId(), std::optional<std::int64_t>(5));
}

// A tablet profile: the header in a left column (245 upright, 282 turned) over the follow list,
// the grid beside it in 175- or 200-point tiles, the no-photos view over the grid.
TEST_F(Profile, TheTabletProfileLaysOutItsColumnsUprightAndTurned) {
    signIn("ann@halvio.test");
    ui::Device::current().setPad();
    open(QVSUser::userWithId(4));
    drain();
    struct Case {
        const char* name;
        double column, tile;
        gfx::EdgeInsets inset;
    };
    for (const Case& c :
         {Case{"upright", 245, 175, {-1, 0, 0, 0}}, Case{"turned", 282, 200, {0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.name);
        // Turns the same window the upright round used, so the rounds depend on their order and
        // this checks a relayout, not a newly opened screen.
        if (std::string(c.name) == "turned") {
            window->rotate();
            settle();
        }
        const gfx::Size area = screen->contentView()->bounds().size;
        const gfx::Rect header = screen->userView()->frame();
        EXPECT_EQ(header, (gfx::Rect{0, 0, c.column, screen->userView()->currentHeight()}));
        // The grid takes the width the column leaves and the full height. In an area 1000 wide it
        // would start at 245 and be 755 wide upright, or start at 282 and be 718 wide turned.
        const gfx::Rect grid{header.maxX(), 0, area.width - header.maxX(), area.height};
        EXPECT_EQ(screen->photosView()->frame(), grid);
        auto& layout = screen->photosView()->collectionViewLayout();
        EXPECT_EQ(layout.itemSize, (gfx::Size{c.tile, c.tile}));
        EXPECT_EQ(layout.sectionInset, c.inset);
        EXPECT_EQ(layout.minimumInteritemSpacing, 5);
        EXPECT_EQ(layout.minimumLineSpacing, 5);
        // The list begins where the header ends and runs to the bottom, so a taller header
        // shortens it. The spinner is centred on this same rectangle.
        const gfx::Rect list{0, header.maxY(), c.column, area.height - header.maxY()};
        EXPECT_EQ(screen->followTable()->frame(), list);
        EXPECT_EQ(screen->followingLoader()->center(), list.center());
        EXPECT_EQ(screen->noPhotosView()->frame(), grid);
    }
}

// On a tablet the count buttons switch the follow list. A list whose last request, by any
// profile, succeeded fills from the store at once; after a failed one the tap asks again and
// the list changes only when the answer comes.
TEST_F(Profile, TabletCountButtonsAskAgainOnlyAfterAFailedRequest) {
    ui::Device::current().setPad();
    signIn("bo@halvio.test");
    // Ann: followed by Bo and Cy, following Bo, Dana and Fay.
    const QVSUser ann = QVSUser::userWithId(1);
    // Dismisses the alerts that failed requests leave behind, without animation, so that none is
    // in the way of the next tap.
    auto closeAlerts = [&] {
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        settle();
    };
    // The attribute is the end of the follow record that the rows show: "followedUser" is the list
    // of people Ann follows (3), "user" the list of her followers (2).
    auto shows = [&](const std::string& attribute, std::size_t rows) {
        EXPECT_EQ(screen->followTable()->attribute(), attribute);
        EXPECT_EQ(screen->followTable()->users().size(), rows);
    };
    const int followersAsked = requestsTo("user/1/followers");
    // The appearance's request and the first tap's fail.
    peer->script("user/1/followers", peers::PeerReply::text("down", 500), 2);
    open(ann);
    drain();
    closeAlerts();
    // These flags belong to the class and not to a screen, which is why a later profile screen can
    // rely on what this one learned.
    EXPECT_FALSE(QVSUserViewController::followersUpdated());
    EXPECT_TRUE(QVSUserViewController::followingUpdated());
    shows("followedUser", 3);

    auto followers = screen->userView()->followersButton();
    auto following = screen->userView()->followingButton();
    const int followingAsked = requestsTo("user/1/following");
    // The failing round has to come first: two refusals are scripted, the appearance uses one and
    // this first tap the other, so the second tap is served.
    for (bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "the tap's request fails" : "the tap's request succeeds");
        ASSERT_TRUE(driver.tap(followers));
        EXPECT_TRUE(followers->isSelected());
        EXPECT_FALSE(following->isSelected());
        shows("followedUser", 3);  // until the answer
        drain();
        closeAlerts();
        EXPECT_EQ(QVSUserViewController::followersUpdated(), !fails);
        if (fails) shows("followedUser", 3);
    }
    // Three more than at the start: the appearance and the first tap, both refused, and the second
    // tap, which succeeded.
    EXPECT_EQ(requestsTo("user/1/followers"), followersAsked + 3);
    shows("user", 2);

    // Both lists are known now: the buttons switch at once, asking nothing.
    ASSERT_TRUE(driver.tap(following));
    shows("followedUser", 3);
    ASSERT_TRUE(driver.tap(followers));
    shows("user", 2);
    EXPECT_EQ(requestsTo("user/1/following"), followingAsked);
    EXPECT_EQ(requestsTo("user/1/followers"), followersAsked + 3);

    // Another profile screen finds the lists known, even while its own requests wait.
    peer->hold("user/*");
    open(ann);
    // This new screen has not filled its list yet, so the 2 rows seen after the tap come from the
    // store and not from an earlier display.
    ASSERT_TRUE(screen->followTable()->users().empty());
    ASSERT_TRUE(driver.tap(screen->userView()->followersButton()));
    shows("user", 2);
    EXPECT_EQ(requestsTo("user/1/followers"), followersAsked + 3);
    peer->release("user/*");
    drain();
}

TEST_F(Profile, TabletFollowListSpinsOnlyForShortStoredLists) {
    ui::Device::current().setPad();
    signIn("ann@halvio.test");
    // The two sides of the limit: 29 stored rows still spin, 30 do not. The count of 35 is above
    // both, so being incomplete does not decide it.
    for (int stored : {29, 30}) {
        SCOPED_TRACE(stored);
        QVSUser person = profileStoredUser(9200 + stored, "Many");
        (void)person.object()->set("followingCount", std::int64_t(35));
        // Each record makes `person` the follower of a separate stored user. The ids run from
        // 95900 to 95928 in the first round and from 96000 to 96029 in the second, so the rounds
        // share no one.
        for (int i = 0; i < stored; ++i) {
            auto record = profileContext()->insert(QVSFollowing::kEntityName);
            (void)record->setRelated("user", person.object());
            (void)record->setRelated("followedUser",
                                     profileStoredUser(93000 + stored * 100 + i, "F").object());
        }
        // Held before the screen opens, so the spinner is judged on the stored rows alone, before
        // a reply can change them.
        peer->hold("user/*");
        open(person);
        EXPECT_EQ(screen->loadingFollowers(), stored < 30);
        EXPECT_TRUE(screen->userView()->followingButton()->isSelected()) << "following first";
        peer->release("user/*");
        drain();
        // With the replies in, both the screen's flag and the visible spinner must be off, also in
        // the round that started with them on.
        EXPECT_FALSE(screen->loadingFollowers());
        EXPECT_FALSE(screen->followingLoader()->isAnimating());
    }
}

}  // namespace
