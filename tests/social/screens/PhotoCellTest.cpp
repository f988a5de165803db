// The photo cell against the social peer: styles and heights, like and unlike, follow, the more
// sheet, the app button and late pictures.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base/Bundle.h"
#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSPhotosCollectionCell.h"
#include "social/screens/QVSPhotosViewController.h"
#include "social/screens/QVSocialScreens.h"
#include "support/ScreenWaits.h"
#include "support/SocialPeerClient.h"

namespace {

// Drives photo cells, alone or inside a list, against a scripted social peer and checks what each
// tap, reply or reuse leaves behind. The fixture starts a new peer for each test, points the app
// at it and records object notices, while a recording delegate turns the cell's callbacks into
// short strings. A typical test signs in, fetches seeded photos by id, puts a cell in the window
// and acts on it. It then waits for the peer to fall quiet before it counts requests, since a tap
// can set off a refetch as well. Photos and users are reached by id through a shared store, so a
// value set on one handle is seen by the cell too.
struct CellDelegate : QVSPhotosCollectionCellDelegate {
    void didSelectUser(const QVSUser& user) override { heard.push_back("user " + user.name()); }
    void didSelectPhoto(const QVSPhoto& p) override { note("photo", p); }
    void didLikedPhoto(const QVSPhoto& p) override { note("liked", p); }
    void didUnlikedPhoto(const QVSPhoto& p) override { note("unliked", p); }
    void didSelectCommentButton(const QVSPhoto& p) override { note("comment", p); }
    void didSelectLikers(const QVSPhoto& p) override { note("likers", p); }
    void didRemovePhoto(const QVSPhoto& p) override { note("removed", p); }
    void didSelectComments(const QVSPhoto& p) override { note("comments", p); }
    void didFollowUser(const QVSUser& user) override { heard.push_back("follow " + user.name()); }
    // Joins the word and the photo's id, so a like of photo 103 is recorded as "liked 103". The
    // user callbacks record a name instead of an id.
    void note(const std::string& what, const QVSPhoto& p) {
        heard.push_back(what + " " + std::to_string(p.photoId()));
    }
    // Kept in order of arrival and mostly compared as a whole, so a doubled or stray callback
    // fails a test as surely as a lacking one.
    std::vector<std::string> heard;
};

class PhotoCell : public ::testing::Test {
  protected:
    // The steps depend on each other: the peer must run before the app is pointed at it, and the
    // phone must be set before the window takes its bounds from the screen.
    void SetUp() override {
        base::RunLoop::main();
        // Static, so the authority is made in the first test and reused by the later ones. The
        // peer is new each time, which is why request counts start from nothing in every test.
        static auto ca = peers::TestCertificateAuthority::create("Photo Cell Test CA");
        peer = peers::SocialPeer::start(ca);
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        ui::Device::current().setPhone(568);
        QVSocialScreens::registerMakers();
        QVSocialCustomization::customization();
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->makeKeyAndVisible();
        updates = base::NotificationCenter::defaultCenter().addObserver(
            kQVSUpdatedObjectNotification, [this](const base::Notification& n) {
                posted.push_back(n.userInfo[kQVSUpdatedObjectTypeKey].stringValue());
            });
    }
    void settle() { ui::TestDriver::advance(1); }
    // A wait that runs out fails the test but doesn't end it, so the lines after it still run. A
    // caller that goes on to dereference the awaited thing needs its own ASSERT.
    void waitUntil(const std::function<bool()>& done) {
        EXPECT_TRUE(testsupport::advanceUntil(done));
        settle();
    }
    // Until the peer has been quiet for a moment.
    // Waits until the peer has been quiet for a moment (nothing more is coming).
    void drain() {
        // Quiet is judged by the number of requests the peer has seen. Checks that something was
        // not sent belong after this, when a late request would already have been counted.
        testsupport::advanceUntilQuiet([&] { return peer->requests().size(); });
    }
    // Matches any part of the path. "object/103" therefore also counts "object/103/like" and
    // "object/103/unlike", while "object/103/like" doesn't count the unlikes.
    int requestsTo(const std::string& path) const {
        int n = 0;
        for (const auto& r : peer->requests())
            if (r.path.find(path) != std::string::npos) ++n;
        return n;
    }
    // Both callbacks set their flag whether or not there was an error, so they only tell that the
    // reply came. The result is read from the manager at the end.
    bool signIn() {
        bool done = false;
        QVSAppManager::manager()->authorizeUserWithEmail(
            "ann@halvio.test", peers::SocialPeer::kSeedPassword,
            [&](const std::optional<base::Error>&) { done = true; });
        waitUntil([&] { return done; });
        bool fetched = false;
        QVSUser::getCurrentUserInfoWithCompletion(
            [&](const std::optional<base::Error>&, const QVSUser&) { fetched = true; });
        waitUntil([&] { return fetched; });
        return QVSAppManager::manager()->isUserAuthorized();
    }
    // The completion takes no arguments, so a failed fetch looks the same here as a good one. The
    // photo is looked up again by id once the reply is in.
    QVSPhoto fetch(int64_t id) {
        QVSPhoto photo = QVSPhoto::photoWithId(id);
        bool done = false;
        photo.getPhotoInfoWithCompletion([&] { done = true; });
        waitUntil([&] { return done; });
        return QVSPhoto::photoWithId(id);
    }
    // Style and delegate are set before the photo, so the photo reaches a cell that already knows
    // how to show it. The layout is forced at the end, which lets tests read frames straight away.
    // The cell gets a height of 600 whatever its content needs; optimalHeight() tells the needed
    // one.
    std::shared_ptr<QVSPhotosCollectionCell> cellFor(const QVSPhoto& photo, int style,
                                                     double width = 320) {
        auto cell = QVSPhotosCollectionCell::create({0, 0, width, 600});
        cell->setCellStyle(style);
        cell->setCellDelegate(delegate);
        cell->setPhoto(photo);
        window->addSubview(cell);
        cell->layoutIfNeeded();
        return cell;
    }
    static std::string loc(const std::string& key) {
        return QVSLocalizer::localizer()->localizedStringWithKey(key);
    }

    std::unique_ptr<peers::SocialPeer> peer;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CellDelegate> delegate = std::make_shared<CellDelegate>();
    std::vector<std::string> posted;
    // Declared last, so it is destroyed first, while the vector its callback writes to still
    // exists.
    base::Subscription updates;
};

TEST_F(PhotoCell, ALongCellIsHeaderPhotoActionsAndSummaries) {
    ASSERT_TRUE(signIn());
    QVSPhoto photo = fetch(101);  // Ann's: liked by Bo and Cy, one comment
    for (int style : {3, 4}) {
        SCOPED_TRACE(style);
        auto cell = cellFor(photo, style, 300);
        double likers = cell->shortLikersList()->view()->frame().height();
        double comments = cell->shortCommentsList()->view()->frame().height();
        // The 300 is the cell's width, because the photo takes as much height as width. The button
        // row and the likers' summary are measured from the cell itself, as their heights depend
        // on what they hold.
        double expected = 45 + 300 + cell->buttonsView()->frame().height() + 5 + likers;
        // Style 4 leaves both the comment summary and the gap of 5 above it out of its height.
        if (style == 3) expected += 5 + comments;
        EXPECT_GT(likers, 0);
        EXPECT_GT(cell->buttonsView()->frame().height(), 0);
        EXPECT_DOUBLE_EQ(cell->optimalHeight(), expected);
        EXPECT_EQ(cell->nameLabel()->text(), "Ann Lee");
        EXPECT_EQ(cell->shortLikersList()->label()->text(), "Bo Park, Cy Moreau");
        // Asks for a superview rather than for the hidden flag: in style 3 the button isn't in the
        // view tree at all.
        EXPECT_EQ(cell->followButton()->superview() != nullptr, style == 4);
    }
    auto thumb = cellFor(photo, 1, 100);
    EXPECT_TRUE(thumb->headerView()->isHidden());
    // A thumbnail gives its whole bounds to the photo, even at 100 by 600, with no room kept for a
    // header.
    EXPECT_EQ(thumb->photoView()->frame(), (gfx::Rect{0, 0, 100, 600}));
}

// In every language a long cell's comment title shows at nearly its font, its button widened to
// the title as far as the more button.
TEST_F(PhotoCell, ALongCellsCommentTitleShowsAtNearlyItsFontInEveryLanguage) {
    ASSERT_TRUE(signIn());
    QVSPhoto photo = fetch(101);
    for (const char* language : {"en", "de", "es", "fr", "it", "ru"}) {
        // The language is switched before the cell is made, so its titles and widths are worked
        // out from the new texts.
        QVSLocalizer::localizer()->reloadBundleWithLanguage(language);
        for (int style : {3, 4}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(style));
            auto cell = cellFor(photo, style);
            const auto& comment = *cell->commentButton();
            EXPECT_EQ(comment.currentTitle(), loc("_loc:ButtonComment"));
            // 13 * 0.85 is 11.05, so a long title may shrink by at most 15 percent of a 13 point
            // font.
            EXPECT_GE(comment.titleFont().pointSize(), 13 * 0.85);
            EXPECT_GE(comment.frame().width(), 110);
            EXPECT_LE(comment.frame().maxX(), cell->moreButton()->frame().minX());
        }
    }
    // The localizer is shared by the whole process. Without this the tests that follow would run
    // in Russian, the last language of the loop. The checks above are all EXPECTs, so a failing
    // one still gets here.
    QVSLocalizer::localizer()->reloadBundleWithLanguage("en");
}

TEST_F(PhotoCell, MoreCommentsAndLikersThanSentShowCountLinesThatOpenTheLists) {
    ASSERT_TRUE(signIn());
    QVSPhoto photo = fetch(102);  // 12 likes and 7 comments: the server sends 10 and 5
    auto cell = cellFor(photo, 3);
    auto likers = cell->shortLikersList()->label();
    auto comments = cell->shortCommentsList()->label();
    // With more likes than were sent, the count replaces the names: it is the label's whole text
    // and also its link.
    EXPECT_EQ(likers->text(), base::text::format(loc("_loc:PhotoLikesCount"), {base::Value("12")}));
    std::string viewAll = base::text::format(loc("_loc:PhotoCommentsViewAll"), {base::Value("7")});
    // The leading line break checks that the count stands on a line of its own after the comments.
    EXPECT_NE(comments->text().find("\n" + viewAll), std::string::npos);
    EXPECT_TRUE(likers->handleTap(likers->linkFrame(likers->text())->center()));
    EXPECT_TRUE(comments->handleTap(comments->linkFrame(viewAll)->center()));
    // Five breaks make six lines: the five comments that were sent and the count line below them.
    EXPECT_EQ(std::count(comments->text().begin(), comments->text().end(), '\n'), 5);
    EXPECT_TRUE(comments->handleTap(comments->linkFrame("Hana Sato")->center()));
    EXPECT_EQ(delegate->heard,
              (std::vector<std::string>{"likers 102", "comments 102", "user Hana Sato"}));
}

// The comment names are drawn in the link font: the block is as tall as the lines drawn, so
// the last one ("View all 7 comments") is never left out.
TEST_F(PhotoCell, TheCommentBlockShowsEveryLineItHas) {
    ASSERT_TRUE(signIn());
    QVSPhoto photo = fetch(102);
    for (double width : {320.0, 250.0}) {
        SCOPED_TRACE(width);
        auto label = cellFor(photo, 3, width)->shortCommentsList()->label();
        // Lays out the same text at the same width without regard to the label's height, so it
        // yields the lines that ought to be drawn.
        const gfx::TextLayout whole(label->shownText(), label->bounds().width(), 0);
        EXPECT_EQ(label->lineRects().size(), whole.lineRects().size());
        // Equal line counts alone would pass with the last line cut off at the bottom, so its
        // lower edge is checked as well.
        EXPECT_LE(label->lineRects().back().maxY(), label->bounds().height());
    }
}

TEST_F(PhotoCell, ALikeTapSendsOnceAndTheRefetchShowsTheServersState) {
    ASSERT_TRUE(signIn());
    QVSPhoto photo = fetch(103);  // Cy's, no likes
    auto cell = cellFor(photo, 3);
    ASSERT_FALSE(cell->likeButton()->isSelected());
    // The button changes on the tap itself, before any reply, so the next line can check it
    // without waiting.
    cell->onLikeButton();
    EXPECT_TRUE(cell->likeButton()->isSelected());
    cell->onLikeButton();  // before the refetch: nothing sent, only deselected
    EXPECT_FALSE(cell->likeButton()->isSelected());
    waitUntil([&] { return !delegate->heard.empty(); });
    drain();
    EXPECT_EQ(requestsTo("object/103/like"), 1);
    // Two taps, yet one callback and one notice: the second tap was made before the refetch and
    // left no trace but the button's state.
    EXPECT_EQ(delegate->heard, std::vector<std::string>{"liked 103"});
    EXPECT_EQ(posted, std::vector<std::string>{"photo-like"});
    EXPECT_TRUE(cell->likeButton()->isSelected());  // the cell fetched the photo on the notice
    EXPECT_EQ(cell->shortLikersList()->label()->text(), "Ann Lee");

    // The cell now holds the refetched photo, which the server counts as liked, so this tap goes
    // out as an unlike.
    cell->onLikeButton();
    waitUntil([&] { return delegate->heard.size() == 2; });
    drain();
    EXPECT_EQ(requestsTo("object/103/unlike"), 1);
    EXPECT_EQ(delegate->heard.back(), "unliked 103");
    EXPECT_FALSE(cell->likeButton()->isSelected());
}

TEST_F(PhotoCell, ADoubleTapOnALongCellLikes) {
    ASSERT_TRUE(signIn());
    QVSPhoto photo = fetch(103);
    auto thumb = cellFor(photo, 1);
    thumb->onPhotoDoubleTap();  // not in a grid
    auto cell = cellFor(photo, 3);
    cell->onPhotoDoubleTap();
    EXPECT_TRUE(cell->likeButton()->isSelected());
    waitUntil([&] { return !delegate->heard.empty(); });
    drain();
    // The thumbnail's double tap came first and shows the same photo, so a count of one also
    // proves that the thumbnail sent nothing.
    EXPECT_EQ(requestsTo("object/103/like"), 1);
    cell->onPhotoDoubleTap();  // already liked: no request, the delegate hears it at once
    // Checked with no wait in between, so the callback has to come from within the double tap.
    EXPECT_EQ(delegate->heard.back(), "liked 103");
    drain();
    EXPECT_EQ(requestsTo("object/103/like"), 1);
}

TEST_F(PhotoCell, OwnPhotosAreDeletedAndOthersReportedForGood) {
    ASSERT_TRUE(signIn());
    QVSPhoto own = fetch(101);
    auto cell = cellFor(own, 3);
    EXPECT_TRUE(cell->followButton()->isHidden());
    cell->onMoreButton();
    // Gives the sheet time to come up before the driver looks for its button by title.
    settle();
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tap(loc("_loc:ButtonDeletePhoto")));
    // The button goes as soon as the deletion is chosen, before the peer has answered, so the
    // sheet can't be opened again meanwhile.
    EXPECT_TRUE(cell->moreButton()->isHidden());
    waitUntil([&] { return !delegate->heard.empty(); });
    EXPECT_EQ(delegate->heard, std::vector<std::string>{"removed 101"});
    EXPECT_EQ(requestsTo("object/101/delete"), 1);

    QVSPhoto other = fetch(102);
    auto reported = cellFor(other, 3);
    reported->onMoreButton();
    settle();
    ASSERT_TRUE(driver.tap(loc("_loc:ButtonReport")));
    drain();
    EXPECT_TRUE(reported->moreButton()->isHidden());
    // A new cell for the reported photo hides the button too, so the report is remembered beyond
    // the cell that sent it. The next line is the counterpart: a photo nobody reported keeps its
    // button.
    EXPECT_TRUE(cellFor(other, 3)->moreButton()->isHidden());
    EXPECT_FALSE(cellFor(fetch(103), 3)->moreButton()->isHidden());
}

TEST_F(PhotoCell, AFailedDeleteShowsTheMoreButtonAgain) {
    ASSERT_TRUE(signIn());
    // Scripted before the tap, so that the delete meets a 500 instead of the peer's usual answer.
    peer->script("object/101/delete", peers::PeerReply::text("down", 500), 1);
    auto cell = cellFor(fetch(101), 3);
    cell->onMoreButton();
    settle();
    ASSERT_TRUE(ui::TestDriver().tap(loc("_loc:ButtonDeletePhoto")));
    drain();
    // The photo still exists after the failure, so its owner must be able to reach the sheet and
    // try again. The delegate hears nothing, as nothing was removed.
    EXPECT_FALSE(cell->moreButton()->isHidden());
    EXPECT_TRUE(delegate->heard.empty());
}

TEST_F(PhotoCell, AFollowShowsFollowingAndAFailedOneChangesNothing) {
    ASSERT_TRUE(signIn());
    QVSPhoto photo = fetch(103);
    QVSUser cy = QVSUser::userWithId(3);
    (void)cy.object()->set("isFollow", base::Value(false));
    // The failure holds for one request only. The second tap below gets the normal answer, which
    // is how one cell goes through both outcomes.
    peer->script("user/3/follow", peers::PeerReply::text("down", 500), 1);
    auto cell = cellFor(photo, 4);
    ASSERT_FALSE(cell->followButton()->isHidden());
    EXPECT_FALSE(cell->followButton()->isSelected());
    cell->onFollowButton();
    drain();
    EXPECT_FALSE(cell->followButton()->isSelected());
    EXPECT_EQ(cy.isFollow(), std::optional<bool>(false));
    // A failed follow is neither announced nor passed to the delegate, so no other screen would
    // show a follow that the server doesn't have.
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(delegate->heard.empty());

    cell->onFollowButton();
    drain();
    EXPECT_TRUE(cell->followButton()->isSelected());
    EXPECT_EQ(cell->followButton()->styleClass(), "photo_detail_following");
    EXPECT_EQ(cy.isFollow(), std::optional<bool>(true));
    EXPECT_EQ(posted, std::vector<std::string>{"following"});
    EXPECT_EQ(delegate->heard, std::vector<std::string>{"follow Cy Moreau"});
    cell->onFollowButton();  // followed: the cell offers no unfollow
    drain();
    // The two are the failed request and the good one; the third tap added none.
    EXPECT_EQ(requestsTo("user/3/follow"), 2);
}

// The reply of a follow finds its cell showing Bo's photo 102, or gone: the follow is still the
// tapped person's, recorded and announced; the button shows whom the cell shows.
TEST_F(PhotoCell, AFollowEndingAfterTheCellMovedOnIsStillRecorded) {
    ASSERT_TRUE(signIn());
    const QVSPhoto bo = fetch(102);
    // Each row uses a different photo and user, so the second round starts with a user whose
    // follow request hasn't been counted yet.
    const struct {
        const char* name;
        int64_t photo, user;
        bool released;
    } cases[] = {{"reused for Bo's photo", 103, 3, false}, {"released", 106, 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both records outlive a round of the loop, and without clearing them the second round
        // would also find the first one's entries.
        posted.clear();
        delegate->heard.clear();
        QVSUser person = QVSUser::userWithId(c.user);
        QVSPhoto photo = fetch(c.photo);
        (void)person.object()->set("isFollow", base::Value(false));
        // Held before the tap, so the reply can't come before the cell has moved on. The wait for
        // one held request below makes sure the follow has really reached the peer.
        peer->hold("user/" + std::to_string(c.user) + "/follow");
        auto cell = cellFor(photo, 4);
        cell->onFollowButton();
        EXPECT_TRUE(testsupport::advanceUntil([&] { return peer->heldCount() == 1; }));
        if (c.released) {
            // The window and the local pointer both refer to the cell, so both have to let go of
            // it before the reply is released.
            cell->removeFromSuperview();
            cell.reset();
        } else {
            cell->setPhoto(bo);
        }
        peer->release("user/" + std::to_string(c.user) + "/follow");
        drain();
        EXPECT_EQ(person.isFollow(), std::optional<bool>(true));
        EXPECT_EQ(posted, std::vector<std::string>{"following"});
        EXPECT_EQ(delegate->heard, std::vector<std::string>{"follow " + person.name()});
        EXPECT_EQ(requestsTo("user/" + std::to_string(c.user) + "/follow"), 1);
        if (cell) {
            // Ann follows Bo.
            EXPECT_TRUE(cell->followButton()->isSelected());
            // The late reply must not bring the earlier photo back into the reused cell.
            EXPECT_EQ(cell->photo().photoId(), 102);
        }
    }
}

TEST_F(PhotoCell, TheAppButtonOpensOtherApplicationsOverHttpsOnly) {
    ASSERT_TRUE(signIn());
    QVSPhoto photo = fetch(103);
    std::vector<std::string> opened;
    // Records each address the application is asked to open, so the cases can compare whole
    // addresses and an empty list means that nothing was opened.
    ui::Application::shared().setOpenURLObserver(
        [&](const std::string& url, bool) { opened.push_back(url); });
    auto cell = cellFor(photo, 3);
    const std::string host = peer->hostWithPort(peers::SocialPeer::kSocialHost);
    struct Case {
        std::string bundleId;
        std::vector<std::string> opens;
    };
    // An ordinary foreign identifier opens the link page. The application's own identifier, one
    // that carries extra query text and an empty one open nothing.
    const Case cases[] = {
        {"com.other.app", {"https://" + host + "/apps/link.php?app=com.other.app"}},
        {base::Bundle::main()->bundleIdentifier(), {}},
        {"com.other.app&next=http://evil", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundleId);
        opened.clear();
        (void)photo.object()->set("bundleId", base::Value(c.bundleId));
        // The one cell serves every case. Its photo isn't set again after the identifier changes,
        // so the cell has to read the identifier at the time of the tap.
        cell->onAppButton();
        EXPECT_EQ(opened, c.opens);
    }
}

// A long cell shows the icon of the application that posted its photo: one kept on disk at
// once, else it is looked up, downloaded and shown when it comes. The other styles ask for none.
TEST_F(PhotoCell, ALongCellShowsThePostingApplicationsIconFetchedOnce) {
    ASSERT_TRUE(signIn());
    QVSPhoto ours = fetch(103);    // Cy's, posted from this application
    QVSPhoto theirs = fetch(108);  // Gus's, posted from another
    // With equal identifiers the last case would find the icon already kept by an earlier one, and
    // its expected lookup would never come.
    ASSERT_NE(ours.bundleId(), theirs.bundleId());
    struct Case {
        const char* name;
        QVSPhoto photo;
        int style;
        int lookups;
        bool icon;
    };
    // The order matters. The first two cases must run while no icon is on disk, the third
    // downloads it, and the fourth then shows it with no lookup. The last needs a lookup of its
    // own, being for another application.
    const Case cases[] = {
        {"thumbnail", ours, 1, 0, false},
        {"tablet tile", ours, 2, 0, false},
        {"long, not kept yet", ours, 3, 1, true},
        {"long, kept", ours, 4, 0, true},
        {"another application's", theirs, 3, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer's requests add up over the cases, so each one compares the difference from this
        // count.
        const int before = requestsTo("/apps/icon.php");
        auto cell = cellFor(c.photo, c.style);
        // Cases without an icon have nothing to wait for; the drain below gives a wrong lookup the
        // time to show up.
        if (c.icon)
            waitUntil([&] {
                return cell->appButton()->imageForState(ui::ControlState::Normal) != nullptr;
            });
        drain();
        EXPECT_EQ(requestsTo("/apps/icon.php") - before, c.lookups);
        EXPECT_EQ(bool(cell->appButton()->imageForState(ui::ControlState::Normal)), c.icon);
        auto kept = c.photo.localAppIconPath();
        ASSERT_TRUE(kept);
        EXPECT_EQ(base::files::exists(*kept), c.icon) << "kept for the next cell";
        cell->removeFromSuperview();
    }
}

TEST_F(PhotoCell, AReusedCellDropsALatePictureAndShowsElapsedTime) {
    ASSERT_TRUE(signIn());
    QVSPhoto photo = fetch(102);
    auto cell = cellFor(photo, 3);
    QVSPhoto bare = QVSPhoto::photoWithId(999);  // no picture of its own
    (void)bare.object()->set("createdAt",
                             base::Value(base::Clock::current()->now().seconds() - 90 * 60));
    // Set right after the first photo, while that photo's picture may still be on its way, as
    // happens when a list reuses a cell during scrolling.
    cell->setPhoto(bare);
    EXPECT_EQ(cell->photoView()->image(), nullptr);
    drain();
    // Shows that the first photo's picture was really asked for; otherwise the empty image view
    // would prove nothing.
    EXPECT_GE(peer->imageRequests().size(), 1u);
    EXPECT_EQ(cell->photoView()->image(), nullptr);
    // The photo is 90 minutes old, 5400 seconds, and shows as 1 hour: the elapsed time is cut down
    // to whole hours, not rounded up to 2.
    EXPECT_EQ(cell->timeLabel()->text(), "1" + loc("_loc:UnitHourShort"));

    // The counterpart: a cell that keeps the same photo does get its picture.
    auto shown = cellFor(photo, 3);
    waitUntil([&] { return shown->photoView()->image() != nullptr; });
}

TEST_F(PhotoCell, ACellOffTheScreenDecodesNothingUntilItIsBack) {
    QVSPhoto first = fetch(101);
    QVSPhoto second = fetch(103);
    auto cell = cellFor(first, 1, 105);
    waitUntil([&] { return cell->photoView()->image() != nullptr; });
    // A thumbnail of 105 points at the screen's scale, not the photo's own size.
    EXPECT_EQ(cell->photoView()->image()->pixelWidth(), int(105 * ui::Device::current().scale()));

    cell->removeFromSuperview();  // as its list takes it back when it scrolls away
    cell->setPhoto(second);
    drain();
    // The condition never holds, so this runs for its full time and gives a picture decoded late
    // the chance to appear.
    base::RunLoop::main().runUntil([] { return false; }, 0.3);
    settle();
    EXPECT_EQ(cell->photoView()->image(), nullptr) << "no picture decoded off the screen";
    // Coming back into the window is enough to load the picture; the photo isn't set a second
    // time.
    window->addSubview(cell);
    waitUntil([&] { return cell->photoView()->image() != nullptr; });
}

// A picture already on the disk (shown before in a long cell) fills a grid's new cell too, at
// the size that cell is laid out at.
TEST_F(PhotoCell, AStoredPictureFillsANewGridCell) {
    QVSPhoto photo = fetch(101);
    auto shown = cellFor(photo, 3);
    waitUntil([&] { return shown->photoView()->image() != nullptr; });
    // The point of the test rests on this: the picture must be on disk before the grid makes its
    // cell.
    ASSERT_TRUE(photo.feedImage().localImagePath());

    auto screen = std::make_shared<QVSPhotosViewController>();
    screen->setPhotoCellsStyle(1);
    window->setRootViewController(screen);
    auto layout = screen->photosLayout();
    layout.itemSize = {105, 105};
    // The item size is in place before the photos are merged, so the cell is laid out at 105 from
    // the start.
    screen->setPhotosLayout(layout);
    screen->mergePhotos({photo}, false);
    settle();
    auto cell = std::dynamic_pointer_cast<QVSPhotosCollectionCell>(
        screen->photosView()->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    waitUntil([&] { return cell->photoView()->image() != nullptr; });
    // The wait above only records a failure, so this stops the test before the next line would use
    // a null image.
    ASSERT_TRUE(cell->photoView()->image());
    EXPECT_EQ(cell->photoView()->image()->pixelWidth(), int(105 * ui::Device::current().scale()));
}

TEST_F(PhotoCell, ALikeInAListRefetchesAndGrowsTheLongCell) {
    ASSERT_TRUE(signIn());
    auto screen = std::make_shared<QVSPhotosViewController>();
    screen->setPhotoCellsStyle(3);
    window->setRootViewController(screen);
    auto layout = screen->photosLayout();
    layout.itemSize = {320, 410};
    screen->setPhotosLayout(layout);
    screen->mergePhotos({fetch(103), fetch(102)}, false);  // Cy's has no likes yet
    settle();
    auto& view = *screen->photosView();
    double before = view.frameForItemAtIndexPath({0, 0}).height();
    auto cell =
        std::dynamic_pointer_cast<QVSPhotosCollectionCell>(view.cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    cell->onLikeButton();
    // The likers' line has to appear before the row can grow, so the greater height shows that the
    // list measured the cell again after the like.
    waitUntil([&] { return view.frameForItemAtIndexPath({0, 0}).height() > before; });
    drain();
    EXPECT_EQ(cell->shortLikersList()->label()->text(), "Ann Lee");
    EXPECT_EQ(requestsTo("object/103/like"), 1);
}

// A refresh asks the server for a photo whose cell shows, redraws the cell from the answer and
// measures the long cell again; a photo whose cell is off screen is not asked for.
TEST_F(PhotoCell, ARefreshRedrawsAndMeasuresAgainOnlyAShownCell) {
    ASSERT_TRUE(signIn());
    QVSPhoto stale = fetch(101);  // liked by Bo and Cy
    QVSPhoto offScreen = fetch(103);
    // The store has lost the likes: the cell first shows none.
    for (auto& like : stale.sortedLikes()) QVSCoreData::socialDefaultContext()->deleteObject(like);
    auto screen = std::make_shared<QVSPhotosViewController>();
    screen->setPhotoCellsStyle(3);
    window->setRootViewController(screen);
    auto layout = screen->photosLayout();
    layout.itemSize = {320, 410};
    screen->setPhotosLayout(layout);
    screen->mergePhotos({stale, fetch(102), offScreen}, false);
    settle();
    drain();
    auto& view = *screen->photosView();
    // If this cell were on screen, the count for photo 103 at the end would be testing the wrong
    // thing.
    ASSERT_FALSE(view.cellForItemAtIndexPath({0, 2})) << "the third photo is off screen";
    const double before = view.frameForItemAtIndexPath({0, 0}).height();
    auto cell =
        std::dynamic_pointer_cast<QVSPhotosCollectionCell>(view.cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    // Makes sure the cell starts out stale, as otherwise the wait below would be over before any
    // refresh.
    ASSERT_NE(cell->shortLikersList()->label()->text(), "Bo Park, Cy Moreau");

    // Loading the photos has already made requests for both, so only the rise from here on counts.
    const int fetches = requestsTo("object/101"), offScreenFetches = requestsTo("object/103");
    screen->photoUpdated(QVSPhoto::photoWithId(101));
    screen->photoUpdated(QVSPhoto::photoWithId(103));
    waitUntil([&] { return cell->shortLikersList()->label()->text() == "Bo Park, Cy Moreau"; });
    drain();
    EXPECT_EQ(requestsTo("object/101"), fetches + 1);
    EXPECT_EQ(requestsTo("object/103"), offScreenFetches);
    EXPECT_GT(view.frameForItemAtIndexPath({0, 0}).height(), before) << "measured again";
    // The row takes the height the cell works out for itself, so nothing is cut off and no gap is
    // left.
    EXPECT_DOUBLE_EQ(view.frameForItemAtIndexPath({0, 0}).height(), cell->optimalHeight());
}

TEST_F(PhotoCell, TheTabletTileShowsCountsOnItsBar) {
    ASSERT_TRUE(signIn());
    auto cell = cellFor(fetch(101), 2, 250);  // two likes, one comment
    EXPECT_EQ(cell->likeButton()->titleForState(ui::ControlState::Normal), "2");
    // The count is set for both states, so it doesn't vanish or change when the button becomes
    // selected.
    EXPECT_EQ(cell->likeButton()->titleForState(ui::ControlState::Selected), "2");
    EXPECT_EQ(cell->commentButton()->titleForState(ui::ControlState::Normal), "1");
    EXPECT_TRUE(cell->moreButton()->isHidden());
    EXPECT_TRUE(cell->appButton()->isHidden());
    // 250 - 40 is 210: the bar lies along the bottom of a square as wide as the tile, although
    // this cell is 600 high.
    EXPECT_EQ(cell->bottomView()->frame(), (gfx::Rect{0, 210, 250, 40}));
    cell->onPhotoTap();
    cell->onUserSelected();
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"photo 101", "user Ann Lee"}));
}

TEST_F(PhotoCell, ACommentElsewhereRedrawsEveryCellOfThatPhoto) {
    ASSERT_TRUE(signIn());
    auto cell = cellFor(fetch(103), 3);
    auto other = cellFor(fetch(102), 3);
    ASSERT_TRUE(cell->shortCommentsList()->view()->isHidden());
    const std::string otherText = other->shortCommentsList()->label()->text();
    bool sent = false;
    // Sent through the model and not through a cell, so neither cell has taken part in it.
    QVSPhoto::postComment("Great pace", 103,
                          [&](const std::optional<base::Error>&) { sent = true; });
    waitUntil([&] { return sent; });
    // Counted after the comment has gone out, so that only a refetch made in answer to the notice
    // can raise it.
    int fetches = requestsTo("object/103");
    // The notice carries the photo's id, which is how a cell can tell whether its own photo is
    // meant.
    base::NotificationCenter::defaultCenter().post(
        kQVSUpdatedObjectNotification, nullptr,
        base::Value(
            base::Dictionary{{kQVSUpdatedObjectTypeKey, "photo-comment"}, {"photoId", 103}}));
    waitUntil([&] { return !cell->shortCommentsList()->view()->isHidden(); });
    EXPECT_EQ(cell->shortCommentsList()->label()->text(), "Ann Lee Great pace");
    EXPECT_GT(requestsTo("object/103"), fetches);
    // The cell of photo 102 heard the same notice and must leave its text as it was.
    EXPECT_EQ(other->shortCommentsList()->label()->text(), otherText);
}

}  // namespace
