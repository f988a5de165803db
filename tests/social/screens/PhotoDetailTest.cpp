// The photo detail on phones and tablets against the social servers peer: paging, deleted
// photos, late pictures, the phone's floating bar and the tablet's panel, tabs and like cover.
#include <gtest/gtest.h>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Subscription.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TerminalFrontEnd.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSTracker.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSScreenMakers.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSAddCommentView.h"
#include "social/screens/QVSLikesViewController.h"
#include "social/screens/QVSPhotoDetailViewControllerIpad.h"
#include "social/screens/QVSPhotoDetailViewControllerIphone.h"
#include "social/screens/QVSPhotosCollectionCell.h"
#include "social/screens/QVSUserViewController.h"
#include "social/screens/QVSocialScreens.h"
#include "support/ScreenWaits.h"
#include "support/SocialPeerClient.h"

namespace {

using Phone = QVSPhotoDetailViewControllerIphone;
using Tablet = QVSPhotoDetailViewControllerIpad;

// Counts the likes reported to the app's tracker. The fixture hands it to QVSAppManager and keeps
// its own pointer, so a test can wait for the count to rise as the sign that a like went through.
struct PhotoDetailTracker : QVSTracker {
    void trackLike() override { ++likes; }
    int likes = 0;
};

// Photo 101 (Ann's) with two stored likers and a count of one: more stored than counted.
const char* kAnnPhotoWithExtraLiker = R"({"status": 0, "payload": {
    "id": 101, "created_at": 1768459200, "user": {"id": 1, "name": "Ann Lee"},
    "like_count": 1, "comment_count": 0, "comments": [],
    "likers": [{"created_at": 1768459300, "user": {"id": 2, "name": "Bo Park"}},
               {"created_at": 1768459400, "user": {"id": 3, "name": "Cy Moreau"}}]}})";

// Photo 103 (Cy's): one comment by Bo, one by Ann (the viewer) that the server no longer knows.
const char* kDetailPhotoWithComments = R"({"status": 0, "payload": {
    "id": 103, "created_at": 1768459200, "user": {"id": 3, "name": "Cy Moreau"},
    "like_count": 0, "comment_count": 2,
    "comments": [
      {"id": 940, "text": "Great form", "created_at": 1768460000, "user": {"id": 2, "name": "Bo Park"}},
      {"id": 950, "text": "Mine, gone on the server", "created_at": 1768461000,
       "user": {"id": 1, "name": "Ann Lee"}}]}})";

// Each test runs against its own peer and follows the same path: signIn, storedPhotos to fetch
// photos by id, then open, which fills root, stack, window and detail. Tests read the screen
// through detail, the traffic through requestsTo, and the update notifications through posted.
class PhotoDetail : public ::testing::Test {
  protected:
    // The peer has to be running before useSocialPeer takes it. If it did not start, the ASSERT
    // leaves SetUp here, before the null pointer is dereferenced.
    void SetUp() override {
        base::RunLoop::main();
        // Static, so the certificate authority is created once per process and shared, while a new
        // peer is started for each test.
        static auto ca = peers::TestCertificateAuthority::create("Photo Detail Test CA");
        peer = peers::SocialPeer::start(ca);
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        // The device is shared by the whole process and the tablet tests do not set it back, so
        // each test starts again from a phone. A test that wants a tablet calls setPad before
        // open.
        ui::Device::current().setPhone(568);
        QVSocialScreens::registerMakers();
        QVSocialCustomization::customization();
        QVSAppManager::manager()->setTracker(tracker);
        notes = base::NotificationCenter::defaultCenter().addObserver(
            kQVSUpdatedObjectNotification, [this](const base::Notification& n) {
                std::string type = n.userInfo["type"].stringValue();
                // A follow names a user and the other types name a photo, so the id is read under
                // a different key. The entries come out as "following 3" or "photo-removed 104".
                std::string key = type == "following" ? "userId" : "photoId";
                posted.push_back(type + " " + std::to_string(n.userInfo[key].intValue()));
            });
    }
    // One whole step of test time is longer than the short animations checked here: the like
    // cover, for one, is gone after 0.92. A test that looks at the middle of an animation must
    // advance by smaller steps instead.
    void settle() { ui::TestDriver::advance(1); }
    // A condition that is not met fails the test but does not stop it, since this is an EXPECT.
    // Lines after a wait still run, so a pointer that depends on it needs its own ASSERT. The
    // settle at the end lets whatever the condition set off finish.
    void waitUntil(const std::function<bool()>& done) {
        EXPECT_TRUE(testsupport::advanceUntil(done));
        settle();
    }
    // Quiet is judged by the number of API and picture requests the peer has seen. Tests use this
    // where there is no positive sign to wait for, such as after a refusal, and before they count
    // requests or measure a layout that a late reply could change.
    void drain() {
        testsupport::advanceUntilQuiet(
            [&] { return peer->requests().size() + peer->imageRequests().size(); });
    }
    // Matches the end of the path, so "object/102" does not count "object/102/likers", and
    // "object/103/like" does not count "object/103/unlike". The count runs from the start of the
    // peer, so a test that asks about new requests compares it with an earlier value.
    int requestsTo(const std::string& path) const {
        int n = 0;
        for (const auto& r : peer->requests())
            if (r.path.ends_with(path)) ++n;
        return n;
    }
    // Signs in and then loads the current user, in that order, because the second request is made
    // as the signed-in user. Both callbacks ignore their error: the check at the end decides. An
    // ASSERT in a helper leaves the helper, not the test that called it.
    void signIn() {
        bool done = false;
        QVSAppManager::manager()->authorizeUserWithEmail(
            "ann@halvio.test", peers::SocialPeer::kSeedPassword,
            [&](const std::optional<base::Error>&) { done = true; });
        // The callback writes to a local of this function, so the wait has to come before the
        // return.
        waitUntil([&] { return done; });
        bool fetched = false;
        QVSUser::getCurrentUserInfoWithCompletion(
            [&](const std::optional<base::Error>&, const QVSUser&) { fetched = true; });
        waitUntil([&] { return fetched; });
        ASSERT_TRUE(QVSAppManager::manager()->isUserAuthorized());
    }
    QVSPhoto storedPhoto(std::int64_t id) {
        QVSPhoto photo = QVSPhoto::photoWithId(id);
        bool done = false;
        photo.getPhotoInfoWithCompletion([&] { done = true; });
        waitUntil([&] { return done; });
        // Looked up again by id after the reply, so the caller gets the photo as it is now stored
        // and not the object made before the fetch.
        return QVSPhoto::photoWithId(id);
    }
    // Fetches one photo after another and keeps the order of the ids, so a position in the result
    // is also the page index: for {101, 102, 103}, index 2 is photo 103.
    std::vector<QVSPhoto> storedPhotos(std::initializer_list<std::int64_t> ids) {
        std::vector<QVSPhoto> out;
        for (auto id : ids) out.push_back(storedPhoto(id));
        return out;
    }
    // Builds a new root, stack and window each time, so a test can open several details in a row
    // without the earlier one underneath. The window takes the screen size at this moment, so the
    // device and its size must be set first.
    void showRoot() {
        root = std::make_shared<QVSViewController>();
        stack = QVSNavigationController::create(root);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        settle();
    }
    // A detail for the device, opened as the openers do: pushed on a phone, a sheet on a tablet.
    std::shared_ptr<QVSPhotoDetailViewController> open(std::vector<QVSPhoto> photos, int index) {
        // The photos are set before the detail is pushed, so it already has its list and index
        // when its view appears. Each call replaces the detail member: a pointer taken from
        // phone() or tablet() earlier still refers to the previous screen and has to be fetched
        // again.
        showRoot();
        detail = QVSPhotoDetailViewController::photoController();
        detail->setPhotos(std::move(photos), index);
        root->pushControllerModalOnPad(detail);
        settle();
        return detail;
    }
    // Null when the detail is the tablet form, as tablet() is for the phone form, so tests assert
    // on the result before they use it.
    std::shared_ptr<Phone> phone() { return std::dynamic_pointer_cast<Phone>(detail); }
    std::shared_ptr<Tablet> tablet() { return std::dynamic_pointer_cast<Tablet>(detail); }
    bool isShown() const {
        return stack->topViewController() == detail || root->presentedViewController() != nullptr;
    }
    // Presses the first button of each visible alert, without animation. The refusal tests call
    // this after drain, when the reply that raises the alert has come in.
    void dismissAlerts() {
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        settle();
    }

    std::unique_ptr<peers::SocialPeer> peer;
    std::shared_ptr<PhotoDetailTracker> tracker = std::make_shared<PhotoDetailTracker>();
    std::shared_ptr<QVSViewController> root;
    std::shared_ptr<QVSNavigationController> stack;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<QVSPhotoDetailViewController> detail;
    std::vector<std::string> posted;
    ui::TestDriver driver;
    // Declared last and therefore destroyed first, before posted, which its callback writes to
    // through this.
    base::Subscription notes;
};

TEST_F(PhotoDetail, TheDeviceChoosesTheFormAndAnIndexOutsideTheListStartsAtTheFirst) {
    signIn();
    auto photos = storedPhotos({101, 102, 103});
    struct Case {
        int index;
        int shown;
    };
    // The list has indexes 0 to 2: -1 and 3 lie just outside on either side and fall back to 0,
    // while 2 is the last valid one and is kept.
    for (Case c : {Case{-1, 0}, Case{3, 0}, Case{2, 2}}) {
        SCOPED_TRACE(c.index);
        auto made = QVSPhotoDetailViewController::photoController();
        EXPECT_TRUE(std::dynamic_pointer_cast<Phone>(made));
        made->setPhotos(photos, c.index);
        EXPECT_EQ(made->currentIndex(), c.shown);
        EXPECT_EQ(made->currentPhoto(), photos[std::size_t(c.shown)]);
        EXPECT_EQ(made->photo(), photos[std::size_t(c.shown)]) << "the comments follow";
    }
    // The factory looks at the device when it is called, so the same call now gives the other
    // form.
    ui::Device::current().setPad();
    EXPECT_TRUE(std::dynamic_pointer_cast<Tablet>(QVSPhotoDetailViewController::photoController()));
}

TEST_F(PhotoDetail, ThePageChangesOnlyOnAnExactBoundaryOnceTheScreenHasAppeared) {
    signIn();
    auto photos = storedPhotos({101, 102, 103});
    auto made = QVSPhotoDetailViewController::photoController();
    made->setPhotos(photos, 0);
    (void)made->view();
    // The view has been loaded but not put in a window. The strip already has a width, so the
    // offset below is an exact page boundary, and the index stays at 0 because the screen has not
    // appeared.
    auto strip = made->photosView();
    double width = strip->frame().width();
    ASSERT_GT(width, 0);
    strip->setContentOffset({width, 0});
    EXPECT_EQ(made->currentIndex(), 0) << "not yet appeared";

    open(photos, 0);
    strip = detail->photosView();
    width = strip->frame().width();
    // The strip is as wide as the table, its pages too.
    EXPECT_EQ(width, detail->commentsView()->frame().width());
    EXPECT_EQ(strip->collectionViewLayout().itemSize.width, width);
    EXPECT_EQ(strip->contentOffset().x, 0);
    struct Case {
        const char* name;
        double x;
        int index;
    };
    const Case cases[] = {
        {"between pages", width * 1.5, 0},   {"on the second page", width, 1},
        {"beyond the last", width * 3, 1},   {"before the first", -width, 1},
        {"on the third page", width * 2, 2}, {"back on the first", 0, 0},
    };
    // The cases run in order on one screen, and an offset that is refused leaves the index of the
    // case before. With a width of 320, 480 is between pages and keeps 0, 320 gives 1, 960 and
    // -320 lie outside the three pages and keep 1, 640 gives 2, and 0 goes back to 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        strip->setContentOffset({c.x, 0});
        EXPECT_EQ(detail->currentIndex(), c.index);
        EXPECT_EQ(detail->photo(), photos[std::size_t(c.index)]);
    }
}

TEST_F(PhotoDetail, DeletingTheCurrentPhotoKeepsOrMovesTheIndexAndTheLastCloses) {
    signIn();
    auto photos = storedPhotos({101, 102, 103});
    struct Case {
        int index;
        int after;
        std::int64_t shown;
    };
    // With 101, 102 and 103, removing index 1 keeps the index and 103 moves into its place.
    // Removing index 2 leaves no photo at that position, so the index drops to 1 and shows 102.
    for (Case c : {Case{1, 1, 103}, Case{2, 1, 102}}) {
        SCOPED_TRACE(c.index);
        // Cleared in each round, because the comparison below expects exactly one notification and
        // would also see the one from the round before.
        posted.clear();
        // open takes its list by value, so the removal does not touch photos and the second case
        // starts with three again.
        open(photos, c.index);
        detail->didRemovePhoto(photos[std::size_t(c.index)]);
        settle();
        EXPECT_EQ(detail->currentIndex(), c.after);
        EXPECT_EQ(detail->currentPhoto().photoId(), c.shown);
        EXPECT_EQ(detail->photo().photoId(), c.shown);
        EXPECT_EQ(detail->photos().size(), 2u);
        EXPECT_EQ(posted,
                  std::vector<std::string>{"photo-removed " +
                                           std::to_string(photos[std::size_t(c.index)].photoId())});
        EXPECT_EQ(stack->topViewController(), detail);
    }

    // The only photo of a pushed detail: popped.
    open({photos[0]}, 0);
    detail->didRemovePhoto(photos[0]);
    settle();
    EXPECT_EQ(stack->topViewController(), root);

    // The root of its own presented stack: dismissed.
    showRoot();
    // Here the detail is the first controller of its stack, so there is nothing below it to pop
    // to. Closing has to dismiss the presented stack as a whole.
    detail = QVSPhotoDetailViewController::photoController();
    detail->setPhotos({photos[0]}, 0);
    root->presentViewController(QVSNavigationController::create(detail), false);
    settle();
    ASSERT_TRUE(root->presentedViewController());
    detail->didRemovePhoto(photos[0]);
    settle();
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(PhotoDetail, AnEmptyListClosesTheDetail) {
    signIn();
    open({}, 0);
    // The detail closes itself while open is still settling. The member keeps the object alive, so
    // its list can still be read afterwards.
    EXPECT_EQ(stack->topViewController(), root);
    EXPECT_TRUE(detail->photos().empty());
}

TEST_F(PhotoDetail, APictureArrivingAfterThePageChangedIsNotApplied) {
    signIn();
    auto photos = storedPhotos({101, 102});
    // The test needs a picture that is still to come. Were it already on disk, nothing would
    // arrive after the page change and the checks below would prove nothing.
    ASSERT_FALSE(photos[0].feedImage().localImagePath()) << "nothing downloaded yet";
    auto made = QVSPhotoDetailViewController::photoController();
    made->setPhotos(photos, 0);
    // The user is on the second photo before the first one's picture arrives.
    made->setCurrentPhoto(photos[1]);
    // Waits for the first photo's picture although the second is current, then drains so the
    // second one's requests finish too. Both photos checked below would be 101 if the late picture
    // had brought its own photo back.
    waitUntil([&] { return photos[0].feedImage().localImagePath().has_value(); });
    drain();
    EXPECT_EQ(made->currentPhoto(), photos[1]);
    EXPECT_EQ(made->photo(), photos[1]);
}

// What the rows ask of the detail: a person opens their profile (typing ends first) and a photo's
// likes its likers, over the detail on either device; the comment button starts typing; a touch
// on a row ends it.
TEST_F(PhotoDetail, RowsOpenProfilesAndLikersAndStartOrEndTyping) {
    signIn();
    // The phone goes first because the switch to a tablet is not undone inside the loop.
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        if (pad) ui::Device::current().setPad();
        const QVSPhoto photo = storedPhoto(102);
        struct Case {
            const char* name;
            std::function<void()> ask;
            std::function<bool(const std::shared_ptr<ui::ViewController>&)> opened;
            bool endsTyping;
        };
        // The actions read the detail member when they are called, so they act on the screen
        // opened for their own case. Each check compares the id as well as the class, so the
        // profile of another person does not pass.
        const Case cases[] = {
            {"person", [&] { detail->didSelectUser(QVSUser::userWithId(4)); },
             [](const auto& top) {
                 auto profile = std::dynamic_pointer_cast<QVSUserViewController>(top);
                 return profile && profile->user().userId() == 4;
             },
             true},
            {"likers", [&] { detail->didSelectLikers(photo); },
             [&](const auto& top) {
                 auto likers = std::dynamic_pointer_cast<QVSLikesViewController>(top);
                 return likers && likers->photo().photoId() == photo.photoId();
             },
             false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            open({photo}, 0);
            auto text = detail->addCommentView()->textView();
            detail->didSelectCommentButton(photo);
            EXPECT_TRUE(text->isFirstResponder()) << "the comment button starts typing";
            c.ask();
            settle();
            // For the likers nothing is checked about typing, either way.
            if (c.endsTyping) EXPECT_FALSE(text->isFirstResponder()) << "typing ends";
            // On a tablet the detail sits in the presented sheet, which has a navigation
            // controller of its own, so the fixture's stack would be the wrong place to look.
            auto nav = detail->navigationController();
            ASSERT_TRUE(nav);
            EXPECT_TRUE(c.opened(nav->topViewController())) << "pushed over the detail";
        }
        open({photo}, 0);
        detail->didSelectCommentButton(photo);
        detail->cellTouched();
        EXPECT_FALSE(detail->addCommentView()->textView()->isFirstResponder());
    }
}

// On a phone a like taken by the server redraws the list: the photo's page above the comments
// grows by the likers' line, and an unlike takes the line away again.
TEST_F(PhotoDetail, ThePhoneRedrawsAfterALikeAndAnUnlike) {
    signIn();
    open(storedPhotos({103}), 0);
    // The height is measured only once the requests are quiet, since a late reply could change the
    // page and spoil the comparison.
    drain();
    settle();
    auto table = detail->commentsView();
    ASSERT_TRUE(phone());
    const double before = table->rectForHeaderInSection(Phone::kStripSection).height();
    auto cell = std::dynamic_pointer_cast<QVSPhotosCollectionCell>(
        detail->photosView()->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    // Starting from no likes is what makes the likers' line absent in the first measurement. With
    // a like already there, one more need not make the page taller.
    ASSERT_EQ(QVSPhoto::photoWithId(103).likeCount(), 0);
    ASSERT_TRUE(driver.tap(cell->likeButton()));
    // The request is counted when the peer receives it, which is before the reply has changed the
    // page, so the drain and settle after it are needed before measuring.
    waitUntil([&] { return requestsTo("object/103/like") == 1; });
    drain();
    settle();
    EXPECT_GT(table->rectForHeaderInSection(Phone::kStripSection).height(), before);
    ASSERT_TRUE(driver.tap(cell->likeButton()));
    waitUntil([&] { return requestsTo("object/103/unlike") == 1; });
    drain();
    settle();
    EXPECT_EQ(table->rectForHeaderInSection(Phone::kStripSection).height(), before);
}

TEST_F(PhotoDetail, ThePhoneBarFadesOutBelowTheEndOfTheCommentsAndInWhileTyping) {
    signIn();
    // Photo 102 has seven comments: their end lies far below the bar.
    open(storedPhotos({102}), 0);
    // The rows and the end of the table depend on the comments, so the layout is checked only when
    // the seven are there.
    waitUntil([&] { return detail->comments().size() == 7; });
    auto screen = phone();
    ASSERT_TRUE(screen);
    auto table = detail->commentsView();
    auto bar = detail->addCommentView();
    EXPECT_EQ(detail->commentsSection(), Phone::kCommentsSection);
    EXPECT_EQ(table->numberOfRowsInSection(Phone::kCommentsSection), 7);
    EXPECT_EQ(table->rectForHeaderInSection(Phone::kBarSection).height(), bar->frame().height());
    // The strip is the first section's header, as tall as the photo's long page.
    EXPECT_EQ(detail->photosView()->frame().height(),
              table->rectForHeaderInSection(Phone::kStripSection).height());
    EXPECT_EQ(bar->alpha(), 0);

    struct Step {
        const char* name;
        bool atEnd;
        double alpha;
    };
    // The order matters: the last step leaves the table at the top with the bar hidden, so the
    // typing check after it shows that typing alone brings the bar back.
    for (Step s : {Step{"at the end", true, 1}, Step{"back at the top", false, 0}}) {
        SCOPED_TRACE(s.name);
        table->setContentOffset(s.atEnd ? table->maximumContentOffset() : gfx::Point{0, 0});
        settle();
        EXPECT_EQ(bar->alpha(), s.alpha);
    }
    // Typing (the page's comment button) shows it wherever the table is.
    screen->didSelectCommentButton(detail->currentPhoto());
    settle();
    EXPECT_EQ(bar->alpha(), 1);
    // Strictly above the bottom edge while the keyboard is up. Once typing ends, the bar must sit
    // exactly on that edge again.
    EXPECT_LT(bar->frame().maxY(), detail->view()->bounds().height()) << "over the keyboard";
    bar->textView()->resignFirstResponder();
    settle();
    EXPECT_EQ(bar->frame().maxY(), detail->view()->bounds().height());
    EXPECT_EQ(bar->alpha(), 1) << "the table went to its end for the keyboard";

    // A photo without comments: the end is right under the page, above the bar.
    open(storedPhotos({104}), 0);
    EXPECT_EQ(detail->addCommentView()->alpha(), 1);
}

// On a tablet a comment change of the photo shown asks for the photo again (another photo's
// asks nothing), and the author's name opens the author's profile.
TEST_F(PhotoDetail, TheTabletRefetchesItsPhotoOnItsCommentChangesAndOpensTheAuthor) {
    signIn();
    ui::Device::current().setPad();
    open(storedPhotos({102}), 0);
    auto screen = tablet();
    ASSERT_TRUE(screen);
    // The requests made by opening the screen also go to "object/102". They have to be over before
    // the counts are compared, or one of them would pass for an answer to the notification.
    waitUntil([&] {
        return screen->nameLabel()->text() == "Bo Park" &&
               net::HttpClient::runningTaskCountOfAllClients() == 0;
    });
    drain();
    struct Case {
        const char* type;
        int64_t photoId;
        bool asks;
    };
    // The screen shows 102. The change to 101 must leave the count as it was and the one to 102
    // must raise it, by however many requests.
    for (const Case& c : {Case{"photo-comment", 101, false}, Case{"photo-comment", 102, true}}) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.photoId);
        const int before = requestsTo("object/102");
        base::NotificationCenter::defaultCenter().post(
            kQVSUpdatedObjectNotification, nullptr,
            base::Value::dictionary({{kQVSUpdatedObjectTypeKey, c.type}, {"photoId", c.photoId}}));
        drain();
        EXPECT_EQ(requestsTo("object/102") > before, c.asks);
    }
    ASSERT_TRUE(driver.tap(screen->nameLabel()));
    settle();
    auto nav = detail->navigationController();
    ASSERT_TRUE(nav);
    auto profile = std::dynamic_pointer_cast<QVSUserViewController>(nav->topViewController());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->user().name(), "Bo Park");
}

TEST_F(PhotoDetail, TheTabletStartsOnTheCommentsAndRefetchesLikesOnAnyMismatch) {
    signIn();
    ui::Device::current().setPad();
    // 102: ten newest likers stored of twelve.
    auto shown = storedPhotos({102});
    open(shown, 0);
    auto screen = tablet();
    ASSERT_TRUE(screen);
    // The comments, the panel (drawn when the author's info or picture arrives) and the photo's
    // picture (whose arrival reloads the table): a reply after the tab's tap would fetch the
    // likers again.
    waitUntil([&] {
        return detail->comments().size() == 7 && screen->nameLabel()->text() == "Bo Park" &&
               shown[0].feedImage().localImagePath() &&
               net::HttpClient::runningTaskCountOfAllClients() == 0;
    });
    EXPECT_TRUE(screen->commentsButton()->isSelected());
    EXPECT_FALSE(screen->likesButton()->isSelected());
    EXPECT_EQ(screen->commentsButton()->titleForState(ui::ControlState::Normal).value_or(""),
              "7 comments");
    EXPECT_EQ(screen->likesButton()->titleForState(ui::ControlState::Normal).value_or(""),
              "12 likes");
    EXPECT_EQ(screen->nameLabel()->text(), "Bo Park");
    // Ten likers stored against a count of twelve is already a mismatch here, but the likers are
    // not asked for until their tab is tapped. The tap then makes one request, which brings the
    // list to 12.
    EXPECT_EQ(requestsTo("object/102/likers"), 0);
    ASSERT_TRUE(driver.tap(screen->likesButton()));
    waitUntil([&] {
        return screen->likes().size() == 12 && net::HttpClient::runningTaskCountOfAllClients() == 0;
    });
    EXPECT_EQ(requestsTo("object/102/likers"), 1);
    auto table = detail->commentsView();
    // The same table serves both tabs, so after the tap its section 0 holds likers instead of
    // comments.
    EXPECT_EQ(table->numberOfRowsInSection(0), 12);
    EXPECT_FALSE(table->swipeToDeleteRow(ui::IndexPath::forRow(0, 0))) << "likers never go";

    // More stored than counted: fetched again as well.
    peer->script("object/101", peers::PeerReply::json(kAnnPhotoWithExtraLiker), 1);
    auto extra = storedPhotos({101});
    ASSERT_EQ(extra[0].sortedLikes().size(), 2u);
    open(extra, 0);
    drain();
    screen = tablet();
    EXPECT_EQ(screen->likesButton()->titleForState(ui::ControlState::Normal).value_or(""),
              "1 like");
    EXPECT_EQ(screen->commentsButton()->titleForState(ui::ControlState::Normal).value_or(""),
              "0 comments");
    ASSERT_TRUE(driver.tap(screen->likesButton()));
    waitUntil([&] { return requestsTo("object/101/likers") == 1; });
    drain();
    EXPECT_TRUE(screen->commentsButton()->isEnabled());
    EXPECT_FALSE(detail->commentsView()->isHidden());
}

TEST_F(PhotoDetail, TheTabletLikeCoverFadesInAndOutThenGoes) {
    signIn();
    ui::Device::current().setPad();
    open(storedPhotos({103}), 0);
    auto screen = tablet();
    ASSERT_TRUE(screen);
    drain();
    // Searches the view's direct subviews each time it is called, so it can be used to see the
    // cover appear and go.
    auto covers = [&] {
        std::vector<std::shared_ptr<ui::View>> found;
        for (const auto& v : detail->view()->subviews())
            if (v->accessibilityLabel() == "likeCover") found.push_back(v);
        return found;
    };
    ASSERT_FALSE(screen->likeButton()->isSelected());
    ASSERT_TRUE(driver.tap(screen->likeButton()));
    EXPECT_TRUE(screen->likeButton()->isSelected()) << "at once";
    // A second tap before the reply only turns the button back.
    ASSERT_TRUE(driver.tap(screen->likeButton()));
    EXPECT_FALSE(screen->likeButton()->isSelected());
    // Two taps have been made, yet there is one cover: the second tap adds none.
    ASSERT_EQ(covers().size(), 1u);
    auto cover = covers()[0];
    EXPECT_EQ(cover->center(), detail->photosView()->frame().center());
    EXPECT_EQ(cover->alpha(), 1);
    // Small steps instead of settle, which would jump past the end. The cover is still full at
    // 0.29, its alpha is already set to 0 at 0.31 while it fades, it is still in the view at 0.89,
    // and it is gone by 0.92.
    ui::TestDriver::advance(0.29);
    EXPECT_EQ(cover->alpha(), 1);
    ui::TestDriver::advance(0.02);
    EXPECT_EQ(cover->alpha(), 0) << "fading out";
    EXPECT_EQ(covers().size(), 1u);
    ui::TestDriver::advance(0.58);
    EXPECT_EQ(covers().size(), 1u);
    ui::TestDriver::advance(0.03);
    EXPECT_TRUE(covers().empty());

    waitUntil([&] { return tracker->likes == 1; });
    drain();
    // The second tap came before the reply and sent nothing. The button was off at that point, so
    // its being selected at the end comes from the photo fetched again, which the server holds as
    // liked.
    EXPECT_EQ(requestsTo("object/103/like"), 1);
    EXPECT_NE(std::find(posted.begin(), posted.end(), "photo-like 103"), posted.end());
    EXPECT_TRUE(screen->likeButton()->isSelected()) << "the refetched photo is liked";
}

TEST_F(PhotoDetail, TheTabletFollowsOnlyWhenTheServerAgrees) {
    signIn();
    ui::Device::current().setPad();
    // Cy's photo; Ann does not follow him.
    open(storedPhotos({103}), 0);
    auto screen = tablet();
    ASSERT_TRUE(screen);
    waitUntil([&] { return !screen->followButton()->isHidden(); });
    EXPECT_FALSE(screen->followButton()->isSelected());
    EXPECT_EQ(screen->followButton()->titleForState(ui::ControlState::Normal).value_or(""),
              "Follow");

    // The refusal is scripted for one request, so the first tap on Follow gets it and the second
    // reaches the peer's normal answer.
    peer->script("user/3/follow", peers::PeerReply::json(R"({"status": 9})"), 1);
    posted.clear();
    ASSERT_TRUE(driver.tap(screen->followButton()));
    // A refusal leaves no change to wait for, so the test drains before it checks that nothing was
    // posted and the title is the same.
    drain();
    dismissAlerts();
    EXPECT_FALSE(screen->followButton()->isSelected()) << "a refusal changes nothing";
    EXPECT_EQ(screen->followButton()->titleForState(ui::ControlState::Normal).value_or(""),
              "Follow");
    EXPECT_EQ(detail->photo().user().isFollow(), false);
    EXPECT_TRUE(posted.empty());

    ASSERT_TRUE(driver.tap(screen->followButton()));
    waitUntil([&] { return !posted.empty(); });
    EXPECT_EQ(posted, std::vector<std::string>{"following 3"});
    EXPECT_TRUE(screen->followButton()->isSelected());
    EXPECT_EQ(screen->followButton()->titleForState(ui::ControlState::Normal).value_or(""),
              "Unfollow");
    EXPECT_EQ(screen->followButton()->styleClass(), Tablet::kFollowingClass);
    EXPECT_EQ(detail->photo().user().isFollow(), true);
}

// On a tablet the follow button shows its title whole at its font in every language, upright and
// turned: a longer translation ("Nicht mehr folgen") widens the button. The first language
// follows, so the others show the unfollow title.
TEST_F(PhotoDetail, TheTabletFollowTitlesShowAtTheirFontInEveryLanguage) {
    signIn();
    ui::Device::current().setPad();
    for (const char* language : {"en", "de", "es", "fr", "it", "ru"}) {
        // The language is changed before open, so the new screen is built with its titles.
        QVSLocalizer::localizer()->reloadBundleWithLanguage(language);
        open(storedPhotos({103}), 0);
        auto screen = tablet();
        ASSERT_TRUE(screen);
        waitUntil([&] { return !screen->followButton()->isHidden(); });
        // A reference into the button the screen owns, so it is valid while screen is held and is
        // taken anew for each language.
        auto& button = *screen->followButton();
        const double size = button.titleLabel()->font().pointSize();
        auto expectWhole = [&](const char* when) {
            SCOPED_TRACE(std::string(language) + " " + when + " " + button.currentTitle());
            EXPECT_EQ(button.titleFont().pointSize(), size);
            EXPECT_GE(button.frame().width(), 110);
            EXPECT_TRUE(button.bounds().contains(button.titleRect()));
            EXPECT_TRUE(button.superview()->bounds().contains(button.frame()));
        };
        expectWhole("upright");
        // The window is turned twice in each round, so the check after following and the next
        // language start upright again.
        window->rotate();
        settle();
        expectWhole("turned");
        window->rotate();
        settle();
        if (!button.isSelected()) {
            ASSERT_TRUE(driver.tap(screen->followButton()));
            waitUntil([&] { return button.isSelected(); });
            expectWhole("following");
        }
    }
    // The localizer is shared by the process, and other tests compare English titles such as
    // "Follow" and "7 comments".
    QVSLocalizer::localizer()->reloadBundleWithLanguage("en");
}

TEST_F(PhotoDetail, TheTabletDeletesOwnPhotosAndReportsOthers) {
    signIn();
    ui::Device::current().setPad();
    // Ann's own photo: no follow button, Delete in the sheet; a refusal brings the button back.
    open(storedPhotos({104}), 0);
    auto screen = tablet();
    ASSERT_TRUE(screen);
    drain();
    EXPECT_TRUE(screen->followButton()->isHidden());
    // One refusal, so the first Delete fails and the second, further down, is accepted. The button
    // goes through three states on the way: disabled while the sheet is open, hidden while the
    // deletion runs, and back and enabled after the refusal.
    peer->script("object/104/delete", peers::PeerReply::json(R"({"status": 9})"), 1);
    ASSERT_TRUE(driver.tap(screen->reportButton()));
    EXPECT_FALSE(screen->reportButton()->isEnabled());
    ASSERT_TRUE(screen->reportSheet());
    ASSERT_TRUE(driver.tap("Delete photo"));
    EXPECT_TRUE(screen->reportButton()->isHidden());
    drain();
    dismissAlerts();
    EXPECT_FALSE(screen->reportButton()->isHidden());
    EXPECT_TRUE(screen->reportButton()->isEnabled());
    // Accepted, the only photo goes and the sheet closes.
    ASSERT_TRUE(driver.tap(screen->reportButton()));
    ASSERT_TRUE(driver.tap("Delete photo"));
    // On a tablet the detail is presented from root, so a null presented controller means that it
    // has closed.
    waitUntil([&] { return !root->presentedViewController(); });
    EXPECT_NE(std::find(posted.begin(), posted.end(), "photo-removed 104"), posted.end());

    // Bo's photo: Report; the accepted report closes the screen and hides the button next time.
    open(storedPhotos({102}), 0);
    // open has made a new detail, and the earlier pointer still refers to the closed one for photo
    // 104.
    screen = tablet();
    ASSERT_TRUE(driver.tap(screen->reportButton()));
    ASSERT_TRUE(driver.tap("Cancel"));
    settle();
    EXPECT_TRUE(screen->reportButton()->isEnabled());
    ASSERT_TRUE(driver.tap(screen->reportButton()));
    ASSERT_TRUE(driver.tap("Report"));
    waitUntil([&] { return !root->presentedViewController(); });
    EXPECT_GE(requestsTo("complaint"), 1);
    open(storedPhotos({102}), 0);
    EXPECT_TRUE(tablet()->reportButton()->isHidden());
}

TEST_F(PhotoDetail, TheTabletPanelSitsUnderThePhotoInPortraitAndBesideItInLandscape) {
    signIn();
    auto photos = storedPhotos({102});
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        // setPad comes first in each round and the landscape size is set over it. It must also
        // come before open, which sizes the window from the screen.
        ui::Device::current().setPad();
        if (landscape) ui::Device::current().setScreenSize({1024, 768});
        open(photos, 0);
        auto screen = tablet();
        ASSERT_TRUE(screen);
        gfx::Rect content = detail->contentView()->bounds();
        gfx::Rect strip = detail->photosView()->frame();
        gfx::Rect panel = screen->userView()->frame();
        EXPECT_EQ(strip.width(), strip.height()) << "a square";
        EXPECT_EQ(screen->borderView()->isHidden(), landscape);
        // In landscape the panel fills the width to the right of the square strip. In portrait it
        // is a column 165 wide below the strip, and the comments start at its right edge.
        if (landscape) {
            EXPECT_EQ(panel.minX(), strip.maxX());
            EXPECT_EQ(panel.maxX(), content.width());
            EXPECT_EQ(panel.height(), 110);
            EXPECT_EQ(screen->nameLabel()->textAlignment(), gfx::TextAlignment::Left);
            EXPECT_EQ(screen->nameLabel()->frame().minX(),
                      screen->avatarView()->frame().maxX() + 8);
        } else {
            EXPECT_EQ(panel.minY(), strip.maxY());
            EXPECT_EQ(panel.maxY(), content.height());
            EXPECT_LE(screen->likeButton()->frame().maxY(), screen->reportButton()->frame().minY());
            EXPECT_EQ(panel.width(), 165);
            EXPECT_EQ(screen->nameLabel()->textAlignment(), gfx::TextAlignment::Center);
        }
        EXPECT_EQ(detail->addCommentView()->frame().maxY(), content.height());
        // The list ends exactly where the comment bar begins, and the bar ends at the bottom of
        // the content, so neither covers the other in either orientation.
        EXPECT_EQ(detail->commentsView()->frame().maxY(), detail->addCommentView()->frame().minY());
        EXPECT_GT(detail->commentsView()->frame().height(), 100) << "room for the lists";
        EXPECT_EQ(detail->commentsView()->frame().minX(), landscape ? strip.maxX() : panel.maxX());
        // Lets the replies for this screen come in before the next round replaces it.
        drain();
    }
}

TEST_F(PhotoDetail, TheTabletLeavesDeletionToTheServer) {
    signIn();
    ui::Device::current().setPad();
    // The script has to be in place before storedPhotos fetches 103. Comment 950 then exists on
    // this side but not on the server, which is what makes the deletion below fail.
    peer->script("object/103", peers::PeerReply::json(kDetailPhotoWithComments), 1);
    open(storedPhotos({103}), 0);
    drain();
    auto table = detail->commentsView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    // Bo's comment on Cy's photo offers nothing; Ann's own does, and the server refuses it.
    EXPECT_FALSE(table->swipeToDeleteRow(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(table->swipeToDeleteRow(ui::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(driver.tap("Delete"));
    drain();
    dismissAlerts();
    // The request did go out, so the row stays because the server refused and not because nothing
    // was asked.
    EXPECT_EQ(requestsTo("object/103/comment/950/delete"), 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2) << "the row stays";
    EXPECT_TRUE(posted.empty());
}

TEST_F(PhotoDetail, ThePhoneDeletesACommentByASwipeOnItsRow) {
    signIn();
    open(storedPhotos({101}), 0);
    waitUntil([&] { return detail->comments().size() == 1; });
    // A late reply reloads the list, which would close the swiped row.
    drain();
    // Drives the screen with text commands that find a row or a button by the words it shows, so
    // the comment's exact text matters here.
    ui::TerminalFrontEnd front(std::cout);
    ASSERT_TRUE(front.execute("swipe left \"Strong finish!\""));
    ASSERT_TRUE(front.execute("tap Delete"));
    // The comment leaves the list when the server has accepted the deletion, so the test waits for
    // the empty list before it looks at the request and the rows.
    waitUntil([&] { return detail->comments().empty(); });
    EXPECT_EQ(requestsTo("object/101/comment/801/delete"), 1);
    EXPECT_EQ(detail->commentsView()->numberOfRowsInSection(Phone::kCommentsSection), 0);
}

}  // namespace
