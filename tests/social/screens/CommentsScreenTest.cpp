// The comments screen, its rows and its entry bar against the social servers peer.
#include <gtest/gtest.h>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Subscription.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TerminalFrontEnd.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "qv/QVLocalization.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSTracker.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSScreenMakers.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSAddCommentView.h"
#include "social/screens/QVSCommentCell.h"
#include "social/screens/QVSCommentsViewController.h"
#include "social/screens/QVSUserView.h"
#include "social/screens/QVSUserViewController.h"
#include "social/screens/QVSocialScreens.h"
#include "support/ScreenWaits.h"
#include "support/SocialPeerClient.h"

namespace {

using Screen = QVSCommentsViewController;

// Counts the tracking calls for comments. The fixture hands one instance to the app manager and
// keeps its own pointer, so a test can read how many comments were reported.
struct CommentsTracker : QVSTracker {
    void trackComment() override { ++comments; }
    int comments = 0;
};

// Photo 103 (Cy's) as a scripted reply: one comment by Bo, one by Ann (the viewer), the second
// unknown to the server, so that deleting it is refused.
const char* kCyPhotoWithComments = R"({"status": 0, "payload": {
    "id": 103, "created_at": 1768459200, "user": {"id": 3, "name": "Cy Moreau"},
    "like_count": 0, "comment_count": 2,
    "comments": [
      {"id": 940, "text": "Great form", "created_at": 1768460000, "user": {"id": 2, "name": "Bo Park"}},
      {"id": 950, "text": "Mine, gone on the server", "created_at": 1768461000,
       "user": {"id": 1, "name": "Ann Lee"}}]}})";

// Photo 102 (Bo's) with its count and none of its comments.
const char* kBoPhotoWithoutComments = R"({"status": 0, "payload": {
    "id": 102, "created_at": 1768462800, "user": {"id": 2, "name": "Bo Park"},
    "like_count": 0, "comment_count": 1, "comments": []}})";

// The same photo with its one comment present, so the stored comments now match the count of 1.
const char* kBoPhotoComments = R"({"status": 0, "payload": {
    "id": 102, "created_at": 1768462800, "user": {"id": 2, "name": "Bo Park"},
    "like_count": 0, "comment_count": 1, "comments": [
      {"id": 802, "text": "Seven minutes well spent", "created_at": 1768463100,
       "user": {"id": 1, "name": "Ann Lee"}}]}})";

// GoogleTest builds a new fixture for each test, so the peer, the tracker count and the posted
// list start fresh. The app manager, notification center and current device are reached through
// shared accessors, which is why SetUp points them at this test's objects again.
class Comments : public ::testing::Test {
  protected:
    // The order matters: the peer must be running before the app is pointed at it, and the makers
    // registered before open() asks for a screen. A failed ASSERT here makes GoogleTest skip the
    // test body.
    void SetUp() override {
        base::RunLoop::main();
        // Static, so the authority is created once per process and shared by the peers of later
        // tests.
        static auto ca = peers::TestCertificateAuthority::create("Comments Test CA");
        peer = peers::SocialPeer::start(ca);
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        // open() sizes its window from this device, and the row test counts on the 320 point width
        // that results.
        ui::Device::current().setPhone(568);
        QVSocialScreens::registerMakers();
        QVSocialCustomization::customization();
        QVSAppManager::manager()->setTracker(tracker);
        // The observer writes to posted through this. Members are destroyed in reverse order, so
        // notes, declared last, goes before posted does.
        notes = base::NotificationCenter::defaultCenter().addObserver(
            kQVSUpdatedObjectNotification, [this](const base::Notification& n) {
                // Flattens a notification to its type and photo id, for example "photo-comment
                // 101", so that one vector comparison checks kind, photo and number of posts.
                posted.push_back(n.userInfo["type"].stringValue() + " " +
                                 std::to_string(n.userInfo["photoId"].intValue()));
            });
    }
    void settle() { ui::TestDriver::advance(1); }
    // A condition that is not reached is recorded as a failure but does not stop the test, so code
    // after a wait still runs and must guard its own dereferences.
    void waitUntil(const std::function<bool()>& done) {
        EXPECT_TRUE(testsupport::advanceUntil(done));
        settle();
    }
    // Waits until the peer has been quiet for a moment (nothing more is coming).
    void drain() {
        // The request count serves as the sign of activity. Call this before asserting that
        // something was not requested or did not change; checked straight after the action, such
        // an assertion would prove nothing.
        testsupport::advanceUntilQuiet([&] { return peer->requests().size(); });
    }
    // Matches the end of the path, so "object/101/comment" counts posts but neither
    // "object/101/comments" nor "object/101/comment/801/delete".
    int requestsTo(const std::string& path) const {
        int n = 0;
        for (const auto& r : peer->requests())
            if (r.path.ends_with(path)) ++n;
        return n;
    }
    // Signs in as Ann, then fetches her user record. Both callbacks ignore the error and just mark
    // completion; the check at the end decides whether it worked. That ASSERT leaves this helper
    // alone, not the calling test.
    void signIn() {
        bool done = false;
        QVSAppManager::manager()->authorizeUserWithEmail(
            "ann@halvio.test", peers::SocialPeer::kSeedPassword,
            [&](const std::optional<base::Error>&) { done = true; });
        waitUntil([&] { return done; });
        bool fetched = false;
        QVSUser::getCurrentUserInfoWithCompletion(
            [&](const std::optional<base::Error>&, const QVSUser&) { fetched = true; });
        waitUntil([&] { return fetched; });
        ASSERT_TRUE(QVSAppManager::manager()->isUserAuthorized());
    }
    // Requests the photo from the server, waits, then looks it up again by id, so the caller gets
    // what the reply left in the store. A scripted reply for the photo must therefore be set
    // before this call.
    QVSPhoto storedPhoto(std::int64_t id) {
        QVSPhoto photo = QVSPhoto::photoWithId(id);
        bool done = false;
        photo.getPhotoInfoWithCompletion([&] { done = true; });
        waitUntil([&] { return done; });
        return QVSPhoto::photoWithId(id);
    }
    // The screen made by the registered maker, pushed over a root screen.
    std::shared_ptr<Screen> open(const QVSPhoto& photo) {
        // The maker's result is cast to the concrete screen because the tests use its bar, table
        // and comments. A null result is recorded here, but the function goes on.
        screen = std::dynamic_pointer_cast<Screen>(QVSScreenMakers::shared()->makeComments(photo));
        EXPECT_TRUE(screen);
        // A second open() in one test replaces the screen, stack and window, so tables or bars
        // taken from the earlier screen must be fetched again.
        stack = QVSNavigationController::create(std::make_shared<QVSViewController>());
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        // Lets the root screen settle first, so the comments screen arrives by a push onto a stack
        // already in the window.
        settle();
        stack->pushViewController(screen, false);
        settle();
        return screen;
    }
    // Reads the texts from the cells themselves, not from the model. The table is left scrolled to
    // where the last row put it.
    std::vector<std::string> rowTexts() {
        std::vector<std::string> out;
        auto table = screen->commentsView();
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            // Brings the row into view before its cell is requested, since a table need not hold
            // cells for rows out of sight.
            table->scrollToRowAtIndexPath(ui::IndexPath::forRow(row, 0),
                                          ui::TableViewScrollPosition::None, false);
            auto cell = std::dynamic_pointer_cast<QVSCommentCell>(
                table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
            // A missing or unexpected cell gives "?", which keeps one entry per row and makes the
            // mismatch visible in a failed comparison.
            out.push_back(cell ? cell->commentLabel()->text() : "?");
        }
        return out;
    }
    // Goes through the current screen, so this and sendButton() need open() to have run.
    std::shared_ptr<ui::TextView> textView() { return screen->addCommentView()->textView(); }
    std::shared_ptr<ui::Button> sendButton() { return screen->addCommentView()->sendButton(); }

    std::unique_ptr<peers::SocialPeer> peer;
    // Created with the fixture, before SetUp passes it to the app manager.
    std::shared_ptr<CommentsTracker> tracker = std::make_shared<CommentsTracker>();
    std::shared_ptr<Screen> screen;
    std::shared_ptr<QVSNavigationController> stack;
    std::shared_ptr<ui::Window> window;
    // Notifications in order of arrival, as "type photoId". A test with two parts clears it
    // between them.
    std::vector<std::string> posted;
    ui::TestDriver driver;
    base::Subscription notes;
};

// The comment bar's send button is as wide as its title needs in each language, in the title's
// own size, and the text takes the rest beside it.
TEST(CommentBar, TheSendButtonFitsItsTitleInEveryLanguage) {
    for (const char* language : {"en", "de", "es", "fr", "it", "ru"}) {
        SCOPED_TRACE(language);
        QVLocalization::changeApplicationLanguage(language);
        // Built after the language change, and anew for each language, so title and width are
        // worked out for that language.
        auto bar = QVSAddCommentView::create({0, 0, 320, 44});
        const auto& send = bar->sendButton();
        // An empty title would fit anywhere and make the checks below meaningless.
        ASSERT_FALSE(send->currentTitle().empty());
        // The button's title font is the intended size and the label's font the one in use; a
        // title squeezed to fit would make them differ.
        EXPECT_EQ(send->titleFont().pointSize(), send->titleLabel()->font().pointSize())
            << "not shrunk";
        EXPECT_TRUE(send->bounds().contains(send->titleRect()));
        // kSendWidth is a lower bound: a longer title may widen the button beyond it.
        EXPECT_GE(send->frame().width(), QVSAddCommentView::kSendWidth);
        // With the next check this fixes the order from left to right: the text ends before the
        // button starts, and the button ends inside the bar.
        EXPECT_LE(bar->textView()->frame().maxX(), send->frame().minX());
        EXPECT_LE(send->frame().maxX(), bar->bounds().maxX());
    }
}

TEST_F(Comments, FetchedOnlyWhenTheStoreHoldsFewerThanTheCount) {
    signIn();
    // The photo's reply holds all of its comments: nothing more is asked.
    QVSPhoto photo = storedPhoto(101);
    open(photo);
    // Gives an unwanted request time to arrive before the count of 0 is checked.
    drain();
    EXPECT_EQ(requestsTo("object/101/comments"), 0);
    EXPECT_EQ(screen->title(), "Comments");
    EXPECT_EQ(rowTexts(), std::vector<std::string>{"Strong finish!"});
    EXPECT_FALSE(screen->commentsView()->isHidden());

    // A photo stored with a count and none of its comments: the loader, then the comments from
    // the server.
    peer->script("object/102", peers::PeerReply::json(kBoPhotoWithoutComments), 1);
    auto slow = peers::PeerReply::json(kBoPhotoComments);
    // Holds the comments reply back, so the hidden table can be seen while the request is still
    // out.
    slow.delaySeconds = 0.5;
    peer->script("object/102/comments", slow, 1);
    // The store now has 0 comments against a count of 1, which makes the screen fetch; photo 101
    // above had as many as its count.
    open(storedPhoto(102));
    EXPECT_TRUE(screen->commentsView()->isHidden()) << "hidden while the comments load";
    waitUntil([&] { return !screen->commentsView()->isHidden(); });
    // Asks for at least one fetch, not exactly one.
    EXPECT_GE(requestsTo("object/102/comments"), 1);
    // front() on an empty vector is undefined, so the test must stop here if there are no rows.
    ASSERT_FALSE(rowTexts().empty());
    EXPECT_EQ(rowTexts().front(), "Seven minutes well spent");
}

// The entry bar takes typing as it is: no capital, no correction.
TEST_F(Comments, TheEntryBarTakesTypingAsItIs) {
    signIn();
    open(storedPhoto(101));
    EXPECT_EQ(textView()->autocorrectionType(), ui::TextAutocorrectionType::No);
    // The lower case letters at the start and after the full stop are the point: automatic
    // capitals would give "Nice one. Again".
    ASSERT_TRUE(driver.type(textView(), "nice one. again"));
    EXPECT_EQ(screen->addCommentView()->comment(), "nice one. again");
}

// Follows one comment from typing to the refetched list. The typed "  Nice one \n" is trimmed to
// "Nice one", posted once, and shown as a second row after the one stored already.
TEST_F(Comments, ASentCommentRefetchesScrollsTracksAndNotifies) {
    signIn();
    open(storedPhoto(101));
    EXPECT_FALSE(sendButton()->isEnabled());
    ASSERT_TRUE(driver.type(textView(), "  Nice one \n"));
    EXPECT_TRUE(sendButton()->isEnabled());
    EXPECT_EQ(screen->addCommentView()->comment(), "Nice one");
    ASSERT_TRUE(driver.tap(sendButton()));
    EXPECT_FALSE(sendButton()->isEnabled()) << "no second send while the first is out";
    waitUntil([&] { return screen->comments().size() == 2; });
    // Waits for late traffic, so that the count of 1 below also rules out a second post.
    drain();
    EXPECT_EQ(requestsTo("object/101/comment"), 1);
    // A local copy, so that both iterators passed to find_if belong to the same container.
    auto sent = peer->requests();
    auto post = std::find_if(sent.begin(), sent.end(),
                             [](const auto& r) { return r.path.ends_with("object/101/comment"); });
    ASSERT_NE(post, sent.end());
    // The quotes are part of the search, so a body with the untrimmed text would not match.
    EXPECT_NE(post->body.find("\"Nice one\""), std::string::npos) << post->body;
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Strong finish!", "Nice one"}));
    EXPECT_EQ(textView()->text(), "");
    EXPECT_FALSE(sendButton()->isEnabled());
    EXPECT_EQ(tracker->comments, 1);
    EXPECT_EQ(posted, std::vector<std::string>{"photo-comment 101"});
    EXPECT_FALSE(ui::Keyboard::isVisible());
}

TEST_F(Comments, ARefusedPostKeepsTheTextToSendAgain) {
    signIn();
    open(storedPhoto(101));
    // The refusal is scripted for one request, so the second tap later in this test reaches the
    // peer's normal handling.
    peer->script("object/101/comment", peers::PeerReply::json(R"({"status": 9})"), 1);
    ASSERT_TRUE(driver.type(textView(), "Nice one"));
    ASSERT_TRUE(driver.tap(sendButton()));
    // A refused post adds no comment to wait for, so the test waits for the traffic to stop.
    drain();
    EXPECT_EQ(textView()->text(), "Nice one");
    EXPECT_TRUE(sendButton()->isEnabled());
    EXPECT_EQ(tracker->comments, 0);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(screen->comments().size(), 1u);
    // Clears whatever alerts are up before the second tap. The loop also passes with none, so this
    // test does not require an alert.
    for (const auto& alert : ui::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    settle();

    // Sent again, it goes through.
    ASSERT_TRUE(driver.tap(sendButton()));
    waitUntil([&] { return screen->comments().size() == 2; });
    EXPECT_EQ(textView()->text(), "");
}

// The screen moves to photo 104 while the post for 101 is out. The comment was still made, so it
// is tracked and announced, but the new photo's list must be left alone.
TEST_F(Comments, APostForAPhotoNoLongerShownStillCountsButRefetchesNothing) {
    signIn();
    open(storedPhoto(101));
    auto slow = peers::PeerReply::json(R"({"status": 0, "payload": {"id": 990}})");
    // Keeps the post unanswered until setPhoto() below has run.
    slow.delaySeconds = 0.5;
    peer->script("object/101/comment", slow, 1);
    ASSERT_TRUE(driver.type(textView(), "Nice one"));
    ASSERT_TRUE(driver.tap(sendButton()));
    screen->setPhoto(QVSPhoto::photoWithId(104));
    // The screen shows nothing of the finished post, so the tracker is the thing to wait for.
    waitUntil([&] { return tracker->comments == 1; });
    drain();
    // The notification names 101, the photo commented on, not 104, the one now shown.
    EXPECT_EQ(posted, std::vector<std::string>{"photo-comment 101"});
    EXPECT_EQ(requestsTo("object/101/comments"), 0);
    EXPECT_TRUE(screen->comments().empty()) << "photo 104 has none stored";
}

TEST_F(Comments, TheBarTakesAtMost255UnitsAndNoBlanks) {
    signIn();
    open(storedPhoto(101));
    // What is typed, what the text view must hold afterwards, and whether the send button is then
    // enabled.
    struct Case {
        const char* name;
        std::string typed;
        std::string shown;
        bool sendable;
    };
    const std::string full(255, 'a');
    // The 256 letters arrive as one entry and are refused whole, leaving the field empty instead
    // of cut to 255. Blanks are accepted as text but do not enable sending.
    const Case cases[] = {
        {"255 accepted", full, full, true},
        {"256 refused", std::string(256, 'a'), "", false},
        {"blanks and breaks only", "  \n \t", "  \n \t", false},
        // "é" is one UTF-16 unit in two bytes: 255 of them still fit.
        {"255 two-byte letters",
         [] {
             // Comes to 510 bytes, so a limit counted in bytes would wrongly refuse it.
             std::string s;
             for (int i = 0; i < 255; ++i) s += "\u00e9";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 255; ++i) s += "\u00e9";
             return s;
         }(),
         true},
    };
    // Each case starts from an empty field. The result of typing is discarded because the refused
    // case is expected to fail; the text and the button state are checked instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        textView()->setText("");
        screen->textViewDidChange(*textView());  // as a person deleting it all
        (void)driver.type(textView(), c.typed);
        EXPECT_EQ(textView()->text(), c.shown);
        EXPECT_EQ(sendButton()->isEnabled(), c.sendable);
    }
    // One more letter after 255 is refused.
    textView()->setText("");
    // Fills the field to the limit; the refusal of "b" proves nothing unless this succeeded.
    ASSERT_TRUE(driver.type(textView(), full));
    EXPECT_FALSE(driver.type(textView(), "b"));
    EXPECT_EQ(textView()->text(), full);
    // Blanks cannot be sent even through the action.
    textView()->setText("   ");
    // Calls the action directly, past the disabled button, so the action itself has to reject
    // blank text.
    screen->sendComment();
    drain();
    EXPECT_EQ(requestsTo("object/101/comment"), 0);
}

// Covers both grounds for offering Delete, the viewer's own photo and the viewer's own comment,
// and then a deletion the server accepts and one it refuses.
TEST_F(Comments, OnlyOwnCommentsOrAnyOnOwnPhotosGoAndTheServerDecides) {
    signIn();
    // Ann's own photo: Bo's comment offers Delete, and the server deletes it.
    open(storedPhoto(101));
    ui::TerminalFrontEnd front(std::cout);
    ASSERT_TRUE(front.execute("swipe left \"Strong finish!\""));
    ASSERT_TRUE(front.execute("tap Delete"));
    waitUntil([&] { return screen->comments().empty(); });
    EXPECT_EQ(requestsTo("object/101/comment/801/delete"), 1);
    // Deleting posts the same kind of notification as adding does.
    EXPECT_EQ(posted, std::vector<std::string>{"photo-comment 101"});
    EXPECT_EQ(screen->commentsView()->numberOfRowsInSection(0), 0);

    // Cy's photo: Bo's comment offers nothing; Ann's does, but the server refuses: it stays.
    posted.clear();
    peer->script("object/103", peers::PeerReply::json(kCyPhotoWithComments), 1);
    open(storedPhoto(103));
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Great form", "Mine, gone on the server"}));
    auto table = screen->commentsView();
    // Row 0 is Bo's comment on Cy's photo: neither the comment nor the photo is Ann's, so the
    // swipe must be refused.
    EXPECT_FALSE(table->swipeToDeleteRow(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(front.execute("swipe left 2"));
    ASSERT_TRUE(front.execute("tap Delete"));
    drain();
    // Comment 950 in the path confirms that the swipe landed on Ann's row.
    EXPECT_EQ(requestsTo("object/103/comment/950/delete"), 1);
    // The row goes only on the server's word, so after the refusal both remain and no notification
    // is posted.
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Great form", "Mine, gone on the server"}));
    EXPECT_TRUE(posted.empty());
}

TEST_F(Comments, RowsMeasureTheirTextAndATapOpensTheAuthor) {
    signIn();
    peer->script("object/103", peers::PeerReply::json(kCyPhotoWithComments), 1);
    QVSPhoto photo = storedPhoto(103);
    auto comments = photo.sortedComments();
    // Guards the indexing below. Index 0 is Bo's comment and index 1 Ann's, the later one.
    ASSERT_EQ(comments.size(), 2u);
    open(photo);
    auto table = screen->commentsView();
    // A one-line comment keeps the least height; longer ones grow up to the measuring height.
    EXPECT_EQ(Screen::heightForComment(comments[0], 320), Screen::kRowHeight);
    // Checks that the table really uses the measured height, and fixes it as a number.
    EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).height(), 65);

    auto cell = std::dynamic_pointer_cast<QVSCommentCell>(
        table->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(cell);
    // The age fits its text at the right; the name ends 2 points before it.
    EXPECT_NEAR(cell->durationLabel()->frame().maxX(), 320 - 8, 0.5);
    EXPECT_LT(cell->durationLabel()->frame().width(), 100);
    EXPECT_LE(cell->nameLabel()->frame().maxX(), cell->durationLabel()->frame().minX() - 2 + 0.01);
    EXPECT_NEAR(cell->bottomSeparator()->frame().maxY(), cell->bounds().height(), 0.01);
    ASSERT_TRUE(cell->avatarView()->image());
    EXPECT_EQ(cell->avatarView()->image()->name(), QVSUserView::kNoPhotoImage)
        << "no picture address: the placeholder";
    // Measuring places the comment where the full layout does.
    cell->layoutSubviews();
    // The row ends 10 points below the comment label; a label ending at 40 would need a height of
    // 50. optimalHeight() must agree exactly, or rows would be cut short or padded.
    double laidOut = cell->commentLabel()->frame().maxY() + 10;
    EXPECT_EQ(cell->optimalHeight(), laidOut);

    ASSERT_TRUE(driver.tap(cell));
    settle();
    // The cast gives null if the comments screen is still on top, so this also checks that the tap
    // pushed a profile.
    auto profile = std::dynamic_pointer_cast<QVSUserViewController>(stack->topViewController());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->user().name(), "Ann Lee");
}

TEST_F(Comments, TheBarRisesWithTheKeyboard) {
    signIn();
    open(storedPhoto(101));
    // Taken before the keyboard appears, as the fixed reference for the positions below.
    double bottom = screen->view()->bounds().height();
    EXPECT_EQ(screen->addCommentView()->frame().maxY(), bottom);
    EXPECT_EQ(screen->commentsView()->frame().maxY(), screen->addCommentView()->frame().minY());
    ASSERT_TRUE(driver.tap(textView()));
    settle();
    double keyboard = ui::Keyboard::frame().height();
    EXPECT_GT(keyboard, 0);
    // The bar moves up by exactly the keyboard's height: with a bottom of 500 and a keyboard of
    // 200 it would end at 300.
    EXPECT_EQ(screen->addCommentView()->frame().maxY(), bottom - keyboard);
    // The table must shrink along with the bar, or its last rows would lie behind it.
    EXPECT_EQ(screen->commentsView()->frame().maxY(), screen->addCommentView()->frame().minY());
    textView()->resignFirstResponder();
    settle();
    EXPECT_EQ(screen->addCommentView()->frame().maxY(), bottom);
}

}  // namespace
