// The feed screen against the social servers peer: the first feed, layouts and page sizes,
// choosing a feed and a gender, the badge, the upload bar on the manual clock and the store's
// events.
#include <gtest/gtest.h>

#include <cmath>

#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCSetting.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/svc/ImagePickerController.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollLoadingView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "qv/QVEventsLogger.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSHTTPClient.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSLoaderView.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSScreenMakers.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/frame/QVSocialFlow.h"
#include "social/screens/QVSFeedFilter.h"
#include "social/screens/QVSFeedViewController.h"
#include "social/screens/QVSNotificationsViewController.h"
#include "social/screens/QVSPhotoDetailViewController.h"
#include "social/screens/QVSUploadProgressView.h"
#include "social/screens/QVSUserViewController.h"
#include "social/screens/QVSocialScreens.h"
#include "support/PhotoSources.h"
#include "support/ScreenWaits.h"
#include "support/SocialPeerClient.h"

namespace {

// Keeps the page titles in the order they were reported. Tests read the last one for what was
// reported and compare the size to show that nothing was.
struct FeedTracker : QVSTracker {
    void trackPageWithTitle(const std::string& title) override { titles.push_back(title); }
    std::vector<std::string> titles;
};

// Each test gets its own peer, tracker and analytics recorder, while the app manager, device and
// customization are shared objects that SetUp points at them. A test signs in if it needs a user,
// then calls open(), then waits for the first page with waitUntil() or drain().
class FeedScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        base::RunLoop::main();
        // Static, so the certificate authority is made once and serves the peers of all tests in
        // this process. The peer itself is started anew for each test, so its request list begins
        // empty.
        static auto ca = peers::TestCertificateAuthority::create("Feed Screen Test CA");
        peer = peers::SocialPeer::start(ca);
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        ui::Device::current().setPhone(568);
        QVSocialScreens::registerMakers();
        QVSocialCustomization::customization();
        QVSAppManager::manager()->setTracker(tracker);
        svc::GoogleAnalytics::setShared(ga);
        QVEventsLogger::logger()->startGA("UA-1-1", 10, false);
    }

    // Turns the manager's asynchronous sign-in into a plain call: it runs the main loop until the
    // handler has set `done`, with a limit of 20, and records a test failure when the limit
    // passes. The result is true only if the handler came and brought no error.
    bool signIn(const std::string& email = "ann@halvio.test") {
        bool done = false;
        std::optional<base::Error> error;
        QVSAppManager::manager()->authorizeUserWithEmail(email, peers::SocialPeer::kSeedPassword,
                                                         [&](const std::optional<base::Error>& e) {
                                                             done = true;
                                                             error = e;
                                                         });
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
        settle();
        return done && !error;
    }

    // Replaces the feed, its navigation stack, the window and the driver on every call. The window
    // takes its size from the current device, so setPhone() or setPad() has to come before. It
    // settles but does not wait for the first page, which lets a test look at the state before any
    // reply.
    std::shared_ptr<QVSFeedViewController> open() {
        feed = std::make_shared<QVSFeedViewController>();
        stack = QVSNavigationController::create(feed);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        settle();
        driver = ui::TestDriver(window);
        return feed;
    }
    // Moves the clock by 1 to let animations and delayed work run out. It does not wait for the
    // peer; for that there are waitUntil() and drain().
    void settle() { ui::TestDriver::advance(1); }
    void waitUntil(const std::function<bool()>& done) {
        EXPECT_TRUE(testsupport::advanceUntil(done));
        settle();
    }
    // Waits until the peer has been quiet for a moment (nothing more is coming).
    void drain() {
        // Quiet is judged by the number of requests the peer has recorded. That makes it the right
        // wait before a check that no request was sent, where there is no condition to wait for.
        testsupport::advanceUntilQuiet([&] { return peer->requests().size(); });
    }
    // Compares the end of the path, so whatever stands before "user/feed" does not matter. The
    // length check comes first because the start position is a difference of unsigned sizes, which
    // would wrap round for a path shorter than the one asked for.
    std::vector<peers::PeerRequest> requestsTo(const std::string& path) const {
        std::vector<peers::PeerRequest> out;
        for (const auto& r : peer->requests())
            if (r.path.size() >= path.size() &&
                r.path.compare(r.path.size() - path.size(), path.size(), path) == 0)
                out.push_back(r);
        return out;
    }
    static std::string param(const peers::PeerRequest& r, const std::string& name) {
        for (const auto& [key, value] : r.params)
            if (key == name) return value;
        return "<none>";
    }
    // Picks the recorded hits whose event action, "&ea", is the one asked for and returns their
    // labels, "&el", in order. A hit without a label still adds an empty string, so the size of
    // the result is the number of events.
    std::vector<std::string> eventLabels(const std::string& action) const {
        std::vector<std::string> out;
        for (const auto& hit : ga->hits()) {
            auto a = hit.find("&ea");
            if (a == hit.end() || a->second.stringValue() != action) continue;
            auto label = hit.find("&el");
            out.push_back(label == hit.end() ? "" : label->second.stringValue());
        }
        return out;
    }
    // Calls the table's selection method directly, so the choice works without opening the
    // drop-down first. Rows are not feed indexes: Popular is row 2 of the filter, while its feed
    // index is 1.
    void choose(QVSFeedFilter& filter, int row) {
        filter.didSelectRowAtIndexPath(*filter.tableView(), {0, row});
    }
    // Counts requests for the own feed alone. The upload and pull tests take the number before
    // they act and compare it afterwards.
    int reloads() const { return int(requestsTo("user/feed").size()); }
    std::vector<std::int64_t> shownIds() const {
        std::vector<std::int64_t> out;
        for (const auto& photo : feed->photos()) out.push_back(photo.photoId());
        return out;
    }
    // Presses button 0 of each alert without animation, then moves the clock so that whatever
    // follows the dismissal has run before the test goes on.
    static void closeAlerts() {
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        ui::TestDriver::advance(1);
    }

    std::unique_ptr<peers::SocialPeer> peer;
    std::shared_ptr<FeedTracker> tracker = std::make_shared<FeedTracker>();
    std::shared_ptr<svc::RecordingGoogleAnalytics> ga =
        std::make_shared<svc::RecordingGoogleAnalytics>();
    std::shared_ptr<QVSFeedViewController> feed;
    std::shared_ptr<QVSNavigationController> stack;
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

TEST_F(FeedScreen, OwnFeedOnAPhoneShowsLongCellsTenAPage) {
    ASSERT_TRUE(signIn());
    open();
    // open() returns before the page has come, so the layout and the sent request are looked at
    // only once photos are there.
    waitUntil([&] { return !feed->photos().empty(); });
    EXPECT_EQ(feed->currentFeedIndex(), QVSFeedViewController::kOwnFeed);
    EXPECT_EQ(feed->photoCellsStyle(), 3);
    EXPECT_EQ(feed->photosLayout().itemSize, (gfx::Size{320, 410}));
    EXPECT_EQ(feed->photosCount(), 10);
    auto sent = requestsTo("user/feed");
    // Stops the test when nothing was sent, since back() on an empty vector is undefined
    // behaviour.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(param(sent.back(), "count"), "10");
    EXPECT_EQ(param(sent.back(), "gender"), "<none>");
    EXPECT_FALSE(feed->hider()->superview()) << "the cover is off once the page is in";
    EXPECT_FALSE(stack->topViewController()->navigationItem()->rightBarButtonItem())
        << "no gender choice on the own feed";
    EXPECT_EQ(feed->feedButton()->titleForState(ui::ControlState::Normal),
              feed->localizedStringWithKey("_loc:FeedFilterFeed"));
}

// Chooses a row in a newly opened feed for each case and compares the layout and page size. The
// phone case has to come first: setPad() is not undone inside the loop, so every case after a
// tablet one runs on a tablet.
TEST_F(FeedScreen, LayoutFollowsDeviceAndFeedType) {
    ASSERT_TRUE(signIn());
    struct Case {
        const char* name;
        bool pad;
        int row;  // in the feed filter
        int style;
        gfx::Size item;
        double spacing;
        int count;
    };
    // On a phone three cells of 105 with two gaps of 2 take 319 points, which fits the 320 of the
    // long cell, and a page of 15 fills five such rows.
    for (const auto& c : {Case{"phone other", false, 2, 1, {105, 105}, 2, 15},
                          Case{"tablet own", true, 0, 2, {250, 250}, 6, 12},
                          Case{"tablet other", true, 1, 2, {250, 250}, 6, 12}}) {
        SCOPED_TRACE(c.name);
        if (c.pad) ui::Device::current().setPad();
        open();
        // Waits for the first load to uncover the list, so that the choice below is not mixed up
        // with it. The cover may be missing altogether, hence the null check before superview().
        waitUntil([&] { return !feed->hider() || !feed->hider()->superview(); });
        choose(*feed->feedFilter(), c.row);
        drain();
        EXPECT_EQ(feed->photoCellsStyle(), c.style);
        EXPECT_EQ(feed->photosLayout().itemSize, c.item);
        EXPECT_EQ(feed->photosLayout().minimumLineSpacing, c.spacing);
        EXPECT_EQ(feed->photosLayout().minimumInteritemSpacing, c.spacing);
        EXPECT_EQ(feed->photosCount(), c.count);
    }
}

// The feed list's last rows: find friends, then, where the host offers it, the own profile
// (nothing opens for it while no user is known).
TEST_F(FeedScreen, TheListsLastRowsOpenFindFriendsAndTheOwnProfile) {
    struct Case {
        const char* name;
        bool profileOffered;
        bool signedIn;
        int fromEnd;         // 1: the last row
        const char* opened;  // class name, none: the feed stays on top
    };
    const Case cases[] = {
        {"profile", true, true, 1, "QVSUserViewController"},
        {"profile, no user known", true, false, 1, nullptr},
        {"find friends before the profile", true, true, 2, "QVSAddFriendsViewController"},
        {"find friends last", false, true, 1, "QVSAddFriendsViewController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts signed out, so a user from the case before cannot stand in for the one
        // this case expects.
        QVSAppManager::manager()->deauthorizeUser();
        if (c.signedIn) ASSERT_TRUE(signIn());
        // A session may still exist without a sign-in. Clearing its email leaves no current user,
        // which the next check confirms before the feed is opened.
        if (auto session = QVSAppManager::manager()->session(); session && !c.signedIn)
            session->email.clear();
        ASSERT_EQ(bool(QVSUser::currentUser()), c.signedIn);
        // Set before open(), so that the filter built there already has, or lacks, the profile
        // row.
        QVSocialCustomization::customization()->setShowProfileInFeed(c.profileOffered);
        open();
        drain();
        const int rows = int(feed->feedFilter()->items().size());
        EXPECT_EQ(rows, c.profileOffered ? 7 : 6);
        // Counted from the end because the profile row shifts what is last. With 7 rows the
        // profile is 7 - 1 = 6 and find friends 7 - 2 = 5; with 6 rows find friends is 6 - 1 = 5
        // as well.
        choose(*feed->feedFilter(), rows - c.fromEnd);
        settle();
        auto top = stack->topViewController();
        if (!c.opened) {
            EXPECT_EQ(top, feed) << top->className();
            continue;
        }
        EXPECT_EQ(top->className(), c.opened);
        if (auto profile = std::dynamic_pointer_cast<QVSUserViewController>(top))
            EXPECT_EQ(profile->user().userId(), QVSUser::currentUser().userId());
    }
}

TEST_F(FeedScreen, ChoosingPopularAndFemaleAsksForThemAndReportsThePage) {
    ASSERT_TRUE(signIn());
    open();
    waitUntil([&] { return !feed->photos().empty(); });
    choose(*feed->feedFilter(), 2);  // Popular
    drain();
    EXPECT_EQ(feed->currentFeedIndex(), QVSFeedViewController::kPopularFeed);
    EXPECT_EQ(eventLabels("Feed"), std::vector<std::string>{"Feed"})
        << "the label names the feed shown before";
    ASSERT_TRUE(stack->topViewController()->navigationItem()->rightBarButtonItem())
        << "the gender button shows";

    // Three numberings meet here: row 1 of the gender filter becomes gender 2 on the screen and
    // "F" in the request.
    choose(*feed->genderFilter(), 1);  // Female
    drain();
    EXPECT_EQ(feed->currentGender(), 2);
    auto sent = requestsTo("feed/top_week");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(param(sent.back(), "gender"), "F");
    EXPECT_EQ(param(sent.back(), "count"), "15");
    // As with the feed event, the label names the choice that was in force before, here "All", and
    // not the one just made.
    EXPECT_EQ(eventLabels("Choose sex"), std::vector<std::string>{"All"});
    ASSERT_FALSE(tracker->titles.empty());
    EXPECT_EQ(tracker->titles.back(), "Social Popular page for Female gender");

    // The same gender again: no event and no request, the page is still reported.
    const auto before = requestsTo("feed/top_week").size();
    choose(*feed->genderFilter(), 1);
    drain();
    EXPECT_EQ(requestsTo("feed/top_week").size(), before);
    EXPECT_EQ(eventLabels("Choose sex").size(), 1u);
    EXPECT_EQ(tracker->titles.back(), "Social Popular page for Female gender");
}

TEST_F(FeedScreen, ATouchOutsideADropDownsRowsClosesItWithoutAChoice) {
    ASSERT_TRUE(signIn());
    open();
    waitUntil([&] { return !feed->photos().empty(); });
    // Find friends, then back to the feed: the filter keeps that row as its choice.
    ASSERT_TRUE(driver.tap("feedButton"));
    settle();
    ASSERT_TRUE(driver.tap(feed->localizedStringWithKey("_loc:AddFriendsTitle")));
    settle();
    ASSERT_NE(stack->topViewController(), feed);
    // Opening find friends reports that row's own label, unlike a change of feed, which reports
    // the feed left behind. The later check therefore expects "Find Friends" followed by "Feed"
    // from the choice of Popular.
    EXPECT_EQ(eventLabels("Feed"), std::vector<std::string>{"Find Friends"});
    stack->popViewControllerAnimated(false);
    settle();
    drain();
    const std::size_t titles = tracker->titles.size();

    struct Case {
        const char* name;
        const char* button;
        std::shared_ptr<QVSFeedFilter> filter;
    };
    choose(*feed->feedFilter(), 2);  // Popular, so that the gender button shows
    drain();
    // The counts are taken after Popular has loaded, so they cover the setup, and each round of
    // the loop must leave them as they are.
    const int feedRequests = int(requestsTo("feed/top_week").size());
    const std::size_t pages = tracker->titles.size();
    for (const auto& c : {Case{"feed", "feedButton", feed->feedFilter()},
                          Case{"gender", "genderButton", feed->genderFilter()}}) {
        SCOPED_TRACE(c.name);
        if (c.filter == feed->feedFilter()) {
            // Back to the find-friends row as the last choice.
            c.filter->setSelectedIndex(5);
        }
        ASSERT_TRUE(driver.tap(c.button));
        settle();
        ASSERT_EQ(c.filter->alpha(), 1);
        // Lies under the last row: even seven rows of 44 end at 308 points from the list's top, so
        // the touch lands on the filter itself.
        ASSERT_TRUE(driver.tapAt({160, 500}));  // below the rows
        settle();
        EXPECT_EQ(c.filter->alpha(), 0) << "closed";
        EXPECT_FALSE(feed->feedButton()->isSelected());
        EXPECT_FALSE(feed->genderButton()->isSelected());
        EXPECT_EQ(stack->topViewController(), feed) << "nothing opens";
        EXPECT_EQ(eventLabels("Feed"), (std::vector<std::string>{"Find Friends", "Feed"}));
        EXPECT_TRUE(eventLabels("Choose sex").empty());
        EXPECT_EQ(tracker->titles.size(), pages) << "nothing reported";
        drain();
        EXPECT_EQ(int(requestsTo("feed/top_week").size()), feedRequests) << "nothing reloads";
    }
    // Choosing Popular did report a page. This shows that the tracker was listening, so the equal
    // counts inside the loop mean something.
    EXPECT_GT(pages, titles);
}

TEST_F(FeedScreen, PagingAsksForTheNextPageAfterTheLastPhotoUntilNoMoreCome) {
    ASSERT_TRUE(signIn());
    open();
    drain();
    choose(*feed->feedFilter(), 2);  // Popular: 15 a page
    waitUntil([&] { return feed->photos().size() >= 15; });
    ASSERT_EQ(feed->photos().size(), 15u);
    ASSERT_TRUE(feed->photosView()->showsInfiniteScrolling()) << "the world holds more";
    // Remembered before the next page is asked for, because back() changes once that page is
    // appended. The request has to carry this very id as from_id.
    const std::string last = feed->photos().back().fromId();
    feed->photosView()->triggerInfiniteScrolling();
    waitUntil([&] { return feed->photos().size() > 15; });
    auto sent = requestsTo("feed/top_week");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(param(sent.back(), "from_id"), last);
    EXPECT_EQ(param(sent.back(), "count"), "15");
    // To the end: the last page switches infinite scrolling off.
    for (int i = 0; i < 10 && feed->photosView()->showsInfiniteScrolling(); ++i) {
        const std::size_t before = feed->photos().size();
        feed->photosView()->triggerInfiniteScrolling();
        // Either outcome ends the wait, since the last page may switch paging off without adding a
        // photo.
        waitUntil([&] {
            return feed->photos().size() > before || !feed->photosView()->showsInfiniteScrolling();
        });
    }
    EXPECT_FALSE(feed->photosView()->showsInfiniteScrolling());
}

TEST_F(FeedScreen, APageThatAPullOvertookIsDropped) {
    ASSERT_TRUE(signIn());
    open();
    drain();
    choose(*feed->feedFilter(), 2);
    waitUntil([&] { return feed->photos().size() >= 15; });
    feed->photosView()->triggerInfiniteScrolling();
    // The random feed in between: the page of the popular feed finds another type in force.
    choose(*feed->feedFilter(), 4);
    drain();
    EXPECT_EQ(feed->currentFeedIndex(), QVSFeedViewController::kRandomFeed);
    // One page holds at most 15. A popular page appended to the random one would take the list
    // past that.
    EXPECT_LE(feed->photos().size(), 15u);
    EXPECT_FALSE(feed->photosView()->showsInfiniteScrolling()) << "random never pages";
}

TEST_F(FeedScreen, FirstFeedIsPopularForSomeoneWhoFollowsNobodyAndHasNoPhotoCount) {
    // Signed out: only the public feeds answer.
    open();
    // Checked before any wait for a reply: the choice of the first feed comes from what is known
    // locally, not from the server.
    EXPECT_EQ(feed->currentFeedIndex(), QVSFeedViewController::kPopularFeed);
    EXPECT_EQ(feed->feedFilter()->selectedIndex(), 2);
    waitUntil([&] { return !feed->photos().empty(); });
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST_F(FeedScreen, NearbyWaitsForALocationAndOnlyItAlertsADenial) {
    ASSERT_TRUE(signIn());
    open();
    drain();
    auto& center = base::NotificationCenter::defaultCenter();
    // The same notification is posted twice in this test, first with the own feed in force and
    // later with nearby, so the difference in the result comes from the feed alone.
    center.post(kQVSLocationDidDenied);
    settle();
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "the own feed needs no location";

    choose(*feed->feedFilter(), 3);  // Nearby
    drain();
    EXPECT_EQ(feed->currentFeedIndex(), QVSFeedViewController::kNearbyFeed);
    EXPECT_TRUE(requestsTo("feed/nearby").empty()) << "nothing is asked without a location";
    // With no location there is no request whose reply could take a cover away, so the list has to
    // stay uncovered while it waits.
    EXPECT_FALSE(feed->hider() && feed->hider()->superview()) << "no cover while waiting";
    center.post(kQVSLocationDidDenied);
    settle();
    const auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back()->title(),
              feed->localizedStringWithKey("_loc:AlertTitleLocationDisabled"));

    QVSAppManager::manager()->locationManagerDidUpdateToLocation({38.7, -9.1, 0}, 10);
    drain();
    auto sent = requestsTo("feed/nearby");
    // Exactly one request: choosing nearby sent none, and the location's arrival sends the first.
    ASSERT_EQ(sent.size(), 1u) << "the location reloads nearby once";
    EXPECT_NE(param(sent[0], "lat"), "<none>");
    EXPECT_NE(param(sent[0], "lng"), "<none>");
    EXPECT_FALSE(feed->photosView()->showsInfiniteScrolling()) << "nearby never pages";
}

TEST_F(FeedScreen, SignedOutTheOwnFeedEndsItsCoverWithoutAnAlert) {
    open();
    drain();
    choose(*feed->feedFilter(), 0);
    drain();
    // Without a user the own feed cannot load, yet its cover has to go, or the screen would stay
    // blocked. Either no cover exists or it is out of the view tree.
    EXPECT_FALSE(feed->hider() && feed->hider()->superview());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST_F(FeedScreen, RemovedPhotoLeavesTheList) {
    ASSERT_TRUE(signIn());
    open();
    waitUntil([&] { return feed->photos().size() > 1; });
    // Takes the second photo, so more than one must have loaded. The id and the count are kept
    // before the notification, because the list changes under them.
    const std::int64_t removed = feed->photos()[1].photoId();
    const std::size_t count = feed->photos().size();
    base::NotificationCenter::defaultCenter().post(
        kQVSUpdatedObjectNotification, nullptr,
        base::Value(base::Dictionary{{"type", "photo-removed"}, {"photoId", removed}}));
    // The removal may go through an update of the grid, so the list is compared once that update
    // is over.
    waitUntil([&] { return !feed->photosIsUpdating(); });
    ASSERT_EQ(feed->photos().size(), count - 1);
    for (const auto& photo : feed->photos()) EXPECT_NE(photo.photoId(), removed);

    // An id not on show changes nothing.
    base::NotificationCenter::defaultCenter().post(
        kQVSUpdatedObjectNotification, nullptr,
        base::Value(base::Dictionary{{"type", "photo-removed"}, {"photoId", 99999}}));
    EXPECT_EQ(feed->photos().size(), count - 1);
}

TEST_F(FeedScreen, ADeletedPhotoStaysGoneAfterAFeedSwitchOrAFailedReload) {
    ASSERT_TRUE(signIn());
    open();
    waitUntil([&] { return !feed->photos().empty(); });
    // An optional copy, since the feed mixes photos of several people. The loop runs to its end,
    // so with more than one photo of hers the last one is taken.
    std::optional<QVSPhoto> own;
    for (const auto& photo : feed->photos())
        if (photo.user().isCurrentUser()) own = photo;
    ASSERT_TRUE(own) << "Ann's own feed holds a photo of hers";
    const std::int64_t removed = own->photoId();
    // Deleted as the detail screen does it.
    bool deleted = false;
    // The peer deletes the photo first, and the handler then posts the removal, so the screen is
    // told only after the server has answered.
    own->deletePhotoWithHandler([&](const std::optional<base::Error>& error) {
        EXPECT_FALSE(error);
        deleted = true;
        base::NotificationCenter::defaultCenter().post(
            kQVSUpdatedObjectNotification, nullptr,
            base::Value(base::Dictionary{{"type", "photo-removed"}, {"photoId", removed}}));
    });
    waitUntil([&] { return deleted; });
    drain();
    // Tells whether the deleted photo is in the list now. It is asked after the removal, after the
    // feed switch, after the reply that follows and after a failed reload.
    auto shows = [&] {
        for (const auto& photo : feed->photos())
            if (photo.photoId() == removed) return true;
        return false;
    };
    ASSERT_FALSE(shows());

    choose(*feed->feedFilter(), 2);  // Popular
    drain();
    choose(*feed->feedFilter(), 0);  // and back: the stored page shows at once
    // Asked before the drain, so this looks at the stored page; the same question after the drain
    // looks at what the fresh reply left.
    EXPECT_FALSE(shows());
    drain();
    EXPECT_FALSE(shows());

    // With a 500 as the reply the reload brings no photos, and the list has to come from the
    // stored page. That page must have lost the deleted photo too, or it would come back here.
    peer->script("user/feed", peers::PeerReply::text("down", 500));
    feed->reloadAnimated(false);
    drain();
    closeAlerts();
    EXPECT_FALSE(feed->photos().empty()) << "the stored page shows";
    EXPECT_FALSE(shows());
}

TEST_F(FeedScreen, BadgeCountsTheUnreadNotifications) {
    ASSERT_TRUE(signIn());
    open();
    drain();
    auto button = feed->notificationsButton();
    int unread = 0;
    // Works out the expected number from the stored notifications, so the test does not depend on
    // how many the peer's data holds.
    for (const auto& note : QVSUser::currentUser().sortedNotifications())
        if (!note.isOld()) ++unread;
    ASSERT_GT(unread, 0) << "ann has unread notifications";
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(button->titleForState(ui::ControlState::Normal), std::to_string(unread));
    EXPECT_FALSE(feed->feedBage()->isHidden());
    EXPECT_EQ(feed->feedBage()->frame().width(), 22) << "a title up to 10 points wide";
    // The count makes the button 11 points wider: 83 with a title and 72 without one, as checked
    // again after the notes are marked old.
    EXPECT_EQ(button->frame().width(), 83);
    // The whole button lies within the screen's width, its right edge on the bar's.
    EXPECT_EQ(button->frame().maxX(), feed->addPhotoView()->bounds().maxX());
    window->layoutIfNeeded();
    const gfx::Rect onScreen = button->convertRectToView(button->bounds(), window.get());
    EXPECT_GE(onScreen.minX(), 0);
    EXPECT_LE(onScreen.maxX(), window->bounds().width());
    // Behind the count, where the button draws its title.
    const gfx::Point count = button->titleRect().center();
    EXPECT_NEAR(feed->feedBage()->frame().midX(), count.x, 1);
    EXPECT_NEAR(feed->feedBage()->frame().midY(), count.y, 1);
    // The count is drawn over the badge in its title colour (the badge's inside is all red).
    const auto picture = ui::Renderer::render(window, 2);
    ASSERT_TRUE(picture);
    const gfx::Rect inside =
        feed->feedBage()->convertRectToView(feed->feedBage()->bounds(), window.get()).insetBy(4, 4);
    const gfx::Color ink = button->currentTitleColor();
    int inked = 0;
    for (int y = int(inside.minY() * 2); y < int(inside.maxY() * 2); ++y)
        for (int x = int(inside.minX() * 2); x < int(inside.maxX() * 2); ++x) {
            const gfx::Color c = picture->pixel(x, y);
            // Adds the distances of the three colour channels, and a pixel counts as ink when the
            // sum is under 0.3. This lets in slightly blended pixels of the digits and keeps out
            // the badge's red. More than 8 such pixels are taken as a drawn count.
            inked +=
                std::abs(c.r() - ink.r()) + std::abs(c.g() - ink.g()) + std::abs(c.b() - ink.b()) <
                0.3;
        }
    EXPECT_GT(inked, 8) << "the count shows on the badge";

    // The notes are handles on stored objects, so changing the loop's copies changes what the feed
    // reads. The button does not follow by itself here and is redrawn by the call after the loop.
    for (auto note : QVSUser::currentUser().sortedNotifications()) note.setIsOld(true);
    feed->showNotificationsButton();
    EXPECT_FALSE(button->isSelected());
    EXPECT_EQ(button->frame().width(), 72);
    EXPECT_TRUE(feed->feedBage()->isHidden());
    EXPECT_EQ(button->titleForState(ui::ControlState::Normal).value_or(""), "");
}

// The notifications button: a phone pushes the list; a tablet shows it in a popover, and a person
// or a photo chosen there closes the popover and opens over the feed (the photo alone, asked for
// afresh).
TEST_F(FeedScreen, TheNotificationsListOpensFromItsButtonAndItsChoicesCloseIt) {
    ASSERT_TRUE(signIn());
    open();
    drain();
    ASSERT_TRUE(driver.tap(feed->notificationsButton()));
    settle();
    EXPECT_TRUE(
        std::dynamic_pointer_cast<QVSNotificationsViewController>(stack->topViewController()))
        << "pushed on a phone";

    // The device is switched before open(), so that a new screen is built with the tablet's
    // layout; the phone's feed is dropped.
    ui::Device::current().setPad();
    open();
    drain();
    ASSERT_FALSE(feed->photos().empty());
    // A copy, because the list may be reloaded during the cases while the photo's id is still
    // needed for the comparison.
    const QVSPhoto photo = feed->photos().front();
    struct Case {
        const char* name;
        std::function<void()> choose;
        std::function<bool(const std::shared_ptr<ui::ViewController>&)> opened;
    };
    // Each case calls the feed's own callback for a choice in the list and brings the check for
    // the screen that must open. The photo's check wants a detail with a single photo at index 0,
    // not the whole feed.
    const Case cases[] = {
        {"person", [&] { feed->didSelectUser(QVSUser::userWithId(4)); },
         [](const auto& top) {
             auto profile = std::dynamic_pointer_cast<QVSUserViewController>(top);
             return profile && profile->user().userId() == 4;
         }},
        {"photo", [&] { feed->didSelectPhotoFromNotifications(photo); },
         [&](const auto& top) {
             auto detail = std::dynamic_pointer_cast<QVSPhotoDetailViewController>(top);
             return detail && detail->photos().size() == 1 && detail->currentIndex() == 0 &&
                    detail->photos()[0].photoId() == photo.photoId();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The person's case leaves its sheet over the feed. It has to go before the notifications
        // button can be tapped again.
        if (feed->presentedViewController()) feed->dismissViewControllerAnimated(false);
        settle();
        ASSERT_TRUE(driver.tap(feed->notificationsButton()));
        settle();
        EXPECT_EQ(feed->currentPopoverType(), QVSFeedViewController::kNotificationsPopover);
        auto popover = feed->defaultPopover();
        ASSERT_TRUE(popover && popover->isPopoverVisible());
        EXPECT_TRUE(std::dynamic_pointer_cast<QVSNotificationsViewController>(
            popover->contentViewController()));
        EXPECT_EQ(popover->popoverContentSize(), (gfx::Size{320, 565}));
        // Marks where the request list stands before the choice, so the search below takes in only
        // what the choice itself caused.
        const auto infoAsked = peer->requests().size();
        c.choose();
        settle();
        EXPECT_FALSE(popover->isPopoverVisible());
        EXPECT_TRUE(feed->feedOverlay()->isHidden());
        auto sheet =
            std::dynamic_pointer_cast<QVSNavigationController>(feed->presentedViewController());
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(c.opened(sheet->topViewController()));
        if (std::string(c.name) == "photo") {
            drain();
            // The photo was loaded with the feed already, so showing it proves nothing about a new
            // request. The loop looks for a path ending in "object/" and the photo's id among the
            // requests sent since the choice.
            bool asked = false;
            for (auto i = infoAsked; i < peer->requests().size(); ++i)
                asked |=
                    peer->requests()[i].path.ends_with("object/" + std::to_string(photo.photoId()));
            EXPECT_TRUE(asked) << "the photo is asked for afresh";
        }
    }
}

// On a tablet the title view is half the screen and the gender button wide: the badge sits at its
// left end and the gender button at its right end, the feed button between them with its title
// in the middle, under neither; the bar centres the title view and holds the add-photo button
// whole, also after a rotation.
TEST_F(FeedScreen, TabletTitleViewLeavesTheFeedButtonUncovered) {
    ASSERT_TRUE(signIn());
    ui::Device::current().setPad();
    open();
    drain();
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        // The first pass runs upright and the second turns the same window, so the layout has to
        // adapt in place. The width is read again after the turn, since the expected frames depend
        // on it.
        if (landscape) window->rotate();
        window->layoutIfNeeded();
        const double width = window->bounds().width();
        auto title = feed->feedButton()->superview();
        ASSERT_TRUE(title);
        auto gender = feed->genderButton();
        auto badge = feed->notificationsButton();
        // On a screen 768 points wide, for example, the title view takes 384 points plus the
        // gender button's width.
        EXPECT_EQ(title->frame().width(), width / 2 + gender->frame().width());
        EXPECT_EQ(title->frame().midX(), width / 2) << "centred in the bar";
        const gfx::Rect filter = feed->feedButton()->frame();
        // The feed button's frame is in the title view's coordinates, so it is compared with the
        // view's bounds and not with its frame.
        EXPECT_EQ(filter.midX(), title->bounds().midX());
        EXPECT_FALSE(filter.intersects(badge->frame())) << "the badge lies beside the feed button";
        EXPECT_FALSE(filter.intersects(gender->frame()));
        EXPECT_EQ(badge->frame().origin, (gfx::Point{0, 0}));
        EXPECT_EQ(gender->frame().maxX(), title->bounds().width());
        // coverOf() gives the view lying over the button, so a null result means that a touch
        // reaches it. This also catches a cover that is not one of the two neighbours compared
        // above.
        EXPECT_FALSE(driver.coverOf(feed->feedButton())) << "the feed button can be tapped";
        EXPECT_FALSE(driver.coverOf(badge));
        EXPECT_EQ(driver.layoutFaults(stack->navigationBar()), std::vector<std::string>{});
    }
}

// The unread count is a badge on the notifications button's icon, on every device and both ways
// round, and lies inside the bar that holds it, never in the status bar's band.
TEST_F(FeedScreen, TheUnreadBadgeSitsOnTheNotificationsIconInsideItsBar) {
    ASSERT_TRUE(signIn());
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        // Both devices are set explicitly, so neither pass relies on what was in force before it.
        if (pad)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(568);
        open();
        drain();
        for (bool turned : {false, true}) {
            // Only the tablet is turned; the phone is checked upright and the second round is
            // skipped for it.
            if (turned && !pad) continue;
            SCOPED_TRACE(turned ? "turned" : "upright");
            if (turned) window->rotate();
            window->layoutIfNeeded();
            auto button = feed->notificationsButton();
            ASSERT_FALSE(feed->feedBage()->isHidden());
            ASSERT_TRUE(button->currentImage()) << "an icon beside the count";
            // The icon, the badge and the bar live in different views. All three are converted to
            // window coordinates, since their own frames could not be compared with each other.
            const gfx::Rect icon = button->convertRectToView(button->imageRect(), window.get());
            const gfx::Rect badge =
                feed->feedBage()->convertRectToView(feed->feedBage()->bounds(), window.get());
            EXPECT_TRUE(badge.intersects(icon)) << "the badge sits on the icon";
            // On a tablet the button sits in the navigation bar, while on a phone its own
            // superview is the bar that has to hold the badge.
            auto bar = pad ? std::static_pointer_cast<ui::View>(stack->navigationBar())
                           : button->superview();
            const gfx::Rect holder = bar->convertRectToView(bar->bounds(), window.get());
            EXPECT_GE(badge.minY(), holder.minY());
            EXPECT_GE(badge.minY(), ui::Application::shared().statusBarHeight());
        }
    }
}

// On a tablet each drop-down is a popover as wide as its list laid out in it (350 and 300
// points), not the screen the list was first measured at.
TEST_F(FeedScreen, TabletDropDownPopoversAreAsWideAsTheirLists) {
    ASSERT_TRUE(signIn());
    ui::Device::current().setPad();
    open();
    drain();
    // The member pointer lets both buttons go through the same steps. The same method opens the
    // popover and, called a second time, closes it, which leaves the next case a screen without
    // one.
    const struct {
        const char* name;
        void (QVSFeedViewController::*touch)();
        double width;
    } cases[] = {{"feeds", &QVSFeedViewController::feedButtonTouched, 350},
                 {"gender", &QVSFeedViewController::genderButtonTouched, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ((*feed).*c.touch)();
        settle();
        auto popover = feed->defaultPopover();
        ASSERT_TRUE(popover && popover->isPopoverVisible());
        EXPECT_EQ(popover->popoverContentSize().width, c.width);
        ((*feed).*c.touch)();
        settle();
    }
}

// On a tablet a tap outside a drop-down or the notifications popover closes it and puts the
// title view back: the cover gone, the feed and gender buttons unselected, the badge redrawn.
TEST_F(FeedScreen, ATapOutsideATabletPopoverClosesItAndResetsTheTitleView) {
    ASSERT_TRUE(signIn());
    ui::Device::current().setPad();
    open();
    drain();
    // Popular shows the gender button.
    choose(*feed->feedFilter(), 2);
    drain();
    const struct {
        const char* name;
        void (QVSFeedViewController::*touch)();
    } cases[] = {{"feeds", &QVSFeedViewController::feedButtonTouched},
                 {"gender", &QVSFeedViewController::genderButtonTouched},
                 {"notifications", &QVSFeedViewController::showNotifications}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ((*feed).*c.touch)();
        settle();
        auto popover = feed->defaultPopover();
        ASSERT_TRUE(popover && popover->isPopoverVisible());
        EXPECT_FALSE(feed->feedOverlay()->isHidden());
        // The notes become old while the popover is up, and nothing redraws the badge here. It can
        // be hidden afterwards only if the dismissal itself draws the button again.
        for (auto note : QVSUser::currentUser().sortedNotifications()) note.setIsOld(true);
        // Dismisses as a tap outside does, and not through the feed's own button methods, so the
        // feed has to reset its title view in answer to the popover's dismissal.
        popover->dismissByUser();
        settle();
        EXPECT_FALSE(popover->isPopoverVisible());
        EXPECT_TRUE(feed->feedOverlay()->isHidden());
        EXPECT_FALSE(feed->feedButton()->isSelected());
        EXPECT_FALSE(feed->genderButton()->isSelected());
        EXPECT_TRUE(feed->feedBage()->isHidden()) << "the badge drawn again: nothing unread";
        // Makes the notes unread again and redraws the badge, so that the next case starts with
        // one that can disappear.
        for (auto note : QVSUser::currentUser().sortedNotifications()) note.setIsOld(false);
        feed->showNotificationsButton();
    }
}

// A tablet feed turned with its add-photo menu up shows the menu again from its anchor, and
// the loader stays in the middle of the screen.
TEST_F(FeedScreen, ATurnedTabletShowsItsPopoverAgainFromItsAnchor) {
    ASSERT_TRUE(signIn());
    ui::Device::current().setPad();
    open();
    drain();
    feed->addPhotoButtonTouched();
    settle();
    // Two turns, so the popover is checked in the turned position and again when back upright.
    for (int turn = 1; turn <= 2; ++turn) {
        SCOPED_TRACE(turn);
        window->rotate();
        settle();
        // Fetched anew after each turn, since showing the menu again may put another popover
        // object in place.
        auto popover = feed->defaultPopover();
        ASSERT_TRUE(popover && popover->isPopoverVisible());
        const gfx::Rect anchor = feed->view()->convertRectToView(feed->popoverRect(), window.get());
        const gfx::Rect shown = popover->contentFrame();
        // The anchor is near the right edge, and a popover centred on it would leave the window.
        // The tolerance of half the width lets the popover shift sideways, as long as the anchor's
        // centre stays within its span.
        EXPECT_NEAR(shown.center().x, anchor.center().x, shown.width() / 2) << "under its anchor";
        EXPECT_GE(shown.y(), anchor.maxY());
        EXPECT_TRUE(window->bounds().contains(shown));
        ASSERT_TRUE(feed->loader());
        EXPECT_EQ(feed->loader()->center(), feed->view()->bounds().center());
    }
}

// The stored user decides the first feed; a fresh info that shows someone followed switches to
// the own feed with its title and layout.
TEST_F(FeedScreen, FirstFeedFollowsTheStoredUserAndSwitchesOnFreshInfo) {
    struct Case {
        const char* email;
        std::optional<std::int64_t> following;  // none: unknown
        std::optional<std::int64_t> photoCount;
        bool startsPopular;
        int endsOn;
    };
    // The two counts are written over the signed-in user's stored values before the feed opens.
    // Ann starts on Popular with nobody followed and ends on index 0 once her fresh info has come;
    // Dana with a photo count of 0 starts on the own feed and stays there.
    for (const auto& c : {
             // Ann follows three people: her info switches her to the own feed.
             Case{"ann@halvio.test", std::nullopt, std::nullopt, true, 0},
             Case{"ann@halvio.test", 0, std::nullopt, true, 0},
             // Dana follows nobody: she stays on Popular.
             Case{"dana@halvio.test", 0, std::nullopt, true, 1},
             // A photo count, whatever its value, starts on the own feed.
             Case{"dana@halvio.test", 0, 0, false, 0},
         }) {
        SCOPED_TRACE(std::string(c.email) + (c.photoCount ? " with a photo count" : ""));
        ASSERT_TRUE(signIn(c.email));
        auto user = QVSUser::currentUser();
        ASSERT_TRUE(user);
        // An empty value stands for an unknown count and differs from 0: a photo count of 0 is
        // enough to start on the own feed, while an unknown one is not.
        auto value = [](std::optional<std::int64_t> v) {
            return v ? base::Value(*v) : base::Value();
        };
        (void)user.object()->set("followingCount", value(c.following));
        (void)user.object()->set("photoCount", value(c.photoCount));
        // The peer's request list grows over all cases, so each case compares with the sizes taken
        // just before its own open().
        const auto popularBefore = requestsTo("feed/top_week").size();
        const auto ownBefore = requestsTo("user/feed").size();
        open();
        drain();
        EXPECT_EQ(requestsTo("feed/top_week").size() > popularBefore, c.startsPopular);
        EXPECT_EQ(feed->currentFeedIndex(), c.endsOn);
        // The own feed must be asked for exactly when the case ends on it, so Dana staying on
        // Popular also means that no such request went out.
        EXPECT_EQ(requestsTo("user/feed").size() > ownBefore, c.endsOn == 0);
        const bool own = c.endsOn == QVSFeedViewController::kOwnFeed;
        // The filter's row and the feed index differ for Popular: it ends on index 1 and the
        // filter shows row 2.
        EXPECT_EQ(feed->feedFilter()->selectedIndex(), own ? 0 : 2);
        EXPECT_EQ(
            feed->feedButton()->titleForState(ui::ControlState::Normal),
            feed->localizedStringWithKey(own ? "_loc:FeedFilterFeed" : "_loc:FeedFilterPopular"));
        EXPECT_EQ(feed->photoCellsStyle(), own ? 3 : 1);
        EXPECT_EQ(feed->photosCount(), own ? 10 : 15);
        if (own) {
            auto sent = requestsTo("user/feed");
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(param(sent.back(), "count"), "10");
        }
        closeAlerts();
    }
}

TEST_F(FeedScreen, AHeldReplyOfAFeedNoLongerInForceIsIgnored) {
    ASSERT_TRUE(signIn());
    open();
    drain();
    // Both replies are held, so the test decides their order: the popular one, asked for first, is
    // released while the new people's load is still waiting.
    peer->hold("feed/top_week");
    peer->hold("feed/new_people");
    choose(*feed->feedFilter(), 2);  // Popular, its reply held
    waitUntil([&] { return peer->heldCount() == 1; });
    choose(*feed->feedFilter(), 1);  // New people: nothing stored yet, so covered
    // The second hold shows that the request for new people has reached the peer, so both loads
    // are running when the first reply is let go.
    waitUntil([&] { return peer->heldCount() == 2; });
    ASSERT_EQ(feed->currentFeedIndex(), QVSFeedViewController::kNewPeopleFeed);
    ASSERT_TRUE(feed->photos().empty());
    auto covered = [&] { return feed->hider() && feed->hider()->superview(); };
    ASSERT_TRUE(covered());
    // Taken after both choices have logged their own hits, so any growth from here on would come
    // from the late popular reply.
    const auto logged = ga->hits().size();

    peer->release("feed/top_week");
    // The screen must not change, so there is nothing on it to wait for. The wait asks the store
    // instead: once the popular feed has photos there, the reply has been handled, and the checks
    // below are not made too early.
    waitUntil([&] {
        QVSFeed popular = QVSFeed::feedWithType(QVSFeedViewController::kPopularFeed, 0,
                                                std::nullopt, feed->photosCount());
        return popular && !popular.sortedPhotos().empty();
    });
    drain();
    EXPECT_EQ(feed->currentFeedIndex(), QVSFeedViewController::kNewPeopleFeed);
    EXPECT_TRUE(feed->photos().empty()) << "the popular photos are not shown";
    EXPECT_TRUE(covered()) << "the new people's load still runs";
    EXPECT_EQ(ga->hits().size(), logged) << "no screen view for the popular feed";

    peer->release("feed/new_people");
    waitUntil([&] { return !feed->photos().empty(); });
    EXPECT_FALSE(covered());
    auto sent = requestsTo("feed/new_people");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(param(sent.back(), "count"), "15");
}

TEST_F(FeedScreen, APageThatArrivesAfterAPullIsDropped) {
    ASSERT_TRUE(signIn());
    open();
    drain();
    choose(*feed->feedFilter(), 2);  // Popular: 15 a page
    waitUntil([&] { return feed->photos().size() >= 15 && !feed->photosIsUpdating(); });
    ASSERT_EQ(feed->photos().size(), 15u);
    // The pattern holds only requests that carry a from_id, which are the next pages. The pull
    // asks for the first page without one and gets through.
    peer->hold("feed/top_week?*from_id=*");
    feed->photosView()->triggerInfiniteScrolling();
    waitUntil([&] { return peer->heldCount() == 1; });

    // The first photo goes: the pulled page ends on another photo.
    const std::string pagedFrom = feed->photos().back().fromId();
    ASSERT_TRUE(peer->removePhoto(feed->photos().front().photoId()));
    feed->photosView()->triggerPullToRefresh();
    waitUntil([&] {
        return !feed->photosIsUpdating() && !feed->photos().empty() &&
               feed->photos().back().fromId() != pagedFrom;
    });
    const auto pulled = shownIds();
    ASSERT_EQ(pulled.size(), 15u);

    peer->release("feed/top_week?*from_id=*");
    waitUntil([&] { return peer->heldCount() == 0; });
    // The late page's reply ends the paging indicator, whether or not it is appended.
    auto indicator = feed->photosView()->infiniteScrollingView();
    waitUntil([&] { return !(indicator && indicator->isLoading()); });
    drain();
    auto pages = requestsTo("feed/top_week");
    ASSERT_FALSE(pages.empty());
    // One request carries the old last id, the held one. A second would mean that the page was
    // asked for again from a photo that no longer ends the list.
    EXPECT_EQ(std::count_if(pages.begin(), pages.end(),
                            [&](const auto& r) { return param(r, "from_id") == pagedFrom; }),
              1);
    EXPECT_EQ(shownIds(), pulled) << "the late page is not appended";
}

// The pull is titled in the language in force; a pull over a shown list asks for the first
// page again and leaves the list uncovered. The screen marks the welcome shown, kept at once.
TEST_F(FeedScreen, ThePullIsTitledInTheLanguageAndReloadsUncovered) {
    ASSERT_TRUE(signIn());
    // Checked before any feed is opened, so the flag found at the end was set by the screen and
    // not left from earlier.
    EXPECT_FALSE(
        base::UserDefaults::standard()->boolValue(QVSViewController::kWelcomeViewPresentedKey));
    struct Case {
        const char* language;
        const char* pull;
        const char* release;
    };
    for (const Case& c : {Case{"en", "Pull to refresh", "Release to refresh"},
                          Case{"de", "Zum Aktualisieren ziehen", "Zum Aktualisieren loslassen"}}) {
        SCOPED_TRACE(c.language);
        // The language is changed before open(), so that the new feed builds its pull titles from
        // the right bundle.
        QVSLocalizer::localizer()->reloadBundleWithLanguage(c.language);
        open();
        waitUntil([&] { return !feed->photos().empty(); });
        drain();
        auto grid = feed->photosView();
        auto pull = grid->pullToRefreshView();
        ASSERT_TRUE(pull);
        using State = ui::ScrollLoadingView::State;
        EXPECT_EQ(pull->state(), State::Stopped);
        EXPECT_EQ(pull->titleForState(State::Stopped), c.pull);
        EXPECT_EQ(pull->titleForState(State::Triggered), c.release);
        EXPECT_EQ(pull->titleForState(State::Loading), "");
        EXPECT_TRUE(grid->alwaysBounceVertical()) << "a short list can be pulled too";

        const auto shown = shownIds();
        const int before = reloads();
        // Holding the reply keeps the load open, so the checks on the cover and the list see the
        // state during the reload and not after it.
        peer->hold("user/feed");
        grid->triggerPullToRefresh();
        waitUntil([&] { return peer->heldCount() == 1; });
        EXPECT_EQ(reloads(), before + 1);
        EXPECT_EQ(param(requestsTo("user/feed").back(), "from_id"), "<none>") << "the first page";
        EXPECT_FALSE(feed->hider() && feed->hider()->superview()) << "the list stays usable";
        EXPECT_EQ(shownIds(), shown);
        peer->release("user/feed");
        drain();
        EXPECT_EQ(pull->state(), State::Stopped);
    }
    // Drops the loaded defaults, so the value read next has to come from what was saved and not
    // from memory.
    base::UserDefaults::resetStandard();
    EXPECT_TRUE(
        base::UserDefaults::standard()->boolValue(QVSViewController::kWelcomeViewPresentedKey));
}

// An empty first page alerts only for the own feed and nearby; a forced show (the stored page at
// a choice, and every random reload) never does.
TEST_F(FeedScreen, EmptyFeedsAlertOnlyForTheOwnFeedAndNearby) {
    const std::string empty = R"({"status": 0, "payload": {"has_more_objects": false,
                                  "objects": []}})";
    peer->script("user/feed", peers::PeerReply::json(empty));
    peer->script("feed/*", peers::PeerReply::json(empty));
    ASSERT_TRUE(signIn());
    // Gives nearby its location beforehand. Without it the feed would wait and send no request,
    // and there would be no empty reply to alert about.
    QVSAppManager::manager()->locationManagerDidUpdateToLocation({38.7, -9.1, 0}, 10);
    open();
    drain();
    struct Case {
        const char* name;
        int row;
        const char* titleKey;  // none: no alert
        const char* messageKey;
    };
    for (const auto& c :
         {Case{"popular", 2, nullptr, nullptr}, Case{"new people", 1, nullptr, nullptr},
          Case{"random", 4, nullptr, nullptr},
          Case{"nearby", 3, "_loc:FeedFilterNearby", "_loc:AlertMessageNearbyNotFound"},
          Case{"own", 0, "_loc:FeedFilterFeed", "_loc:AlertMessageEmptyFeed"}}) {
        SCOPED_TRACE(c.name);
        // Clears what the opening or the case before has left on the screen, so the alerts counted
        // below belong to this choice.
        closeAlerts();
        choose(*feed->feedFilter(), c.row);
        drain();
        ASSERT_TRUE(feed->photos().empty());
        const auto alerts = ui::AlertView::visibleAlerts();
        if (!c.titleKey) {
            EXPECT_TRUE(alerts.empty());
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u) << "one alert, after the reply and not at the choice";
        EXPECT_EQ(alerts[0]->title(), feed->localizedStringWithKey(c.titleKey));
        EXPECT_EQ(alerts[0]->message(), feed->localizedStringWithKey(c.messageKey));
        EXPECT_EQ(alerts[0]->numberOfButtons(), 1);
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "OK");
    }
}

TEST_F(FeedScreen, SignedOutAddingAPhotoSignsInFirst) {
    int captures = 0;
    // Takes the place of the real capture and just counts, so no camera or picker opens. The count
    // shows whether the feed went on to the photo.
    QVSScreenMakers::shared()->captureStarter = [&](const std::shared_ptr<ui::ViewController>&,
                                                    gfx::Size, bool, gfx::Rect,
                                                    QVSScreenMakers::CaptureCompletion) {
        ++captures;
        return true;
    };
    open();
    drain();
    ASSERT_TRUE(driver.tap("addPhotoButton"));
    settle();
    EXPECT_EQ(captures, 0) << "no photo is taken for an upload that would be refused";
    auto login = stack->presentedViewController();
    ASSERT_TRUE(login) << "the sign-in shows";

    // Signed in there, the photo is asked for.
    ASSERT_TRUE(signIn());
    // The sign-in was made through the manager and not in the form on show. The flow is therefore
    // told that the form has finished, which closes it and goes on to the photo.
    QVSocialFlow::defaultFlow()->loginViewControllerDidFinish(nullptr);
    waitUntil([&] { return captures == 1; });
    EXPECT_FALSE(stack->presentedViewController());

    // Closed without signing in: nothing more.
    QVSAppManager::manager()->deauthorizeUser();
    ASSERT_TRUE(driver.tap("addPhotoButton"));
    settle();
    ASSERT_TRUE(stack->presentedViewController());
    // Ends the flow with nobody signed in. The completion still runs, and the count staying at 1
    // shows that it asks for a user before starting a capture.
    QVSocialFlow::defaultFlow()->runLoginCompletion();
    settle();
    EXPECT_EQ(captures, 1);
}

// A reply the client refuses for its size is a failure the person hears about, not an empty
// feed.
TEST_F(FeedScreen, AnOversizedFeedReplyShowsTheNetworkError) {
    // One byte over the client's limit, the smallest reply that is refused.
    peer->script("user/feed", peers::PeerReply::generated(QVSHTTPClient::kMaxReplyBytes + 1));
    ASSERT_TRUE(signIn());
    open();
    drain();
    choose(*feed->feedFilter(), 0);
    drain();
    ASSERT_TRUE(feed->photos().empty());
    std::vector<std::string> messages;
    for (const auto& alert : ui::AlertView::visibleAlerts()) messages.push_back(alert->message());
    // Compares the whole list, so a single network error is accepted and an added alert about an
    // empty feed would fail the test.
    EXPECT_EQ(messages, std::vector<std::string>{
                            feed->localizedStringWithKey("_loc:AlertMessageNetworkError")});
}

// On a tablet the add-photo menu is a popover under the button; albums replace it with the
// picker at the same place, the camera comes without a popover.
TEST_F(FeedScreen, TabletAddPhotoMenuLeadsToTheAlbumsOrTheCamera) {
    // Gives the library and the camera a picture each, so both ways out of the menu have a source
    // to open.
    testsupport::addLibraryPicture("run.png", 40, 30);
    testsupport::setCameraPicture(40, 30);
    ASSERT_TRUE(signIn());
    ui::Device::current().setPad();
    // The values are the menu's item numbers: 1 leads to the albums and 0 to the camera.
    for (int item : {1, 0}) {
        SCOPED_TRACE(item == 1 ? "albums" : "camera");
        open();
        drain();
        feed->addPhotoButtonTouched();
        settle();
        EXPECT_EQ(feed->currentPopoverType(), QVSFeedViewController::kAddPhotoPopover);
        auto menu = feed->defaultPopover();
        ASSERT_TRUE(menu && menu->isPopoverVisible());
        auto content = std::dynamic_pointer_cast<QVSAddPhotoPopover>(menu->contentViewController());
        ASSERT_TRUE(content) << "the host's menu";
        EXPECT_EQ(content->delegate(),
                  std::dynamic_pointer_cast<QVSAddPhotoPopoverControllerDelegate>(feed));
        // Kept before an item is chosen, because the albums' popover has to hang from the same
        // rectangle as the menu did.
        const gfx::Rect anchor = feed->popoverRect();
        const gfx::Rect menuFrame = menu->contentFrame();
        EXPECT_EQ(menuFrame.size, (gfx::Size{320, 119})) << "the menu's own size";
        const double width = feed->view()->frame().width();
        // The anchor is a 10 by 10 square 10 points above the view. The button's width is cut to
        // an integer before it is halved: for a width of 45 and a screen of 768, x is 768 - 14 -
        // 22 = 732.
        EXPECT_EQ(anchor, (gfx::Rect{width - 14 - int(feed->addPhotoButton()->frame().width()) / 2,
                                     -10, 10, 10}));
        EXPECT_FALSE(feed->feedOverlay()->isHidden());

        feed->addPhotoPopoverControllerDidSelectItem(item);
        settle();
        EXPECT_FALSE(menu->isPopoverVisible()) << "the menu goes";
        if (item == 1) {
            EXPECT_EQ(feed->currentPopoverType(), QVSFeedViewController::kAlbumPopover);
            EXPECT_EQ(feed->popoverRect(), anchor);
            auto albums = feed->defaultPopover();
            ASSERT_TRUE(albums && albums->isPopoverVisible());
            auto picker = std::dynamic_pointer_cast<svc::ImagePickerController>(
                albums->contentViewController());
            ASSERT_TRUE(picker);
            EXPECT_EQ(picker->sourceType(), svc::ImagePickerController::SourceType::PhotoLibrary);
            // Both hang from the anchor, kept inside the window at its right end.
            EXPECT_EQ(albums->contentFrame().minY(), menuFrame.minY());
        } else {
            // The type keeps the menu's value here, since the camera brings no popover of its own;
            // whether one is showing is asked of the popover itself.
            EXPECT_EQ(feed->currentPopoverType(), QVSFeedViewController::kAddPhotoPopover);
            EXPECT_FALSE(feed->defaultPopover() && feed->defaultPopover()->isPopoverVisible());
            std::shared_ptr<svc::ImagePickerController> camera;
            // The camera may be presented by the feed or by its navigation stack, so both are
            // asked and the first picker found is taken. The casts give the two entries of the
            // list a common type.
            for (const auto& host : {std::static_pointer_cast<ui::ViewController>(feed),
                                     std::static_pointer_cast<ui::ViewController>(stack)})
                if (!camera)
                    camera = std::dynamic_pointer_cast<svc::ImagePickerController>(
                        host->presentedViewController());
            ASSERT_TRUE(camera) << "presented over the feed";
            EXPECT_EQ(camera->sourceType(), svc::ImagePickerController::SourceType::Camera);
        }
        // Ends the pick, so that the next round does not open its feed with a picker still up.
        ASSERT_TRUE(driver.tap("Cancel")) << "the pick ends";
        settle();
    }
}

// The banner picture follows the CRM social setting through settings updates.
TEST_F(FeedScreen, TheBannerShowsAndClearsOnSettingsUpdates) {
    open();
    drain();
    auto banner = feed->bannerImageView();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isHidden()) << "no setting yet";
    auto manager = QVCBaseManager::defaultManager();
    // The handlers have to be in place before processSettings() runs, since that call is what
    // brings the new banner setting to the screen.
    manager->setupSettingHandlers();
    const std::string pictures =
        "http://127.0.0.1:" + std::to_string(peer->imagesPort()) + "/images/";
    // Takes the dictionary by value because it adds the type to it and then moves it into the
    // setting. Every update replaces the whole banner setting, so a step without a picture really
    // lacks the key.
    auto update = [&](base::Dictionary value) {
        value.emplace("type", "qvsocial_settings");
        manager->setSettings(
            {{"banner", std::make_shared<QVCSetting>("banner", base::Value(std::move(value)))}});
        manager->processSettings();
    };
    struct Step {
        const char* name;
        std::optional<std::string> image;
        bool shows;
    };
    // The steps alternate between a banner that shows and one that does not, so each wait has a
    // real change to wait for. The last one fails to fetch after a picture was shown, so the old
    // picture has to be cleared as well.
    for (const auto& step :
         {Step{"a picture", pictures + "banner.jpg", true}, Step{"no picture", std::nullopt, false},
          Step{"another picture", pictures + "banner_wide.jpg", true},
          Step{"a picture that cannot be fetched", "http://127.0.0.1:1/banner.jpg", false}}) {
        SCOPED_TRACE(step.name);
        base::Dictionary value{{"banner_url", "https://example.com/offer"}};
        if (step.image) value.emplace("banner_image", *step.image);
        update(std::move(value));
        waitUntil([&] { return banner->isHidden() != step.shows; });
        EXPECT_EQ(banner->image() != nullptr, step.shows);
    }
}

// A tap on the banner opens the banner's own link.
TEST_F(FeedScreen, ATapOnTheBannerOpensItsLink) {
    open();
    drain();
    auto banner = feed->bannerImageView();
    ASSERT_TRUE(banner);
    auto& app = ui::Application::shared();
    std::vector<std::string> handled;
    // Catches links of this scheme inside the test and keeps them; returning true reports the link
    // as handled.
    app.registerURLScheme("https", [&](const std::string& url) {
        handled.push_back(url);
        return true;
    });
    auto manager = QVCBaseManager::defaultManager();
    manager->setupSettingHandlers();
    base::Dictionary value{
        {"type", "qvsocial_settings"},
        {"banner_local_url", "https://example.com/offer"},
        {"banner_image",
         "http://127.0.0.1:" + std::to_string(peer->imagesPort()) + "/images/banner.jpg"}};
    manager->setSettings(
        {{"banner", std::make_shared<QVCSetting>("banner", base::Value(std::move(value)))}});
    manager->processSettings();
    waitUntil([&] { return !banner->isHidden(); });
    // A drag down the grid brings the banner's bar up.
    driver.scroll(feed->photosView(), {0, 1});
    ui::TestDriver::advance(0.2);
    ASSERT_TRUE(driver.tap(banner));
    settle();
    // Compares the whole list, so one tap has to open the link exactly once.
    EXPECT_EQ(handled, std::vector<std::string>{"https://example.com/offer"});
}

// The bar on the manual clock, the upload's course scripted through the manager.
class UploadBar : public FeedScreen {
  protected:
    // Runs the base setup first, since signing in and opening need its peer. `bar` belongs to the
    // feed opened here, so a test that called open() again would be watching the bar of the feed
    // before.
    void SetUp() override {
        FeedScreen::SetUp();
        ASSERT_TRUE(signIn());
        open();
        drain();
        bar = feed->progressView();
    }
    // The manager counts the upload as running before the feed hears of it. The feed's delegate
    // method is called directly, so no picture is sent and the test alone sets the course.
    void start() {
        QVSAppManager::manager()->beginPhotoUpload();
        feed->photoUploadStarted();
    }
    // The feed hears the result first and the manager closes the upload afterwards, the reverse of
    // start(). A finished upload and a failed one differ only in the delegate call.
    void end(bool ok) {
        if (ok) {
            feed->photoUploadFinished();
        } else {
            feed->photoUploadFailed();
        }
        QVSAppManager::manager()->endPhotoUpload();
    }
    // Steps the clock, keeping the highest progress seen.
    void run(double seconds) {
        // The small margin makes up for rounding: ten additions of 0.1 give 0.9999999999999999,
        // and without it run(1) would take an eleventh step and move the clock to 1.1.
        for (double t = 0; t < seconds - 1e-9; t += 0.1) {
            base::RunLoop::main().advance(0.1);
            // A bar that filled and ran back within one run() would look unused at the end; the
            // highest value keeps a trace of it.
            highest = std::max(highest, bar->progress());
        }
    }
    std::shared_ptr<QVSUploadProgressView> bar;
    float highest = 0;
};

TEST_F(UploadBar, AQuickUploadFillsAfterTheFirstStepAndReloadsOnce) {
    const int before = reloads();
    start();
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(feed->addPhotoButton()->isEnabled());
    EXPECT_TRUE(feed->addPhotoView()->isHidden());
    run(1);
    end(true);
    // The clock stands at 1 + 1.3 = 2.3 s, just before the first step ends at 2.4 s. The upload is
    // already over, yet the bar must not jump ahead. The next run ends at 2.5 s, inside the last
    // step.
    run(1.3);
    EXPECT_FLOAT_EQ(bar->progress(), 0.8f) << "up to 2.4 s";
    EXPECT_FALSE(bar->isHidden());
    run(0.2);
    EXPECT_FLOAT_EQ(bar->progress(), 1.0f) << "then the last step to 3.0 s";
    EXPECT_FALSE(bar->isHidden());
    // Reaches 3.1 s, past the end of the last step at 3.0 s, so the bar is gone and the button is
    // back.
    run(0.6);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(feed->addPhotoButton()->isEnabled());
    drain();
    EXPECT_EQ(reloads(), before + 1);
}

TEST_F(UploadBar, ALongUploadWaitsAtTheFirstStep) {
    const int before = reloads();
    start();
    // Past 2.4 s with the upload still running, so the bar has to stop at 0.8 and wait; the 7 s
    // that follow show that the wait has no end of its own.
    run(3);
    EXPECT_TRUE(feed->waitingForFinishUpload());
    EXPECT_FLOAT_EQ(bar->progress(), 0.8f);
    run(7);
    EXPECT_FALSE(bar->isHidden());
    end(true);
    // After a wait the last step starts with the end of the upload and takes 0.6 s, so 0.7 s is
    // enough to see the bar go.
    run(0.7);
    EXPECT_TRUE(bar->isHidden());
    drain();
    EXPECT_EQ(reloads(), before + 1);
}

TEST_F(UploadBar, AFailureRunsTheBarBackWithoutReloading) {
    // At 1.0 s the failure comes during the first step, and at 5.0 s while the bar is already
    // waiting at 0.8. Both have to run back to 0.
    for (double failAt : {1.0, 5.0}) {
        SCOPED_TRACE(failAt);
        const int before = reloads();
        // Reset for each round, or the value reached in the first would still count in the second.
        highest = 0;
        start();
        run(failAt);
        end(false);
        run(4);
        EXPECT_FLOAT_EQ(bar->progress(), 0);
        EXPECT_LT(highest, 1.0f) << "never full";
        EXPECT_TRUE(bar->isHidden());
        EXPECT_TRUE(feed->addPhotoButton()->isEnabled());
        drain();
        EXPECT_EQ(reloads(), before);
    }
}

TEST_F(UploadBar, AnUploadStartedDuringTheLastStepKeepsItsBar) {
    for (bool finished : {true, false}) {
        SCOPED_TRACE(finished ? "after a finished upload" : "after a failed upload");
        start();
        run(1);
        end(finished);
        // A finished upload enters its last step at 2.4 s, so 1 + 1.6 = 2.6 s lies inside it. A
        // failed one starts back without waiting for that moment, so 0.2 s is enough.
        run(finished ? 1.6 : 0.2);  // into the last step
        start();
        // In the finished case the clock goes to 3.6 s, beyond the 3.0 s at which the earlier
        // upload would have hidden its bar. That late ending must not touch the bar of the new
        // upload.
        run(1);  // past the end of the earlier last step
        EXPECT_FALSE(bar->isHidden()) << "the new upload's bar";
        EXPECT_FALSE(feed->addPhotoButton()->isEnabled());
        EXPECT_TRUE(feed->addPhotoView()->isHidden());
        end(true);
        // The new upload is 1 s old here, so 3 more seconds take it past its own end at 3.0 s.
        run(3);
        EXPECT_TRUE(bar->isHidden());
        EXPECT_TRUE(feed->addPhotoButton()->isEnabled());
        EXPECT_FALSE(feed->addPhotoView()->isHidden());
        drain();
    }
}

TEST_F(UploadBar, ANewDelegateHearsOfARunningUpload) {
    QVSAppManager::manager()->beginPhotoUpload();
    auto second = std::make_shared<QVSFeedViewController>();
    QVSNavigationController::create(second);
    // Asking for the view loads the screen, and that is where it must learn of the upload: it was
    // created after the upload began and gets no start call from the test.
    second->view();
    EXPECT_FALSE(second->progressView()->isHidden()) << "started";
    // The manager is shared by the tests, so the upload is closed here and does not count as
    // running in the next one.
    QVSAppManager::manager()->endPhotoUpload();
}

}  // namespace
