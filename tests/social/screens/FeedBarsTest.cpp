// The feed's bottom bars against the social peer: the add-photo and banner bars swapping while
// the grid is dragged, the inline comment bar that a cell's comment button opens, the keyboard,
// and sending a comment (also a refused one); on tablets the comment button opens the detail.
#include <algorithm>

#include <gtest/gtest.h>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Subscription.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSTracker.h"
#include "social/frame/QVSNavigationController.h"
#include "social/screens/QVSAddCommentView.h"
#include "social/screens/QVSCommentsViewController.h"
#include "social/screens/QVSFeedViewController.h"
#include "social/screens/QVSPhotoDetailViewController.h"
#include "social/screens/QVSPhotosCollectionCell.h"
#include "social/screens/QVSocialScreens.h"
#include "support/ScreenWaits.h"
#include "support/SocialPeerClient.h"

namespace {

// Counts the calls to trackComment, which the tests read to tell an accepted comment from a
// refused one: a refused one leaves the count at 0.
struct FeedBarsTracker : QVSTracker {
    void trackComment() override { ++comments; }
    int comments = 0;
};

// Each test gets its own peer, tracker and screen. SetUp stops short of making the feed, so a test
// can still change the device before openOwnFeed builds the window and controllers for it.
class FeedBars : public ::testing::Test {
  protected:
    void SetUp() override {
        base::RunLoop::main();
        // Static, so the authority is made once and shared by the tests of this process, while the
        // peer is started anew for each test.
        static auto ca = peers::TestCertificateAuthority::create("Feed Bars Test CA");
        peer = peers::SocialPeer::start(ca);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null peer.
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        ui::Device::current().setPhone(568);
        QVSocialScreens::registerMakers();
        QVSAppManager::manager()->setTracker(tracker);
    }

    // Ann's own feed, its first page in.
    void openOwnFeed() {
        // Sign-in has to finish before the feed is made, since the feed shown is the signed-in
        // user's own. A second call replaces the feed, stack, window, driver and grid, so pointers
        // a test took from the earlier screen no longer belong to the current one.
        signIn();
        feed = std::make_shared<QVSFeedViewController>();
        stack = QVSNavigationController::create(feed);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        driver = ui::TestDriver(window);
        // The tests index photos 0 and 1, so they need a filled first page. The drain that follows
        // lets the remaining requests settle before a test starts measuring.
        ASSERT_TRUE(testsupport::advanceUntil([&] { return feed->photos().size() >= 3; }));
        drain();
        ASSERT_EQ(feed->currentFeedIndex(), QVSFeedViewController::kOwnFeed);
        grid = feed->photosView();
        window->layoutIfNeeded();
    }
    void signIn() {
        bool done = false;
        QVSAppManager::manager()->authorizeUserWithEmail(
            "ann@halvio.test", peers::SocialPeer::kSeedPassword,
            [&](const std::optional<base::Error>& error) {
                // EXPECT rather than ASSERT: a failed sign-in is reported and done is still set,
                // so the wait below ends at once instead of running to its limit.
                EXPECT_FALSE(error);
                done = true;
            });
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
    }
    void drain() {
        // Quiet is judged by the number of requests the peer has received, so a late or repeated
        // request is counted before a test checks how many there were.
        testsupport::advanceUntilQuiet([&] { return peer->requests().size(); });
    }
    // Runs the clock without waiting on the peer.
    static void run(double seconds) { base::RunLoop::main().advance(seconds); }
    void showBannerPicture() {
        // The tests make the banner's picture themselves; without one, dragging leaves the banner
        // bar hidden.
        feed->bannerImageView()->setImage(gfx::Image::filled(gfx::Color::white(), {320, 50}));
        feed->bannerImageView()->setHidden(false);
    }
    // The comment button of the cell at `index`, as a finger taps it.
    void tapCommentButton(int index) {
        // The cell has to exist before its button can be reached, so pending layout is done first.
        // An index scrolled out of view may have no cell, and the assertion then reports it.
        grid->layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<QVSPhotosCollectionCell>(
            grid->cellForItemAtIndexPath({0, index}));
        ASSERT_TRUE(cell);
        cell->commentButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    }
    // Opens the comment bar on a photo and lets it show.
    std::shared_ptr<QVSAddCommentView> openBar(int index) {
        tapCommentButton(index);
        // Longer than the 0.2 s that pass between the tap and the bar showing, so the bar is up on
        // return.
        run(0.5);
        auto bar = feed->addCommentView();
        // EXPECT because gtest's fatal assertions only work in functions returning void. The
        // caller may therefore get a null bar and has to check it where that matters.
        EXPECT_TRUE(bar && !bar->isHidden());
        return bar;
    }
    double viewHeight() const { return feed->view()->bounds().height(); }
    std::vector<peers::PeerRequest> commentPosts(std::int64_t photoId) const {
        std::vector<peers::PeerRequest> out;
        // The path is matched as a suffix, so whatever the peer has in front of it does not
        // matter. Keeping "object/" in it separates the ids: "object/12/comment" is not a suffix
        // of "object/112/comment". The size test has to come first, as the subtraction would wrap
        // around for a shorter path.
        const std::string path = "object/" + std::to_string(photoId) + "/comment";
        for (const auto& r : peer->requests())
            if (r.path.size() >= path.size() &&
                r.path.compare(r.path.size() - path.size(), path.size(), path) == 0)
                out.push_back(r);
        return out;
    }

    // Members are destroyed in reverse order, so the peer, declared first, outlives the screen
    // objects held below it.
    std::unique_ptr<peers::SocialPeer> peer;
    std::shared_ptr<FeedBarsTracker> tracker = std::make_shared<FeedBarsTracker>();
    std::shared_ptr<QVSFeedViewController> feed;
    std::shared_ptr<QVSNavigationController> stack;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::CollectionView> grid;
    ui::TestDriver driver;
};

TEST_F(FeedBars, DraggingDownSwapsTheAddPhotoBarForTheBannerOnlyWithABannerPicture) {
    openOwnFeed();
    auto add = feed->addPhotoView();
    auto banner = feed->bannerView();
    ASSERT_FALSE(add->isHidden()) << "the add-photo bar after loading";
    ASSERT_TRUE(banner->isHidden());

    // Both passes use the same screen. Each ends with the add-photo bar shown and the banner
    // hidden, which is the state the next one starts from.
    for (bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "with a banner picture" : "without one");
        if (picture) showBannerPicture();
        driver.scroll(grid, {0, 1});
        // Lets the slide finish, so the frames compared below are the resting ones: a hidden bar
        // lies with its top on the view's bottom edge, a shown one with its bottom there.
        run(0.2);
        EXPECT_TRUE(add->isHidden()) << "one point down hides the add-photo bar";
        EXPECT_EQ(add->frame().minY(), viewHeight());
        EXPECT_EQ(banner->isHidden(), !picture);
        if (picture) {
            EXPECT_EQ(banner->frame().maxY(), viewHeight());
        }
        EXPECT_EQ(feed->feedContentOffsetY(), grid->contentOffset().y);

        driver.scroll(grid, {0, 40});
        EXPECT_TRUE(add->isHidden()) << "further down changes nothing";
        EXPECT_EQ(banner->isHidden(), !picture);

        driver.scroll(grid, {0, -10});
        run(0.2);
        EXPECT_FALSE(add->isHidden()) << "up brings the add-photo bar back";
        EXPECT_EQ(add->frame().maxY(), viewHeight());
        EXPECT_TRUE(banner->isHidden());
        if (picture) {
            EXPECT_EQ(banner->frame().minY(), viewHeight());
        }
        // The drags so far add up to 1 + 40 - 10 = 31 points down, so 100 up is more than enough
        // to bring the grid back to its top for the next pass.
        driver.scroll(grid, {0, -100});
    }

    // A move that is not a drag only records the offset.
    grid->setContentOffset({0, 120});
    EXPECT_FALSE(add->isHidden());
    EXPECT_EQ(feed->feedContentOffsetY(), 120);
}

TEST_F(FeedBars, TheCommentButtonScrollsThePhotoToTheBottomAndShowsTheBar) {
    openOwnFeed();
    showBannerPicture();
    driver.scroll(grid, {0, 1});  // the banner bar in place of the add-photo bar
    ASSERT_FALSE(feed->bannerView()->isHidden());
    EXPECT_FALSE(feed->addCommentView()) << "made at the first comment tap";

    tapCommentButton(1);
    auto bar = feed->addCommentView();
    ASSERT_TRUE(bar);
    // No time has passed since the tap. The bar is already made and sized but still hidden, while
    // the other two bars are already gone.
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->frame().height(), 50);
    EXPECT_EQ(bar->frame().width(), feed->view()->bounds().width());
    EXPECT_FALSE(bar->sendButton()->isEnabled());
    EXPECT_TRUE(feed->isAutoScrolling());
    EXPECT_TRUE(feed->addPhotoView()->isHidden());
    EXPECT_TRUE(feed->bannerView()->isHidden());
    EXPECT_EQ(feed->commentedPhoto(), feed->photos()[1]);
    const gfx::Rect item = grid->frameForItemAtIndexPath({0, 1});
    // The photo's bottom edge should rest above the bottom inset, where the bar will lie. With a
    // photo ending at 700, a grid 500 high and an inset of 50, the offset is 250 and the photo
    // ends at 450 in the grid, 50 above its bottom. The offset is read right after the tap, so it
    // is the scroll's target and not a point on the way.
    EXPECT_DOUBLE_EQ(grid->contentOffset().y,
                     item.maxY() - grid->bounds().height() + grid->contentInset().bottom)
        << "the photo's bottom on the bar's top";

    // The two runs straddle the 0.2 s delay: 0.1 s in, the bar is still hidden; at 0.25 s it has
    // to be there.
    run(0.1);
    EXPECT_TRUE(bar->isHidden()) << "not before 0.2 s";
    run(0.15);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(feed->isAutoScrolling());
    EXPECT_EQ(bar->frame().maxY(), viewHeight());
    run(0.5);  // the scroll animation ends: the bar stays

    // The first scroll that is not typing hides the bar and slides nothing else.
    const double recorded = feed->feedContentOffsetY();
    driver.scroll(grid, {0, -30});
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->frame().minY(), viewHeight());
    EXPECT_TRUE(feed->addPhotoView()->isHidden());
    // This scroll only closes the bar, so the recorded offset stays where it was. The next drag is
    // the first one to move the bars again.
    EXPECT_EQ(feed->feedContentOffsetY(), recorded);
    driver.scroll(grid, {0, -30});
    EXPECT_FALSE(feed->addPhotoView()->isHidden()) << "the next drag up slides as before";

    // A scroll animation that ends first shows the bar then.
    tapCommentButton(0);
    EXPECT_TRUE(bar->isHidden());
    // Called by hand with no time run since the tap, so the 0.2 s delay cannot be what shows the
    // bar here.
    feed->scrollViewDidEndScrollingAnimation(*grid);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(feed->isAutoScrolling());
    EXPECT_EQ(feed->addCommentView(), bar) << "one bar for the screen";
}

TEST_F(FeedBars, WhileTypingScrollsChangeNothingAndTheBarRidesOnTheKeyboard) {
    openOwnFeed();
    auto bar = openBar(1);
    const double recorded = feed->feedContentOffsetY();

    ASSERT_TRUE(driver.type(bar->textView(), "Nice"));
    run(0.5);
    ASSERT_TRUE(ui::Keyboard::isVisible());
    EXPECT_EQ(bar->frame().maxY(), viewHeight() - ui::Keyboard::frame().height());
    // Both directions are tried because without the keyboard either one would hide the comment
    // bar, and the upward drag could also bring back the add-photo bar.
    for (double dy : {60.0, -200.0}) {
        driver.scroll(grid, {0, dy});
        EXPECT_FALSE(bar->isHidden());
        EXPECT_TRUE(feed->addPhotoView()->isHidden());
        EXPECT_EQ(feed->feedContentOffsetY(), recorded);
    }

    // A touch in a cell closes the keyboard: the bar goes back down, still shown.
    feed->cellTouched();
    run(0.5);
    EXPECT_FALSE(ui::Keyboard::isVisible());
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->frame().maxY(), viewHeight());
}

// While typing, a finger that lands in a cell closes the keyboard: on the photo (whose taps do
// nothing in a long cell), on the likers icon, or on the actions row between its buttons. The
// typed text stays in the bar.
TEST_F(FeedBars, ATouchInACellWhileTypingClosesTheKeyboard) {
    openOwnFeed();
    auto bar = openBar(1);
    using Spot =
        std::function<std::pair<std::shared_ptr<ui::View>, gfx::Point>(QVSPhotosCollectionCell&)>;
    // A spot is a view and a point in that view's own coordinates; reach converts it to window
    // points once the cell has been scrolled into place.
    auto centreOf = [](const std::shared_ptr<ui::View>& v) {
        return std::make_pair(v, v->bounds().center());
    };
    struct Case {
        const char* name;
        Spot spot;
    };
    const Case cases[] = {
        {"the photo", [&](QVSPhotosCollectionCell& c) { return centreOf(c.photoView()); }},
        {"the likers icon", [&](QVSPhotosCollectionCell& c) { return centreOf(c.likersImage()); }},
        {"between the buttons",
         [](QVSPhotosCollectionCell& c) {
             // Halfway across the gap: if the comment button ends at 120 and the next one starts
             // at 260, the tap lands at 190, on the row and on neither button.
             const double x =
                 (c.commentButton()->frame().maxX() + c.moreButton()->frame().minX()) / 2;
             return std::make_pair(c.buttonsView(),
                                   gfx::Point{x, c.buttonsView()->bounds().height() / 2});
         }},
    };
    // The spot in window points, in a cell where the finger can reach it: on top, above the bar
    // and the keyboard. The grid scrolls under the typing until one shows.
    auto reach = [&](const Spot& spot) -> std::optional<gfx::Point> {
        // The first try does not scroll. The later ones go up three times and then down four, so
        // relative to the start the grid is tried at 0, -150, -300, -450, -150, 150, 450 and 750,
        // unless it reaches an end before that.
        for (double dy : {0.0, -150.0, -150.0, -150.0, 300.0, 300.0, 300.0, 300.0}) {
            if (dy != 0) driver.scroll(grid, {0, dy});
            window->layoutIfNeeded();
            // Whichever of the bar and the keyboard starts higher sets the limit for the finger.
            // The bar's frame is in its superview's coordinates and has to be converted to the
            // window's before the two are compared.
            const double top =
                std::min(window->convertRectFromView(bar->frame(), bar->superview().get()).minY(),
                         ui::Keyboard::frame().minY());
            for (const auto& shown : grid->visibleCells()) {
                auto cell = std::dynamic_pointer_cast<QVSPhotosCollectionCell>(shown);
                if (!cell) continue;
                auto [view, local] = spot(*cell);
                if (view->isHidden()) continue;
                const gfx::Point at = window->convertPointFromView(local, view.get());
                // The view itself, or what holds it when it takes no touches of its own.
                auto hit = window->hitTest(at);
                // The second half accepts a container that takes the touch for the view. On its
                // own it would also accept the grid or the window, which hold the view as well, so
                // the return below also requires the hit to lie inside the cell.
                const bool reached = hit && (hit->isDescendantOfView(view.get()) ||
                                             view->isDescendantOfView(hit.get()));
                if (at.y < top && reached && hit->isDescendantOfView(cell.get())) return at;
            }
        }
        return std::nullopt;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(driver.type(bar->textView(), "Nice"));
        run(0.5);
        ASSERT_TRUE(ui::Keyboard::isVisible());
        // Read back instead of assumed, so the check does not depend on text the earlier cases
        // left in the bar.
        const std::string typed = bar->textView()->text();
        auto at = reach(c.spot);
        ASSERT_TRUE(at) << "no cell shows it";
        driver.tapAt(*at);
        run(0.5);
        EXPECT_FALSE(ui::Keyboard::isVisible());
        EXPECT_EQ(bar->textView()->text(), typed);
        EXPECT_EQ(stack->topViewController(), feed) << "nothing opened";
    }
}

TEST_F(FeedBars, TheSendButtonAndTheLengthFollowTheText) {
    openOwnFeed();
    auto bar = openBar(0);
    auto& text = *bar->textView();
    struct Case {
        const char* typed;
        bool enabled;
    };
    for (const auto& c : {Case{"  \n ", false}, Case{"Nice", true}, Case{"\n", false}}) {
        SCOPED_TRACE(c.typed);
        text.setText(c.typed);
        // The text is set from code, not typed, so the test passes the change on to the feed
        // itself.
        feed->textViewDidChange(text);
        EXPECT_EQ(bar->sendButton()->isEnabled(), c.enabled);
    }

    // The starting length for the edits below, five short of the 255 that are allowed. The edits
    // are only asked about and never applied, so each one is judged against the same 250
    // characters.
    text.setText(std::string(250, 'a'));
    struct Edit {
        const char* name;
        gfx::TextRange range;
        std::string inserted;
        bool accepted;
    };
    // Shows which unit the limit counts. Two smiles make 250 + 4 = 254 and fit, though in UTF-8
    // bytes they would make 258; three make 256 and are refused, though as code points they would
    // make only 253.
    const std::string smile = "\xF0\x9F\x98\x80";  // two UTF-16 units
    // A replacement gives back what it removes: 250 - 10 + 15 = 255, which is still accepted.
    for (const auto& e :
         {Edit{"to 255", {250, 0}, "bbbbb", true}, Edit{"to 256", {250, 0}, "bbbbbb", false},
          Edit{"a replacement to 255", {0, 10}, std::string(15, 'c'), true},
          Edit{"smiles to 254", {250, 0}, smile + smile, true},
          Edit{"smiles to 256", {250, 0}, smile + smile + smile, false}}) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(feed->shouldChangeTextInRange(text, e.range, e.inserted), e.accepted);
    }

    // An empty comment only hides the bar. Pictures of the feed may still come in meanwhile.
    const std::int64_t photoId = feed->photos()[0].photoId();
    text.setText("  ");
    feed->sendComment();
    EXPECT_TRUE(bar->isHidden());
    // Gives a wrongly sent post the time to arrive; checked at once, the empty list would prove
    // nothing.
    drain();
    EXPECT_TRUE(commentPosts(photoId).empty());
}

TEST_F(FeedBars, ASentCommentReachesThePeerAndTheCellShowsIt) {
    openOwnFeed();
    auto bar = openBar(0);
    const QVSPhoto photo = feed->photos()[0];
    // Saved before sending, because the photo object reports the current count: the same object
    // gives one more after the comment is accepted.
    const std::int64_t count = photo.commentCount();
    std::vector<base::Value> notes;
    // Declared after notes, so it is destroyed before the vector its callback writes to.
    base::Subscription observer = base::NotificationCenter::defaultCenter().addObserver(
        kQVSUpdatedObjectNotification,
        [&](const base::Notification& note) { notes.push_back(note.userInfo); });

    ASSERT_TRUE(driver.type(bar->textView(), "  Nice shot \n"));
    ASSERT_TRUE(bar->sendButton()->isEnabled());
    ASSERT_TRUE(driver.tap(bar->sendButton()));
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(ui::Keyboard::isVisible());
    EXPECT_FALSE(bar->sendButton()->isEnabled()) << "until the reply";

    ASSERT_TRUE(testsupport::advanceUntil([&] { return !notes.empty(); }));
    // The wait above ends at the first notification. Draining afterwards lets a second post or
    // notification turn up, so the checks for exactly one mean something.
    drain();
    auto posts = commentPosts(photo.photoId());
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].body.find("Nice shot"), std::string::npos);
    // The searched text ends in a space, so it would be found if the typed " \n" had been left on
    // the end.
    EXPECT_EQ(posts[0].body.find("Nice shot "), std::string::npos) << "trimmed";
    EXPECT_EQ(bar->textView()->text(), "") << "cleared once the server took it";
    EXPECT_EQ(tracker->comments, 1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["type"].stringValue(), "photo-comment");
    EXPECT_EQ(notes[0]["photoId"].intValue(), photo.photoId());
    EXPECT_EQ(QVSPhoto(photo).commentCount(), count + 1);
    auto cell =
        std::dynamic_pointer_cast<QVSPhotosCollectionCell>(grid->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    // A driver rooted at the cell collects only the texts inside it, so neither the bar nor
    // another cell can satisfy the check.
    const auto texts = ui::TestDriver(cell).texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.find("Nice shot") != std::string::npos;
    })) << "the cell's comment summary shows the new comment";
}

TEST_F(FeedBars, ARefusedCommentKeepsItsText) {
    openOwnFeed();
    auto bar = openBar(0);
    const QVSPhoto photo = feed->photos()[0];
    // The last argument limits the refusal to one request; the peer answers the next comment on
    // this photo as usual.
    peer->script("object/" + std::to_string(photo.photoId()) + "/comment",
                 peers::PeerReply::json(R"({"status": 9})"), 1);
    int notes = 0;
    base::Subscription observer = base::NotificationCenter::defaultCenter().addObserver(
        kQVSUpdatedObjectNotification, [&](const base::Notification&) { ++notes; });

    ASSERT_TRUE(driver.type(bar->textView(), "Keep me"));
    feed->sendComment();
    // Sending disables the button until the reply, so its being enabled again marks the refusal as
    // handled. No notification can be waited for, as a refused comment posts none.
    ASSERT_TRUE(testsupport::advanceUntil([&] { return bar->sendButton()->isEnabled(); }));
    drain();
    EXPECT_EQ(commentPosts(photo.photoId()).size(), 1u);
    EXPECT_EQ(bar->textView()->text(), "Keep me");
    EXPECT_EQ(tracker->comments, 0);
    EXPECT_EQ(notes, 0);

    // Sent again, it goes through.
    tapCommentButton(0);
    run(0.5);
    ASSERT_FALSE(bar->isHidden());
    // Nothing is typed in between: the text kept from the refused attempt is what gets sent.
    feed->sendComment();
    ASSERT_TRUE(testsupport::advanceUntil([&] { return notes == 1; }));
    EXPECT_EQ(bar->textView()->text(), "");
    // The peer records refused requests too, so this counts the first attempt and the second.
    EXPECT_EQ(commentPosts(photo.photoId()).size(), 2u);
}

TEST_F(FeedBars, ARefusedCommentsTextStaysWithItsPhoto) {
    openOwnFeed();
    auto bar = openBar(0);
    const QVSPhoto first = feed->photos()[0];
    const QVSPhoto second = feed->photos()[1];
    peer->script("object/" + std::to_string(first.photoId()) + "/comment",
                 peers::PeerReply::json(R"({"status": 9})"), 1);
    ASSERT_TRUE(driver.type(bar->textView(), "For the first"));
    feed->sendComment();
    ASSERT_TRUE(testsupport::advanceUntil([&] { return bar->sendButton()->isEnabled(); }));
    drain();
    ASSERT_EQ(bar->textView()->text(), "For the first");

    // Another photo's bar starts empty and sends nothing of it.
    ASSERT_EQ(openBar(1), bar);
    // It is the same bar object as before, so the unsent text has to be put aside when the bar
    // moves to another photo.
    EXPECT_EQ(bar->textView()->text(), "");
    EXPECT_FALSE(bar->sendButton()->isEnabled());
    feed->sendComment();
    drain();
    EXPECT_TRUE(commentPosts(second.photoId()).empty());
    ASSERT_TRUE(driver.type(bar->textView(), "For the second"));
    feed->sendComment();
    // The refused comment was not tracked, so the first count belongs to the second photo's
    // comment.
    ASSERT_TRUE(testsupport::advanceUntil([&] { return tracker->comments == 1; }));
    drain();
    auto posts = commentPosts(second.photoId());
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body.find("For the first"), std::string::npos);

    // Back on the first photo, its text is there to send again.
    grid->setContentOffset({0, 0});
    // Back at the top, the first photo has a cell again, which the tap on its comment button
    // needs.
    run(0.5);
    openBar(0);
    EXPECT_EQ(bar->textView()->text(), "For the first");
    EXPECT_TRUE(bar->sendButton()->isEnabled());
    feed->sendComment();
    ASSERT_TRUE(testsupport::advanceUntil([&] { return tracker->comments == 2; }));
    drain();
    // The refused post and the one sent again, with nothing added by the second photo's comment.
    EXPECT_EQ(commentPosts(first.photoId()).size(), 2u);
    EXPECT_EQ(bar->textView()->text(), "");
}

TEST_F(FeedBars, ViewAllCommentsPushesTheCommentsScreen) {
    openOwnFeed();
    feed->didSelectComments(feed->photos()[0]);
    // Lets the push finish before the top controller is read.
    run(1);
    auto comments =
        std::dynamic_pointer_cast<QVSCommentsViewController>(stack->topViewController());
    ASSERT_TRUE(comments);
    EXPECT_EQ(comments->photo(), feed->photos()[0]);
}

TEST_F(FeedBars, OnATabletTheCommentButtonOpensTheDetailWithTheWholeList) {
    // Set before the feed is opened, because the window takes its size from the current device
    // when it is made.
    ui::Device::current().setPad();
    openOwnFeed();
    tapCommentButton(1);
    run(1);
    EXPECT_FALSE(feed->addCommentView()) << "no bar on tablets";
    std::shared_ptr<QVSPhotoDetailViewController> detail;
    // The detail comes inside a navigation controller that either the feed or its stack may
    // present, so both are asked. If neither presents it, detail stays null and the assertion
    // below reports it.
    for (const auto& host : {std::static_pointer_cast<ui::ViewController>(feed),
                             std::static_pointer_cast<ui::ViewController>(stack)})
        if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
                host->presentedViewController()))
            detail =
                std::dynamic_pointer_cast<QVSPhotoDetailViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->photos(), feed->photos());
    EXPECT_EQ(detail->currentIndex(), 1);

    // Nothing slides on tablets.
    driver.scroll(grid, {0, 30});
    // The drag moves the grid, but the recorded offset stays at its starting value, unlike on
    // phones.
    EXPECT_EQ(feed->feedContentOffsetY(), 0);
}

}  // namespace

// On every phone the photo commented on ends on the bar's top: its likes and last comment lines
// scroll free of the bar, and nothing of the screen is found amiss.
TEST_F(FeedBars, TheCommentedPhotoEndsAboveTheBarOnEveryPhone) {
    // Each pass signs in again and builds a new screen for its height against the same peer, so
    // bars and offsets from the first phone do not carry over.
    for (const double height : {568.0, 480.0}) {
        SCOPED_TRACE(height);
        ui::Device::current().setPhone(height);
        openOwnFeed();
        auto bar = openBar(0);
        // openBar only notes a missing bar and returns it anyway, so it is checked here before
        // being used.
        ASSERT_TRUE(bar);
        run(1);
        const gfx::Rect item = grid->frameForItemAtIndexPath({0, 0});
        // The photo's frame is in the grid's scrolled content and the bar's in its own bounds, so
        // both are converted to window points. Touching edges are allowed.
        EXPECT_LE(grid->convertRectToView(item, window.get()).maxY(),
                  bar->convertRectToView(bar->bounds(), window.get()).minY());
        // Compared with an empty list rather than tested for emptiness, so that a failure prints
        // the faults found.
        EXPECT_EQ(driver.layoutFaults(feed->view()), std::vector<std::string>{});
    }
}
