// The people lists, their rows, find friends and notifications, against the social peer.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <set>

#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/net/HttpClient.h"
#include "platform/store/Context.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSComment.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSFollowing.h"
#include "social/core/QVSLike.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSSession.h"
#include "social/frame/QVSLoaderView.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSScreenMakers.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSAddFriendsCell.h"
#include "social/screens/QVSAddFriendsViewController.h"
#include "social/screens/QVSCommentCell.h"
#include "social/screens/QVSFollowersViewController.h"
#include "social/screens/QVSFollowingViewController.h"
#include "social/screens/QVSLikesViewController.h"
#include "social/screens/QVSNotificationCell.h"
#include "social/screens/QVSNotificationsViewController.h"
#include "social/screens/QVSPhotoDetailViewController.h"
#include "social/screens/QVSUserActionCell.h"
#include "social/screens/QVSUserView.h"
#include "social/screens/QVSUserViewController.h"
#include "social/screens/QVSocialScreens.h"
#include "support/ScreenWaits.h"
#include "support/SocialPeerClient.h"

namespace {

// Keeps one flag in place of drawing anything, so a test can ask at a chosen moment whether the
// screen has its loader running. The fixture owns a single instance and show() hands it to each
// screen, so the flag carries over from one screen to the next unless a test resets it.
struct RecordingLoader : QVSLoaderView {
    void startAnimating() override { running = true; }
    void stopAnimating() override { running = false; }
    bool running = false;
};

// Collects what screens and rows report, in the order reported: people by name, photos by id. Both
// photo callbacks write to the same list, so a test sees that a photo was reported but not through
// which of the two. It serves the notification screens and also the find-friends row, which takes
// the same delegate.
struct Selections : QVSNotificationsDelegate {
    void didSelectUser(const QVSUser& user) override { users.push_back(user.name()); }
    void didSelectPhoto(const QVSPhoto& photo) override { photos.push_back(photo.photoId()); }
    void didSelectPhotoFromNotifications(const QVSPhoto& photo) override {
        photos.push_back(photo.photoId());
    }
    void didChangeNotifications() override { ++changes; }
    std::vector<std::string> users;
    std::vector<int64_t> photos;
    int changes = 0;
};

// Followers that note which rows the table asks for.
struct CountingFollowers : QVSFollowersViewController {
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override {
        // The row is noted before the base class builds the cell, so each request counts, whatever
        // cell comes back. Only the row number is kept, not the section, and the list grows from
        // the first layout on; a test clears it just before the step it wants to measure.
        rows.push_back(ip.row);
        return QVSFollowersViewController::cellForRowAtIndexPath(table, ip);
    }
    std::vector<int> rows;
};

std::shared_ptr<store::Context> context() {
    return QVSCoreData::socialDefaultContext();
}

// Gives the person a name in the local store without asking the server. Small ids such as 2 and 3
// are people the peer's replies also name, while ids such as 7001 belong to people set up for one
// test.
QVSUser storedUser(int64_t id, const std::string& name) {
    QVSUser user = QVSUser::userWithId(id);
    (void)user.object()->set("name", name);
    return user;
}

// Puts a small picture in the image cache as the one at `url`, so a row finds it without a fetch.
void cachePicture(const std::string& url) {
    // The file must sit exactly where the app looks up this URL, so the path comes from the app's
    // own mapping. The directories are made first because an output stream does not create missing
    // ones.
    std::string path = QVSAppManager::cachedImagePath(url);
    (void)base::files::createDirectories(base::files::deletingLastPathComponent(path));
    auto png = gfx::Image::filled(gfx::Color::black(), {8, 8})->pngData();
    // A fatal assertion here leaves only this helper, not the test that called it. Callers
    // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on without a picture in
    // the cache.
    ASSERT_TRUE(png);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the helper returns. Binary mode keeps the PNG bytes from being
    // altered as line endings.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
}

// A stored follow record: `follower` follows `followed`.
QVSFollowing storedFollow(const QVSUser& follower, const QVSUser& followed) {
    // Both people must have an id, since the optionals are dereferenced unchecked. The record
    // carries the ids and the relations: the rows and tests reach the person through "user" in a
    // followers list and "followedUser" in a following list. The creation time is the same
    // constant for each follow, so nothing may rely on the order among several of them.
    auto record = context()->insert(QVSFollowing::kEntityName);
    (void)record->set("userId", *follower.userId());
    (void)record->set("followedUserId", *followed.userId());
    (void)record->set("createdAt", 1768470000.0);
    (void)record->setRelated("user", follower.object());
    (void)record->setRelated("followedUser", followed.object());
    return QVSFollowing(record);
}

// Runs each test against its own peer server. A test usually signs in, puts a screen up with
// show(), then waits in one of three ways: settle() for transitions and layout, waitUntil() for
// something that must happen, drain() for traffic to stop. What the screen asked of the server is
// then read back with requestsTo() and firstRequestTo().
class PeopleScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        base::RunLoop::main();
        // Static, so the certificate authority is made once and shared by the tests of this
        // process, while the peer below is new for each test and starts with an empty request
        // list.
        static auto ca = peers::TestCertificateAuthority::create("People Screens Test CA");
        peer = peers::SocialPeer::start(ca);
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use the peer without checking it. The next line dereferences it already.
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        // The device is global, and some tests turn it into a tablet and leave it so. Setting the
        // phone here brings every test back to the same start.
        ui::Device::current().setPhone(568);
        QVSocialScreens::registerMakers();
        QVSocialCustomization::customization();
    }

    // Signs in with the seed password in two steps: the authorization, then the current user's
    // info. It returns false when the authorization times out or fails, and otherwise tells
    // whether a current user exists at the end. Tests wrap it in ASSERT_TRUE because they go on to
    // use QVSUser::currentUser().
    bool signIn(const std::string& email) {
        bool done = false;
        std::optional<base::Error> error;
        QVSAppManager::manager()->authorizeUserWithEmail(email, peers::SocialPeer::kSeedPassword,
                                                         [&](const std::optional<base::Error>& e) {
                                                             done = true;
                                                             error = e;
                                                         });
        // The expectation only reports a timeout and lets the function go on, so the next line
        // tests `done` again before it trusts that an empty `error` means success.
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
        if (!done || error) return false;
        bool fetched = false;
        // The info request counts as finished even with an error; its outcome is judged only by
        // whether there is a current user on return.
        QVSUser::getCurrentUserInfoWithCompletion(
            [&](const std::optional<base::Error>&, const QVSUser&) { fetched = true; });
        waitUntil([&] { return fetched; });
        return bool(QVSUser::currentUser());
    }

    // A phone window with the screen at the root of a social stack, its loader recorded.
    template <class T>
    std::shared_ptr<T> show(std::shared_ptr<T> screen) {
        (void)screen->view();
        // The recording loader goes in before the window becomes visible, so a start made while
        // the screen appears is recorded.
        screen->setLoader(loader);
        // Being the root of a stack lets a screen push others, which tests then read through the
        // stack's top controller. Calling show() again replaces the stack and the window, as the
        // tests that loop over cases do.
        stack = QVSNavigationController::create(screen);
        // The bounds are read at this moment, so a test that wants a tablet must switch the device
        // before it calls show().
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        settle();
        return screen;
    }
    // Lets transitions end and lays the window out, as a frame drawn would.
    void settle() {
        // Time moves first and layout comes second, so frames are computed from the state the
        // transitions end in.
        ui::TestDriver::advance(1);
        // There is no window in the tests that build single cells and never call show(); for them
        // settling only advances time.
        if (window) window->layoutIfNeeded();
    }
    void waitUntil(const std::function<bool()>& done) {
        // A timeout is reported but does not stop the test. Where later lines depend on the
        // condition, the test asserts it again after the wait.
        EXPECT_TRUE(testsupport::advanceUntil(done));
        settle();
    }
    // Waits until the peer has been quiet for a moment (nothing more is coming).
    void drain() {
        // Quiet is judged by the number of requests received, not by replies still to come. Call
        // it after the expected request has been seen, or it may find quiet before that request
        // was sent; a test with a slow reply waits on the HTTP client's running tasks instead.
        testsupport::advanceUntilQuiet([&] { return peer->requests().size(); });
    }
    // Matches any part of the path, so a short text counts more than one endpoint: "user/1/follow"
    // also matches "user/1/following" and "user/1/followers", though not "user/1/unfollow". The
    // count covers the whole test, so tests that loop compare it with a value taken earlier.
    int requestsTo(const std::string& path) const {
        int n = 0;
        for (const auto& r : peer->requests())
            if (r.path.find(path) != std::string::npos) ++n;
        return n;
    }
    // The position of the first request to the path, or -1.
    int firstRequestTo(const std::string& path) const {
        // Works on its own copy of the list, so the index it returns and the entries it looked at
        // belong to one state even if requests keep arriving. The match is by part of the path, as
        // in requestsTo().
        auto requests = peer->requests();
        for (std::size_t i = 0; i < requests.size(); ++i)
            if (requests[i].path.find(path) != std::string::npos) return int(i);
        return -1;
    }
    template <class T>
    std::vector<std::shared_ptr<T>> visibleCells(ui::TableView& table) {
        // Cells of another class are left out rather than returned as null, so the size of the
        // result is the number of visible rows of type T.
        std::vector<std::shared_ptr<T>> out;
        for (const auto& cell : table.visibleCells())
            if (auto typed = std::dynamic_pointer_cast<T>(cell)) out.push_back(typed);
        return out;
    }

    // Declared first and so destroyed last: the window, the stack and the screens they hold go
    // away while the peer still exists.
    std::unique_ptr<peers::SocialPeer> peer;
    std::shared_ptr<RecordingLoader> loader = std::make_shared<RecordingLoader>();
    std::shared_ptr<QVSNavigationController> stack;
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

// MARK: lists

TEST_F(PeopleScreens, FollowersShowTheLoaderOnlyWhileFewerThan30AreStoredOfADifferentCount) {
    struct Case {
        int stored;
        int count;
        bool loader;
    };
    // The loader needs both conditions at once. 29 stored of 40 is below 30 and differs from the
    // count, so it runs; 30 of 40 is no longer below 30; 29 of 29 and 0 of 0 agree with the count,
    // so there is nothing to wait for.
    const Case cases[] = {{29, 40, true}, {30, 40, false}, {29, 29, false}, {0, 0, false}};
    int64_t owner = 5000;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " of " + std::to_string(c.count));
        // Each case gets a new owner, 5001 to 5004, so the followers stored for one case never add
        // to the rows of the next.
        QVSUser user = storedUser(++owner, "Owner");
        (void)user.object()->set("followerCount", c.count);
        // The follower ids are built from the owner's: 500100 to 500128 for owner 5001, then from
        // 500200 for owner 5002. With at most 30 followers a case, the ranges cannot meet.
        for (int i = 0; i < c.stored; ++i)
            storedFollow(storedUser(owner * 100 + i, "F" + std::to_string(i)), user);
        auto list = std::make_shared<QVSFollowersViewController>();
        list->setUser(user);
        // The loader is shared by the cases, so a flag left from the case before is cleared before
        // the new screen can set it.
        loader->running = false;
        show(list);
        // Read straight after show(), before the test waits for any reply. The rows checked next
        // are therefore the stored followers, not ones the server sent.
        EXPECT_EQ(loader->running, c.loader) << "while the followers are asked";
        EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), c.stored);
        // The followers are asked for in every case, also where no loader shows. Seeing the
        // request first keeps drain() from taking the moment before it for the end of the traffic.
        waitUntil([&] { return requestsTo("user/" + std::to_string(owner) + "/followers") > 0; });
        drain();
        EXPECT_FALSE(loader->running) << "after the reply";
    }
}

// The list belongs to the signed-in user, whose id on the peer is 1. The requests are compared by
// their position in the peer's log and the names by the order of the list's own actions, so both
// orders are part of the test.
TEST_F(PeopleScreens, FollowingIsAskedAfterTheUserInfoAndListsTheFollowedUsers) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    auto list = std::make_shared<QVSFollowingViewController>();
    list->setUser(QVSUser::currentUser());
    show(list);
    waitUntil([&] { return requestsTo("user/1/following") > 0; });
    drain();
    // A missing info request would give -1, which is less than any position and would satisfy the
    // comparison below. This check rules that out first.
    ASSERT_GE(firstRequestTo("user/1/info"), 0);
    EXPECT_LT(firstRequestTo("user/1/info"), firstRequestTo("user/1/following"));
    std::vector<std::string> names;
    // In a following list the person shown is the followed one; the "user" relation would give the
    // owner of the list on each row.
    for (const auto& action : list->actions())
        names.push_back(action.userAtKeyPath("followedUser").name());
    EXPECT_EQ(names, (std::vector<std::string>{"Bo Park", "Dana Cruz", "Fay Okafor"}));
    EXPECT_EQ(list->title(), "Following");
}

TEST_F(PeopleScreens, AFollowingChangeReloadsOnlyTheRowsShowingThatPerson) {
    QVSUser owner = storedUser(6001, "Owner");
    for (auto [id, name] : {std::pair{5, "Ada"}, {7, "Ben"}, {9, "Cai"}})
        storedFollow(storedUser(id, name), owner);
    auto list = std::make_shared<CountingFollowers>();
    list->setUser(owner);
    show(list);
    waitUntil([&] { return requestsTo("user/6001/followers") > 0; });
    drain();
    settle();
    // The three follows share one time, so the list's order among them is not fixed.
    int bensRow = -1;
    // The index in actions() is used as the table row. An action without a user id cannot match,
    // since an empty optional never equals 7.
    for (std::size_t i = 0; i < list->actions().size(); ++i)
        if (list->actions()[i].userAtKeyPath("user").userId() == 7) bensRow = int(i);
    ASSERT_GE(bensRow, 0);
    // Showing the list and taking in the reply have already asked for rows; after this only the
    // effect of the notification is counted.
    list->rows.clear();
    base::NotificationCenter::defaultCenter().post(
        kQVSUpdatedObjectNotification, nullptr,
        base::Value::dictionary({{"type", "following"}, {"userId", 7}}));
    settle();
    // The comparison is strict in two ways: another person's row would add a number, and a second
    // request for Ben's row would repeat it. The braces make a one-element vector holding the row
    // number, not a vector of that length.
    EXPECT_EQ(list->rows, std::vector<int>{bensRow}) << "Ben's row only";
    list->rows.clear();
    // The same person under another type: the type decides whether a row is reloaded, not the id
    // alone.
    base::NotificationCenter::defaultCenter().post(
        kQVSUpdatedObjectNotification, nullptr,
        base::Value::dictionary({{"type", "photo-like"}, {"userId", 7}}));
    EXPECT_TRUE(list->rows.empty());
}

// The photo says it has two likes. With two stored the list has them all and asks nothing; with
// one stored, 1 is less than 2 and the likers are requested. The cases share one photo and one
// store, so the likes are built anew for each.
TEST_F(PeopleScreens, LikersAreAskedOnlyWhenFewerAreStoredThanTheCount) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    struct Case {
        int stored;
        bool asked;
    };
    for (const auto& c : {Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(c.stored);
        // Removes whatever likes the photo has, including those of the case before, so that
        // exactly `stored` of them remain after the loop below.
        for (auto& like : QVSPhoto::photoWithId(101).sortedLikes()) context()->deleteObject(like);
        QVSPhoto photo = QVSPhoto::photoWithId(101);
        (void)photo.object()->set("likeCount", 2);
        // The first like is from user 2, Bo Park, and the second from user 3, Cy Moreau, one
        // second later. The distinct times give the likes a definite order.
        for (int i = 0; i < c.stored; ++i) {
            auto like = context()->insert(QVSLike::kEntityName);
            (void)like->set("createdAt", 1768470000.0 + i);
            (void)like->set("userId", 2 + i);
            (void)like->setRelated("user", storedUser(2 + i, i ? "Cy Moreau" : "Bo Park").object());
            (void)like->setRelated("photo", photo.object());
        }
        // The request log runs through both cases, so only growth beyond this number belongs to
        // the current screen.
        int before = requestsTo("object/101/likers");
        auto list = std::make_shared<QVSLikesViewController>();
        list->setPhoto(photo);
        show(list);
        // One case expects no request at all, so there is no event to wait for; the test can only
        // let the traffic end and then count.
        drain();
        EXPECT_EQ(requestsTo("object/101/likers") > before, c.asked);
        EXPECT_EQ(list->title(), "Likes");
    }
}

// The likers list marks itself for a rebuild on a change of a liker or of the photo's likes made
// elsewhere, and on nothing else; the next appearance rebuilds it.
TEST_F(PeopleScreens, LikersRebuildAfterAChangeOfALikerOrOfTheLikesMadeElsewhere) {
    QVSPhoto photo = QVSPhoto::photoWithId(4101);
    (void)photo.object()->set("likeCount", 1);
    auto like = context()->insert(QVSLike::kEntityName);
    (void)like->set("createdAt", 1768470000.0);
    (void)like->set("userId", 4102);
    (void)like->setRelated("user", storedUser(4102, "Bo Park").object());
    (void)like->setRelated("photo", photo.object());
    auto list = std::make_shared<QVSLikesViewController>();
    list->setPhoto(photo);
    show(list);
    drain();
    // Bo, id 4102, must be the only liker, because the cases below use 4102 for a liker and 4999
    // for somebody who is not one.
    ASSERT_EQ(list->actions().size(), 1u);

    const void* self = list.get();
    // Only the address matters: it is a sender that is certainly not the list. The value is never
    // read.
    const int other = 0;
    struct Case {
        const char* name;
        const char* type;
        const void* sender;
        base::Value info;
        bool rebuilds;
    };
    // Three rules are covered. "following" counts for a liker's id unless the list itself sent it.
    // "user" counts for a liker whoever sent it. "likes" counts for this photo's id unless the
    // list itself sent it. The last case has both a matching person and a matching photo, so only
    // its type can be what rules it out.
    const Case cases[] = {
        {"a liker followed elsewhere", "following", &other,
         base::Value::dictionary({{"userId", 4102}}), true},
        {"a liker followed here", "following", self, base::Value::dictionary({{"userId", 4102}}),
         false},
        {"another person followed", "following", &other,
         base::Value::dictionary({{"userId", 4999}}), false},
        {"a liker changed, even here", "user", self, base::Value::dictionary({{"userId", 4102}}),
         true},
        {"another person changed", "user", &other, base::Value::dictionary({{"userId", 4999}}),
         false},
        {"the photo's likes elsewhere", "likes", &other,
         base::Value::dictionary({{"photoId", 4101}}), true},
        {"the photo's likes here", "likes", self, base::Value::dictionary({{"photoId", 4101}}),
         false},
        {"another photo's likes", "likes", &other, base::Value::dictionary({{"photoId", 4999}}),
         false},
        {"another type", "photo-like", &other,
         base::Value::dictionary({{"userId", 4102}, {"photoId", 4101}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset the first case, which raises the flag, would make the second one fail,
        // as that expects it to stay down.
        list->setNeedsReload(false);
        // The cases are constant, so the type is added to a copy of the dictionary just before it
        // is posted.
        base::Value info = c.info;
        info[kQVSUpdatedObjectTypeKey] = base::Value(c.type);
        base::NotificationCenter::defaultCenter().post(kQVSUpdatedObjectNotification, c.sender,
                                                       info);
        // Read right after the post, with no run loop turn between: the list must raise its flag
        // while the notification is being delivered.
        EXPECT_EQ(list->needsReload(), c.rebuilds);
    }
}

TEST_F(PeopleScreens, APersonsNameInAListOpensTheProfile) {
    QVSUser owner = storedUser(6101, "Owner");
    storedFollow(storedUser(6102, "Dee Ray"), owner);
    auto list = std::make_shared<QVSFollowersViewController>();
    list->setUser(owner);
    show(list);
    drain();
    // The row is found by the text it shows, so this also proves that the stored follower's name
    // is on screen. The profile is then expected on top of the stack that show() made.
    ASSERT_TRUE(driver.tap("Dee Ray"));
    settle();
    auto profile = std::dynamic_pointer_cast<QVSUserViewController>(stack->topViewController());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->user().name(), "Dee Ray");
}

// MARK: rows

TEST_F(PeopleScreens, TheRowsFollowButtonShowsOnlyAKnownStateOfAnotherPerson) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    QVSUser me = QVSUser::currentUser();
    QVSUser known = storedUser(7001, "Known");
    known.setIsFollow(true);
    QVSUser unknown = storedUser(7002, "Unknown");
    // The signed-in user gets a known state too. Otherwise the hidden button in the "own" case
    // could be explained by a missing state instead of by the row showing the viewer.
    me.setIsFollow(false);
    struct Case {
        const char* name;
        QVSUser person;
        bool shown;
    };
    for (const auto& c :
         {Case{"known", known, true}, Case{"unknown", unknown, false}, Case{"own", me, false}}) {
        SCOPED_TRACE(c.name);
        auto cell = std::make_shared<QVSUserActionCell>("row");
        cell->setFrame({0, 0, 320, 54});
        // The person is stored as the follower, which is the side this row shows. For "unknown"
        // nobody has set a follow state, so it is neither true nor false, and the button has
        // nothing to say.
        cell->setUserAction(storedFollow(c.person, storedUser(7100, "Owner")));
        cell->layoutIfNeeded();
        EXPECT_EQ(!cell->followButton()->isHidden(), c.shown);
        if (c.shown) {
            EXPECT_TRUE(cell->followButton()->isSelected());
        }
    }
}

// Both titles show at the button's own font in every language, with room at their sides, in
// the followers' rows and in find friends.
TEST_F(PeopleScreens, TheRowsFollowButtonFitsItsTitlesUnshrunk) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    QVSUser known = storedUser(7001, "Known Person With A Longer Name");
    known.setIsFollow(true);
    // Describes a kind of row by how to build it and how to reach its follow button, so the same
    // measurements run on both. Each `button` function casts without a check and may only be given
    // a cell from the `make` beside it.
    struct Row {
        const char* name;
        std::function<std::shared_ptr<ui::TableViewCell>()> make;
        std::function<std::shared_ptr<ui::Button>(ui::TableViewCell&)> button;
    };
    const Row rows[] = {
        {"follow row",
         [&] {
             auto cell = std::make_shared<QVSUserActionCell>("row");
             cell->setUserAction(storedFollow(known, storedUser(7100, "Owner")));
             return cell;
         },
         [](ui::TableViewCell& c) { return static_cast<QVSUserActionCell&>(c).followButton(); }},
        {"friend row",
         [&] {
             auto cell = std::make_shared<QVSAddFriendsCell>("friend");
             cell->setUser(known);
             return cell;
         },
         [](ui::TableViewCell& c) { return static_cast<QVSAddFriendsCell&>(c).followButton(); }},
    };
    for (const char* language : {"en", "de", "es", "fr", "it", "ru"}) {
        // The language changes before the rows are made, so each cell is built with the new titles
        // rather than having to replace old ones.
        QVSLocalizer::localizer()->reloadBundleWithLanguage(language);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(language) + " " + row.name);
            auto cell = row.make();
            cell->setFrame({0, 0, 320, 54});
            auto button = row.button(*cell);
            // The two states carry different titles, and one may fit where the other does not. The
            // layout is forced after each change so that the frames read below belong to the title
            // just set.
            for (bool selected : {false, true}) {
                button->setSelected(selected);
                cell->setNeedsLayout();
                cell->layoutIfNeeded();
                const gfx::Font styled = button->titleLabel()->font();
                // If the label had shrunk its text to fit, its font would be smaller than the one
                // set on the button. The measurement below uses the label's font, so this check
                // comes first.
                EXPECT_EQ(button->titleFont().pointSize(), styled.pointSize())
                    << button->currentTitle();
                const double ink = gfx::measure(button->currentTitle(), styled).width;
                // Two points of room on each side, four in all: a title 56 points wide needs a
                // button at least 60 wide.
                EXPECT_GE(button->bounds().width() - ink, 2 * 2) << button->currentTitle();
                EXPECT_LE(button->frame().maxX(), cell->contentView()->bounds().width());
            }
        }
    }
}

// Follows the same person first through a list row and then through a find-friends row. The cases
// differ only in the server's answer: Cy, id 3, can be followed, while a follow of Di, id 9999, is
// refused. Both start from a known "not followed", so any change of state comes from the taps.
TEST_F(PeopleScreens, ARowsFollowChangesTheStateOnlyWhenTheServerAccepts) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    // The peer refuses to follow someone it does not know.
    struct Case {
        int64_t id;
        const char* name;
        bool accepted;
    };
    for (const auto& c : {Case{3, "Cy Moreau", true}, Case{9999, "Di Novak", false}}) {
        SCOPED_TRACE(c.name);
        QVSUser person = storedUser(c.id, c.name);
        person.setIsFollow(false);
        int notes = 0;
        auto watch = base::NotificationCenter::defaultCenter().addObserver(
            kQVSUpdatedObjectNotification, [&](const base::Notification&) { ++notes; });
        auto row = std::make_shared<QVSUserActionCell>("row");
        row->setFrame({0, 0, 320, 54});
        row->setUserAction(storedFollow(person, storedUser(7200, "Owner")));
        auto friendRow = std::make_shared<QVSAddFriendsCell>("friend");
        friendRow->setFrame({0, 0, 320, 52});
        friendRow->setUser(person);

        // The handler is called directly because these rows are in no window where a tap could
        // land.
        row->onFollowButton(row->followButton());
        EXPECT_FALSE(row->followButton()->isEnabled()) << "until the reply";
        // The button becoming enabled again is the sign that the reply has been handled, whether
        // it was accepted or refused.
        waitUntil([&] { return row->followButton()->isEnabled(); });
        EXPECT_EQ(row->followButton()->isSelected(), c.accepted);
        // For Cy the state is now true. For Di it is false again, and it must be a known false
        // rather than an empty state, which would hide the button.
        EXPECT_EQ(person.isFollow(), std::optional<bool>(c.accepted));
        EXPECT_EQ(notes, 0) << "the list row announces nothing";

        // The find-friends row: unfollows Cy (accepted), follows Di again (refused). Its
        // location lookup ends first, or its older reply would bring the follow back.
        friendRow->setUser(person);
        drain();
        friendRow->tapFollowButton(friendRow->followButton());
        waitUntil([&] { return friendRow->followButton()->isEnabled(); });
        // Both cases end at false for different reasons: Cy went from true to false by an accepted
        // unfollow, and Di stayed at false because the follow was refused again. Only the number
        // of announcements below tells them apart.
        EXPECT_EQ(person.isFollow(), std::optional<bool>(false));
        EXPECT_FALSE(friendRow->followButton()->isSelected());
        EXPECT_EQ(notes, c.accepted ? 1 : 0) << "only an accepted change is announced";
    }
}

// Cy looks at the people Bo follows, so the single row is Ann and its button shows whether Cy, the
// viewer, follows her. The state is then changed from her profile, from the row itself and by a
// notification, and the same button is read after each.
TEST_F(PeopleScreens, AListRowShowsThePersonsFollowStateAfterItChangedElsewhere) {
    ASSERT_TRUE(signIn("cy@halvio.test"));
    auto list = std::make_shared<QVSFollowingViewController>();
    list->setUser(QVSUser::userWithId(2));
    show(list);
    waitUntil([&] { return requestsTo("user/2/following") > 0; });
    drain();
    settle();
    auto rows = visibleCells<QVSUserActionCell>(*list->tableView());
    ASSERT_EQ(rows.size(), 1u) << "Bo follows Ann";
    auto button = rows[0]->followButton();
    // The row learns the state from Ann's info.
    waitUntil([&] { return !button->isHidden() && button->isSelected(); });
    ASSERT_TRUE(button->isSelected()) << "Cy follows Ann";

    // Unfollowed on her profile: the row says Follow when the list shows again.
    ASSERT_TRUE(driver.tap("Ann Lee"));
    settle();
    auto profile = std::dynamic_pointer_cast<QVSUserViewController>(stack->topViewController());
    ASSERT_TRUE(profile);
    // The profile loads its own data. Waiting here keeps a late reply from changing the button
    // between the check and the tap.
    drain();
    settle();
    ASSERT_TRUE(profile->userView()->followButton()->isSelected());
    ASSERT_TRUE(driver.tap(profile->userView()->followButton()));
    waitUntil([&] { return profile->userView()->followButton()->isEnabled(); });
    drain();
    // Going back without animation makes the list appear again, and it is this appearance, not a
    // tap or a notification from the test, that must bring the row up to date.
    stack->popViewControllerAnimated(false);
    settle();
    drain();
    settle();
    EXPECT_FALSE(button->isSelected());
    // Its tap sends what it says.
    ASSERT_TRUE(driver.tap(button));
    waitUntil([&] { return button->isEnabled(); });
    // Counts paths that end in the given text, because a match anywhere would take
    // "user/1/following" for a follow. The length is compared first: for a shorter path the
    // subtraction would wrap around and give compare() a position past the end.
    auto sent = [&](const std::string& end) {
        int n = 0;
        for (const auto& r : peer->requests())
            if (r.path.size() >= end.size() &&
                r.path.compare(r.path.size() - end.size(), end.size(), end) == 0)
                ++n;
        return n;
    };
    // One follow, from the row, and one unfollow, from the profile. A row still holding the old
    // state would have sent a second unfollow here instead.
    EXPECT_EQ(sent("user/1/follow"), 1);
    EXPECT_EQ(sent("user/1/unfollow"), 1) << "the profile's only";
    EXPECT_TRUE(button->isSelected());

    // A "following" change redraws the rows of that person at once.
    QVSUser::userWithId(1).setIsFollow(false);
    // The state was set in the store without a request, so the row can only learn of it through
    // this notification. It has to read the stored value again, as the notification names the
    // person but not the new state.
    base::NotificationCenter::defaultCenter().post(
        kQVSUpdatedObjectNotification, nullptr,
        base::Value::dictionary({{"type", "following"}, {"userId", 1}}));
    settle();
    EXPECT_FALSE(button->isSelected());
}

// The profile shows its unfollow at once; a follow tapped on the list's row while that unfollow
// is still on its way reaches the server after it, and holds.
TEST_F(PeopleScreens, ARowsFollowTappedWhileTheProfilesUnfollowIsOnItsWayHolds) {
    ASSERT_TRUE(signIn("cy@halvio.test"));
    auto list = std::make_shared<QVSFollowingViewController>();
    list->setUser(QVSUser::userWithId(2));
    show(list);
    waitUntil([&] { return requestsTo("user/2/following") > 0; });
    drain();
    auto rows = visibleCells<QVSUserActionCell>(*list->tableView());
    ASSERT_EQ(rows.size(), 1u) << "Bo follows Ann";
    auto button = rows[0]->followButton();
    waitUntil([&] { return !button->isHidden() && button->isSelected(); });

    ASSERT_TRUE(driver.tap("Ann Lee"));
    settle();
    auto profile = std::dynamic_pointer_cast<QVSUserViewController>(stack->topViewController());
    ASSERT_TRUE(profile);
    drain();
    ASSERT_TRUE(profile->userView()->followButton()->isSelected());
    // The hold is placed before the tap; otherwise the peer could answer the unfollow before the
    // row is tapped, and the two requests would never overlap.
    peer->hold("user/1/unfollow");
    ASSERT_TRUE(driver.tap(profile->userView()->followButton()));
    // Once the peer holds one request, the unfollow has surely reached the server and is still
    // unanswered.
    waitUntil([&] { return peer->heldCount() == 1; });
    EXPECT_FALSE(profile->userView()->followButton()->isSelected()) << "shown at once";
    stack->popViewControllerAnimated(false);
    settle();
    // The row agrees with the profile although no reply has come, so the tap below means "follow"
    // and not a second unfollow.
    ASSERT_FALSE(button->isSelected());
    ASSERT_TRUE(driver.tap(button));
    EXPECT_FALSE(button->isEnabled()) << "until the reply";
    // Time for the follow to reach the server; it must not overtake the unfollow.
    auto follows = [&] {
        int n = 0;
        // Each matching path adds one, as true counts as 1. The match is on the end of the path,
        // so requests for the following list are not taken for follows.
        for (const auto& r : peer->requests()) n += r.path.ends_with("/user/1/follow");
        return n;
    };
    (void)base::RunLoop::main().runUntil([&] { return follows() > 0; }, 1);
    // The wait above stops early if a follow arrives and otherwise runs for a full second; its
    // result is ignored because running out of time is the wanted outcome. Zero here means that
    // the follow waits for the unfollow's reply.
    EXPECT_EQ(follows(), 0);
    peer->release("user/1/unfollow");
    // Both conditions are needed: the peer holds nothing any more, and the row has handled the
    // reply to its own follow.
    waitUntil([&] { return button->isEnabled() && peer->heldCount() == 0; });
    drain();
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(QVSUser::userWithId(1).isFollow(), std::optional<bool>(true));

    // The server agrees: Ann's info, asked afresh, says Cy follows her.
    bool fetched = false;
    // The local state alone would not show in which order the server took the two requests. If the
    // unfollow had been applied last, this fresh info would set the state back to false.
    QVSUser::userWithId(1).getUserInfoWithCompletion(
        [&](const std::optional<base::Error>&) { fetched = true; });
    waitUntil([&] { return fetched; });
    EXPECT_EQ(QVSUser::userWithId(1).isFollow(), std::optional<bool>(true));
    EXPECT_TRUE(button->isSelected());
}

TEST_F(PeopleScreens, AReusedRowDropsALateAvatar) {
    std::string url = "http://127.0.0.1:1/late-avatar.png";
    // Passes a fatal failure inside the helper on to this test, which makes no sense without the
    // cached file.
    ASSERT_NO_FATAL_FAILURE(cachePicture(url));
    QVSUser pictured = storedUser(7301, "Pictured");
    (void)pictured.object()->set("pictureUrl", url);
    pictured.setIsFollow(false);
    QVSUser plain = storedUser(7302, "Plain");
    plain.setIsFollow(false);
    QVSUser owner = storedUser(7300, "Owner");
    // Both rows ask for the same picture at once; the kept one shows when it has come.
    auto kept = std::make_shared<QVSUserActionCell>("row");
    auto reused = std::make_shared<QVSUserActionCell>("row");
    for (const auto& cell : {kept, reused}) {
        cell->setFrame({0, 0, 320, 54});
        cell->setUserAction(storedFollow(pictured, owner));
    }
    // The row changes person before the run loop has had a turn, so a picture delivered through
    // the loop comes when the row already shows someone else.
    reused->setUserAction(storedFollow(plain, owner));
    // True only for a view that has an image and whose image is the placeholder. A view with no
    // image at all gives false, which is why the kept row is also checked for having an image.
    auto missing = [](const std::shared_ptr<QVSUserActionCell>& cell) {
        const auto image = cell->avatarView()->image();
        return image && image->name() == QVSUserView::kNoPhotoImage;
    };
    // The kept row is the control: it shows that the picture really loads. Without it the reused
    // row would pass even if nothing had ever arrived.
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return !missing(kept); }, 20));
    (void)base::RunLoop::main().runUntil([] { return false; }, 0.5);
    // The extra half second above lets a delivery to the reused row land after the kept row's.
    // Only then does the placeholder mean that the late picture was dropped.
    settle();
    EXPECT_TRUE(kept->avatarView()->image());
    EXPECT_FALSE(missing(kept));
    EXPECT_TRUE(missing(reused)) << "the late picture of the first person";
}

// A person with no picture shows the same placeholder in every row and header that shows people:
// the followers' rows, find friends, a comment and the profile.
TEST_F(PeopleScreens, APersonWithoutAPictureShowsThePlaceholderEverywhere) {
    QVSUser plain = storedUser(7402, "No Picture");
    plain.setIsFollow(false);
    QVSUser owner = storedUser(7400, "Owner");
    auto comment = context()->insert(QVSComment::kEntityName);
    (void)comment->set("text", "Nice");
    (void)comment->set("createdAt", 1768470000.0);
    (void)comment->setRelated("user", plain.object());
    // Builds one kind of row or header for the person and returns just its image view. The shared
    // pointer keeps that view alive after the cell, a local of the function, has gone out of
    // scope.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ui::ImageView>()> show;
    };
    const Case cases[] = {
        {"follow row",
         [&] {
             auto cell = std::make_shared<QVSUserActionCell>("row");
             cell->setFrame({0, 0, 320, 54});
             cell->setUserAction(storedFollow(plain, owner));
             return cell->avatarView();
         }},
        {"find friends row",
         [&] {
             auto cell = std::make_shared<QVSAddFriendsCell>("friend");
             cell->setFrame({0, 0, 320, 60});
             cell->setUser(plain);
             return cell->avatarView();
         }},
        {"comment row",
         [&] {
             auto cell = QVSCommentCell::create("comment");
             cell->setFrame({0, 0, 320, 65});
             cell->setComment(QVSComment(comment));
             return cell->avatarView();
         }},
        {"profile header",
         [&] {
             auto header = QVSUserView::create(QVSUserView::kStylePhone);
             header->setUser(plain);
             return header->profileImage();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto avatar = c.show();
        settle();
        ASSERT_TRUE(avatar->image());
        // Compared by the image's name, so a different picture that merely looks alike would not
        // pass.
        EXPECT_EQ(avatar->image()->name(), QVSUserView::kNoPhotoImage);
    }
}

// MARK: find friends

TEST_F(PeopleScreens, FindFriendsWithoutAFacebookIdSearches) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    auto screen = show(std::make_shared<QVSAddFriendsViewController>());
    EXPECT_EQ(screen->style(), QVSAddFriendsViewController::kStyleSearch);
    EXPECT_EQ(screen->title(), "Find friends");
    // The absence of requests means something only after the screen has had time to send them.
    drain();
    EXPECT_EQ(requestsTo("user/search"), 0) << "nothing is searched before Search";
    EXPECT_EQ(requestsTo("user/facebook_friends"), 0);
}

TEST_F(PeopleScreens, FacebookFriendsListUnderTheHeaderAndFollowAllMarksOnlyAcceptedRows) {
    ASSERT_TRUE(signIn("bo@halvio.test"));
    // Set before the screen is made, since the id decides which style the screen takes. Without
    // one, as in the test before, it opens as a plain search.
    QVSAppManager::manager()->session()->facebookAppUserId = "fb-2";
    // Three friends on the network: Ann (followed already), Cy, and Di whom the server does not
    // know (its follow is refused).
    peer->script("user/facebook_friends", peers::PeerReply::json(R"({"status": 0, "payload": {
        "id": 2, "name": "Bo Park", "users": [
          {"facebook_id": "fb-1", "is_follow": true, "user": {"id": 1, "name": "Ann Lee"}},
          {"facebook_id": "fb-3", "is_follow": false, "user": {"id": 3, "name": "Cy Moreau"}},
          {"facebook_id": "fb-9", "is_follow": false, "user": {"id": 9999, "name": "Di Novak"}}]}})"));
    // The reply waits until the loading state has been looked at.
    peer->hold("user/facebook_friends");
    auto screen = show(std::make_shared<QVSAddFriendsViewController>());
    EXPECT_EQ(screen->style(), QVSAddFriendsViewController::kStyleFacebook);
    // While the reply is held the loader runs and the content is hidden. Releasing the reply below
    // has to end this state, which friendsLoaded() reports.
    EXPECT_TRUE(loader->running);
    EXPECT_TRUE(screen->contentView()->isHidden());
    peer->release("user/facebook_friends");
    waitUntil([&] { return screen->friendsLoaded(); });
    EXPECT_FALSE(loader->running);
    ASSERT_EQ(screen->knownFriends().size(), 3u);
    auto& table = *screen->tableView();
    EXPECT_EQ(table.rectForHeaderInSection(0).size.height, 80);

    // The text "/follow" also matches paths such as "/following", so the test counts the growth
    // from here and not the total.
    int before = requestsTo("/follow");
    ASSERT_TRUE(driver.tap("followAllButton"));
    // Two of the three friends are not followed yet, Cy and Di, so exactly two requests are due. A
    // third would mean that Ann was followed again.
    waitUntil([&] { return requestsTo("/follow") == before + 2; });
    drain();
    EXPECT_EQ(requestsTo("user/1/follow"), 0) << "Ann is followed already";
    std::map<std::string, std::optional<bool>> follows;
    for (const auto& person : screen->knownFriends()) follows[person.name()] = person.isFollow();
    // Looking up a name that is not in the map would create an empty optional, which equals
    // neither true nor false. A missing friend therefore fails these checks just as a wrong state
    // does.
    EXPECT_EQ(follows["Cy Moreau"], std::optional<bool>(true));
    EXPECT_EQ(follows["Di Novak"], std::optional<bool>(false)) << "refused";
}

// The search field in its container across a phone, or in a 440-point column in the middle of
// a tablet, with the list 5 points under the container; the container holds the whole field.
TEST_F(PeopleScreens, FindFriendsLaysTheFieldAndTheListOutByDevice) {
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        // The phone comes first, since nothing in the loop switches back from the tablet; the next
        // test's SetUp does.
        if (pad) ui::Device::current().setPad();
        auto screen = show(std::make_shared<QVSAddFriendsViewController>());
        const gfx::Size area = screen->contentView()->bounds().size;
        auto container = screen->searchBar()->superview();
        ASSERT_TRUE(container);
        // The difference is cut to a whole number before it is halved, and the halving drops a
        // remainder, so the column starts on a whole point. For an area 1025 wide, 585 / 2 gives
        // 292 and not 292.5.
        const double x = pad ? double(int(area.width - 440) / 2) : 0;
        const double width = pad ? 440 : area.width;
        const double top = pad ? 26 : 7;
        EXPECT_EQ(container->frame().origin, (gfx::Point{x, 0}));
        EXPECT_EQ(container->frame().width(), width);
        // The field is inset 9 points on both sides, so in the 440-point column it is 422 wide.
        // Only its distance from the top depends on the device.
        EXPECT_EQ(screen->searchBar()->frame(), (gfx::Rect{9, top, width - 18, 28}));
        EXPECT_GE(container->frame().height(), top + 28) << "the field inside its container";
        const double y = container->frame().maxY() + 5;
        // The list has the container's left edge and width and takes all the height that is left,
        // so its bottom is the bottom of the content view.
        EXPECT_EQ(screen->tableView()->frame(), (gfx::Rect{x, y, width, area.height - y}));
    }
}

// A follow changed elsewhere redraws the rows of that person only.
TEST_F(PeopleScreens, FindFriendsRedrawsTheRowsOfAPersonWhoseFollowChanged) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    // Both people come back as followed, so both rows start with a selected button and a redraw
    // after an unfollow will be visible.
    peer->script("user/search", peers::PeerReply::json(R"({"status": 0, "payload": {
        "id": 1, "name": "Ann Lee", "users": [
          {"is_follow": true, "user": {"id": 2, "name": "Bo Park"}},
          {"is_follow": true, "user": {"id": 3, "name": "Cy Moreau"}}]}})"));
    auto screen = show(std::make_shared<QVSAddFriendsViewController>());
    ASSERT_TRUE(driver.type("searchBar", "o"));
    driver.pressReturn(screen->searchBar());
    waitUntil([&] { return screen->friendsLoaded() && screen->knownFriends().size() == 2; });
    // Finds the cell by the name it shows, so the test does not depend on the order of the
    // results. It is called anew for each check, because a reload may put a different cell in the
    // row.
    auto row = [&](const std::string& name) -> std::shared_ptr<QVSAddFriendsCell> {
        for (int i = 0; i < 2; ++i) {
            auto cell = std::dynamic_pointer_cast<QVSAddFriendsCell>(
                screen->tableView()->cellForRowAtIndexPath({0, i}));
            if (cell && cell->nameLabel()->text() == name) return cell;
        }
        return nullptr;
    };
    ASSERT_TRUE(row("Bo Park") && row("Cy Moreau"));
    ASSERT_TRUE(row("Bo Park")->followButton()->isSelected());
    ASSERT_TRUE(row("Cy Moreau")->followButton()->isSelected());
    // Both states change in the store but only Bo is announced below. Cy's button still showing
    // the old state is what proves that his row was not redrawn.
    for (int64_t id : {2, 3}) QVSUser::userWithId(id).setIsFollow(false);
    base::NotificationCenter::defaultCenter().post(
        kQVSUpdatedObjectNotification, nullptr,
        base::Value::dictionary({{kQVSUpdatedObjectTypeKey, "following"}, {"userId", 2}}));
    settle();
    EXPECT_FALSE(row("Bo Park")->followButton()->isSelected()) << "Bo's row redrawn";
    EXPECT_TRUE(row("Cy Moreau")->followButton()->isSelected()) << "Cy's row left as it was";
}

TEST_F(PeopleScreens, SearchNeverListsTheViewerAndTheClearButtonEmptiesTheListForGood) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    // The reply contains the viewer herself, id 1, beside Bo. Two people come from the server and
    // only one may reach the list.
    peer->script("user/search", peers::PeerReply::json(R"({"status": 0, "payload": {
        "id": 1, "name": "Ann Lee", "users": [
          {"is_follow": false, "user": {"id": 1, "name": "Ann Lee"}},
          {"is_follow": true, "user": {"id": 2, "name": "Bo Park"}}]}})"));
    auto screen = show(std::make_shared<QVSAddFriendsViewController>());
    EXPECT_EQ(screen->searchBar()->autocorrectionType(), ui::TextAutocorrectionType::No);
    EXPECT_EQ(screen->searchBar()->autocapitalizationType(), ui::TextAutocapitalizationType::None);
    ASSERT_TRUE(driver.type("searchBar", "bo"));
    driver.pressReturn(screen->searchBar());
    waitUntil([&] { return screen->friendsLoaded(); });
    ASSERT_EQ(screen->knownFriends().size(), 1u);
    EXPECT_EQ(screen->knownFriends()[0].name(), "Bo Park");
    EXPECT_EQ(QVSAddFriendsViewController::lastSearch(), "bo");
    EXPECT_EQ(screen->searchBar()->rightViewMode(), ui::TextFieldViewMode::Always);

    // Clearing has to do more than empty the field: the last search is remembered by the class,
    // and an appearance that ran it again would fill the list once more.
    ASSERT_TRUE(driver.tap("clearButton"));
    EXPECT_TRUE(screen->knownFriends().empty());
    EXPECT_EQ(screen->searchBar()->text(), "");
    int searches = requestsTo("user/search");
    // The appearance callbacks are called by hand, as if the user had come back to the screen. The
    // count taken just before shows whether they search.
    screen->viewWillAppear(false);
    screen->viewDidAppear(false);
    drain();
    EXPECT_EQ(requestsTo("user/search"), searches) << "a later appearance searches nothing";
    EXPECT_TRUE(screen->knownFriends().empty());
}

TEST_F(PeopleScreens, SearchOnTheFacebookScreenOpensASearchWhoseTextComesBack) {
    ASSERT_TRUE(signIn("cy@halvio.test"));
    QVSAppManager::manager()->session()->facebookAppUserId = "fb-3";
    auto screen = show(std::make_shared<QVSAddFriendsViewController>());
    // The screen must report the friends as loaded even when there are none, as is the case for
    // Cy; an empty result ends the waiting too.
    waitUntil([&] { return screen->friendsLoaded(); });
    ASSERT_TRUE(driver.type("searchBar", "ann"));
    // On a screen of the Facebook style, Return does not search in place. It pushes a second
    // controller of the search style that has this one as its parent and starts with the typed
    // text.
    driver.pressReturn(screen->searchBar());
    settle();
    auto search =
        std::dynamic_pointer_cast<QVSAddFriendsViewController>(stack->topViewController());
    ASSERT_TRUE(search);
    EXPECT_EQ(search->style(), QVSAddFriendsViewController::kStyleSearch);
    EXPECT_EQ(search->parent(), screen);
    waitUntil([&] { return search->friendsLoaded(); });
    EXPECT_EQ(requestsTo("user/search"), 1) << "searched at once";
    ASSERT_EQ(search->knownFriends().size(), 1u);
    EXPECT_EQ(search->knownFriends()[0].name(), "Ann Lee");

    // The pushed screen's field already holds "ann", so typing " lee" makes it "ann lee". That
    // whole text has to come back to the first screen.
    ASSERT_TRUE(driver.type(search->searchBar(), " lee"));
    search->backButtonTouched(nullptr);
    settle();
    EXPECT_EQ(stack->topViewController(), screen);
    EXPECT_EQ(screen->searchBar()->text(), "ann lee");
    // Only the text returns. The first screen keeps its own list and does not take over the person
    // found by the search.
    EXPECT_EQ(screen->knownFriends().size(), 0u) << "cy has no Facebook friends on the peer";
}

TEST_F(PeopleScreens, AFriendsPlaceLookupNeverUndoesAFollowMadeMeanwhile) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    peer->script("user/search", peers::PeerReply::json(R"({"status": 0, "payload": {
        "id": 1, "name": "Ann Lee", "users": [
          {"is_follow": false, "user": {"id": 3, "name": "Cy Moreau"}}]}})"));
    // The row asks for Cy's place: that reply was computed before the follow and comes after
    // it, after the place asked again when the row was redrawn for the follow.
    auto stale = peers::PeerReply::json(R"({"status": 0, "payload": {
        "id": 3, "name": "Cy Moreau", "is_follow": false}})");
    // Two seconds leave room for the follow and the second lookup to finish before this older
    // answer arrives.
    stale.delaySeconds = 2;
    peer->script("user/3/info", stale, 1);
    auto screen = show(std::make_shared<QVSAddFriendsViewController>());
    ASSERT_TRUE(driver.type("searchBar", "cy"));
    driver.pressReturn(screen->searchBar());
    waitUntil([&] { return screen->friendsLoaded(); });
    // The lookup must be on its way before the tap, so that its answer describes the time before
    // the follow.
    waitUntil([&] { return requestsTo("user/3/info") == 1; });
    auto rows = visibleCells<QVSAddFriendsCell>(*screen->tableView());
    ASSERT_EQ(rows.size(), 1u);
    auto button = rows[0]->followButton();
    ASSERT_FALSE(button->isSelected());
    ASSERT_TRUE(driver.tap(button));
    waitUntil([&] { return button->isEnabled() && button->isSelected(); });
    // drain() would not do here: the delayed reply causes no new request, so the peer looks quiet
    // while it is still due. Waiting until no HTTP task runs covers it.
    ASSERT_TRUE(base::RunLoop::main().runUntil(
        [] { return net::HttpClient::runningTaskCountOfAllClients() == 0; }, 20));
    settle();
    // One lookup when the row first showed Cy and one when it was redrawn for the follow. The
    // older reply says "not followed" and comes last, yet the state below must stay true.
    ASSERT_EQ(requestsTo("user/3/info"), 2);
    QVSUser cy = QVSUser::userWithId(3);
    EXPECT_EQ(cy.isFollow(), std::optional<bool>(true));
    EXPECT_TRUE(button->isSelected());
    // So the next tap unfollows.
    ASSERT_TRUE(driver.tap(button));
    waitUntil([&] { return button->isEnabled(); });
    EXPECT_EQ(requestsTo("user/3/unfollow"), 1);
    EXPECT_FALSE(button->isSelected());
}

TEST_F(PeopleScreens, AFriendsNameSitsSixPointsHigherOverAPlace) {
    auto cell = std::make_shared<QVSAddFriendsCell>("friend");
    cell->setFrame({0, 0, 320, 52});
    double ascender = cell->nameLabel()->font().ascender();
    struct Case {
        const char* location;
        double lift;
    };
    for (const auto& c : {Case{"Lisbon", 6}, Case{"", 0}}) {
        SCOPED_TRACE(c.location);
        // The ids become 7406 and 7400, so each case has its own person and no place is left over
        // from the other.
        QVSUser person = storedUser(7400 + int(c.lift), "Eve");
        person.setLocation(std::string(c.location));
        // The same cell is used for both cases, with the place first, so the second case also
        // checks that the lift is taken back.
        cell->setUser(person);
        cell->layoutIfNeeded();
        EXPECT_EQ(QVSAddFriendsCell::baseline(), 28);
        // The top of the label is the baseline less the font's ascender, less the lift, rounded up
        // to a whole point. With an ascender of 15.4 that is 7 over a place, from 6.6, and 13
        // without one, from 12.6. The lift is a whole number, so rounding leaves the difference at
        // exactly 6.
        EXPECT_EQ(cell->nameLabel()->frame().y(), std::ceil(28 - ascender - c.lift));
        EXPECT_EQ(cell->locationLabel()->text(), c.location);
    }
}

// A find-friends row's picture and name each tell its delegate of the person shown.
TEST_F(PeopleScreens, AFriendsPictureAndNameOpenThatPerson) {
    auto cell = std::make_shared<QVSAddFriendsCell>("friend");
    cell->setFrame({0, 0, 320, 52});
    auto selections = std::make_shared<Selections>();
    cell->setDelegate(selections);
    cell->setUser(storedUser(7450, "Eve Stone"));
    // A cell by itself cannot be tapped through the driver, so a plain controller puts it in a
    // window. show() is not used because it expects a screen that takes a loader.
    auto screen = std::make_shared<ui::ViewController>();
    screen->view()->addSubview(cell);
    window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    settle();
    ASSERT_TRUE(driver.tap(cell->avatarView()));
    ASSERT_TRUE(driver.tap(cell->nameLabel()));
    // Two equal entries, one for each tap. A single one would mean that either the picture or the
    // name did not respond.
    EXPECT_EQ(selections->users, (std::vector<std::string>{"Eve Stone", "Eve Stone"}));
}

// MARK: notifications

class Notifications : public PeopleScreens {
  protected:
    // A stored notification for the signed-in user.
    QVSNotification notice(const std::string& type, const std::string& text, double age,
                           const QVSUser& from, std::optional<int64_t> photoId = {},
                           QVSUser target = {}) {
        // `age` is in seconds before the present, read from the app's clock, so a larger age makes
        // an older notification. Without a target the notification is addressed to the current
        // user, so a test has to sign in first. Without a photo id the photo relation is left
        // unset.
        auto record = context()->insert(QVSNotification::kEntityName);
        (void)record->set("type", type);
        (void)record->set("text", text);
        (void)record->set("createdAt", base::Clock::current()->now().seconds() - age);
        (void)record->setRelated("user", from.object());
        (void)record->setRelated("targetUser", (target ? target : QVSUser::currentUser()).object());
        if (photoId) (void)record->setRelated("photo", QVSPhoto::photoWithId(*photoId).object());
        return QVSNotification(record);
    }
};

TEST_F(Notifications, TypeTextsLinkTheNamesAndTheAction) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    QVSUser bo = storedUser(2, "Bo Park");
    QVSUser cy = storedUser(3, "Cy Moreau");
    auto look = QVSNotificationCell::Look::fromStylesheet();
    struct Case {
        const char* type;
        const char* text;
        std::string shown;
        std::vector<std::string> links;
    };
    // A "like" without text is written from its type and the sender's name. A "top" text is put
    // into new words and links nothing. An unknown type keeps its text as it is, with both names
    // and the closing question linked: user/0 is the sender, user/1 the target.
    const Case cases[] = {
        // Only the acting user's name is in the text.
        {"like", "", "Bo Park liked your photo", {"action://user/0"}},
        {"top",
         "You got 3 place in Female photo top (120 by gender)",
         "Your photo took place 3 in the top (120 by gender)",
         {}},
        {"unknown",
         "Bo Park and Cy Moreau met. Friend him?",
         "Bo Park and Cy Moreau met. Friend him?",
         {"action://user/0", "action://user/1", "action://friendUser"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Cy is the target in every case, yet the "like" gets no link to him: a name is linked
        // only where it appears in the shown text.
        auto n = notice(c.type, c.text, 60, bo, {}, cy);
        auto shown = QVSNotificationCell::shownText(n, look);
        EXPECT_EQ(shown.text.string(), c.shown);
        // The links are compared as a list, so their order counts as well as their number.
        std::vector<std::string> links;
        for (const auto& link : shown.links) links.push_back(link.url);
        EXPECT_EQ(links, c.links);
    }
}

TEST_F(Notifications, LinksAndPicturesOpenTheRightThing) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    QVSUser bo = storedUser(2, "Bo Park");
    QVSUser cy = storedUser(3, "Cy Moreau");
    auto selections = std::make_shared<Selections>();
    struct LinkCase {
        const char* url;
        std::vector<std::string> users;
    };
    auto row = std::make_shared<QVSNotificationCell>("n", gfx::Rect{0, 0, 320, 72});
    row->setDelegate(selections);
    row->setNotification(
        notice("unknown", "Bo Park and Cy Moreau met. Friend him?", 60, bo, {}, cy));
    // The number in the link picks the person: 0 the sender, 1 the target. Nobody stands behind 2,
    // and a link with another scheme is not an action of the row, so neither reports anything.
    // "friendUser" leads to the sender.
    for (const auto& c :
         {LinkCase{"action://user/0", {"Bo Park"}}, LinkCase{"action://user/1", {"Cy Moreau"}},
          LinkCase{"action://friendUser", {"Bo Park"}}, LinkCase{"action://user/2", {}},
          LinkCase{"http://user/0", {}}}) {
        SCOPED_TRACE(c.url);
        selections->users.clear();
        // The callback is called as the label would call it, which allows addresses that no shown
        // text would contain.
        row->attributedLabelDidSelectLinkWithURL(*row->attributedLabel(), c.url);
        EXPECT_EQ(selections->users, c.users);
    }
    struct PhotoCase {
        const char* type;
        std::optional<int64_t> photo;
        bool opens;
    };
    // Two things are needed for a photo to open: a type that allows it, as "like" and "comment"
    // do, and a photo on the notification. "top" has the photo but not the type; the last case has
    // the type but not the photo.
    for (const auto& c : {PhotoCase{"like", 101, true}, PhotoCase{"comment", 101, true},
                          PhotoCase{"top", 101, false}, PhotoCase{"like", std::nullopt, false}}) {
        SCOPED_TRACE(std::string(c.type) + (c.photo ? " with a photo" : " without one"));
        selections->photos.clear();
        // One row serves all the cases, so the final one also checks that the photo of the
        // notification before it is no longer there to be opened.
        row->setNotification(notice(c.type, "", 60, bo, c.photo));
        // The picture is named as the feed names a photo; a tap by that name opens it.
        EXPECT_EQ(row->rightView()->accessibilityLabel(), c.photo ? "Photo 101" : "");
        // This driver hides the fixture's and searches only inside the row, which is not part of
        // any window.
        ui::TestDriver driver(row);
        // Without a photo the picture has no name to tap by, so the handler is called directly and
        // must cope with having nothing to open.
        if (c.photo)
            EXPECT_TRUE(driver.tap("Photo 101"));
        else
            row->onRightViewSelected();
        EXPECT_EQ(selections->photos.size(), c.opens ? 1u : 0u);
    }
}

// On a phone the screen itself pushes what was selected; on a tablet it passes the selection to
// its delegate. The phone runs first because the switch to the tablet is not undone within the
// loop.
TEST_F(Notifications, APhotoOpensTheDetailOnAPhoneAndGoesToTheDelegateOnATablet) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    QVSUser bo = storedUser(2, "Bo Park");
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        if (tablet) ui::Device::current().setPad();
        auto selections = std::make_shared<Selections>();
        auto screen = std::make_shared<QVSNotificationsViewController>();
        screen->setDelegate(selections);
        show(screen);
        screen->didSelectPhoto(QVSPhoto::photoWithId(101));
        screen->didSelectUser(bo);
        settle();
        if (tablet) {
            EXPECT_EQ(selections->photos, std::vector<int64_t>{101});
            EXPECT_EQ(selections->users, std::vector<std::string>{"Bo Park"});
        } else {
            // The photo was selected first, so its detail sits directly above the root at index 1
            // and the profile of the person selected next is on top of it.
            auto detail = std::dynamic_pointer_cast<QVSPhotoDetailViewController>(
                stack->viewControllers().at(1));
            ASSERT_TRUE(detail);
            ASSERT_EQ(detail->photos().size(), 1u);
            EXPECT_EQ(detail->photos()[0].photoId(), 101);
            EXPECT_EQ(stack->topViewController()->className(), "QVSUserViewController");
            EXPECT_TRUE(selections->photos.empty());
        }
        waitUntil([&] { return requestsTo("object/101") > 0; });
        // Lets the requests of this pass end before the next show() replaces the window and the
        // stack.
        drain();
    }
}

TEST_F(Notifications, RowHeightsFitTheShownTextAndLikesAreAtLeast72High) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    QVSUser bo = storedUser(2, "Bo Park");
    auto look = QVSNotificationCell::Look::fromStylesheet();
    const double width = 320;
    const double minimum = 44;
    std::string words = "Bo Park kept a streak of seven short workouts going all week long";
    struct Case {
        const char* type;
        std::string text;
        int lines;
    };
    // The texts grow by repeating one sentence, so each is expected to need one line more than the
    // one before. `lines` is a lower limit: the checks ask that the label has room for at least
    // that many, not for exactly that many.
    const Case cases[] = {
        {"follow", "", 1},
        {"like", "", 1},
        {"unknown", words, 2},
        {"unknown", words + ", " + words, 3},
        {"unknown", words + ", " + words + ", " + words, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.empty() ? c.type : c.text);
        auto n = notice(c.type, c.text, 60, bo);
        // The height is computed without a cell, and a row is then built at just that height. This
        // ties the calculation to the real layout: if the two drift apart, the text or the time
        // below it no longer fits.
        double height = QVSNotificationCell::heightForNotification(n, width, minimum, look);
        auto row = std::make_shared<QVSNotificationCell>("n", gfx::Rect{0, 0, width, height});
        row->setNotification(n);
        row->layoutIfNeeded();
        auto label = row->attributedLabel();
        double lineHeight = look.text.font->lineHeight();
        // One point is allowed for rounding. With a line height of 17, four lines need 68 points
        // and 67 are accepted.
        EXPECT_GE(label->frame().size.height, c.lines * lineHeight - 1) << "the text is whole";
        EXPECT_LE(row->timeLabel()->frame().maxY(), height) << "the time line fits";
        if (std::string(c.type) == "like") {
            EXPECT_GE(height, 72);
        }
    }
}

// A row reused for a notification from someone without a picture never shows the picture of
// the person it showed before, even when that picture arrives later.
TEST_F(Notifications, AReusedRowDropsALateAvatar) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    std::string url = "http://127.0.0.1:1/late-notice-avatar.png";
    ASSERT_NO_FATAL_FAILURE(cachePicture(url));
    QVSUser pictured = storedUser(7501, "Pictured");
    (void)pictured.object()->set("pictureUrl", url);
    QVSUser plain = storedUser(7502, "Plain");
    auto kept = std::make_shared<QVSNotificationCell>("row", gfx::Rect{0, 0, 320, 72});
    auto reused = std::make_shared<QVSNotificationCell>("row", gfx::Rect{0, 0, 320, 72});
    for (const auto& cell : {kept, reused})
        cell->setNotification(notice("follow", "", 10, pictured));
    // Switched before the run loop turns, so the picture requested for the first person can only
    // arrive when the row already stands for the second.
    reused->setNotification(notice("follow", "", 20, plain));
    EXPECT_TRUE(
        base::RunLoop::main().runUntil([&] { return bool(kept->avatarView()->image()); }, 20));
    (void)base::RunLoop::main().runUntil([] { return false; }, 0.5);
    settle();
    EXPECT_TRUE(kept->avatarView()->image());
    // The row may show either no image or the placeholder for a person without a picture; only
    // another image fails. The wait above is for the row that kept its person, which shows that a
    // picture does arrive.
    const auto shown = reused->avatarView()->image();
    EXPECT_TRUE(!shown || shown->name() == QVSUserView::kNoPhotoImage)
        << "the earlier person's picture came too late";
}

// A tablet's list carries its own title over the rows; a phone's leaves it to the bar.
TEST_F(Notifications, OnlyATabletsListHasATitleHeader) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        if (pad) ui::Device::current().setPad();
        auto list = QVSNotificationsTableView::create({0, 0, 320, 565});
        auto& table = *list->table();
        // Both the height and the view must agree that a phone has no header: a height of 0 here
        // and no view below.
        EXPECT_EQ(list->heightForHeaderInSection(table, 0), std::optional<double>(pad ? 44 : 0));
        auto header = list->viewForHeaderInSection(table, 0);
        if (!pad) {
            EXPECT_FALSE(header);
            continue;
        }
        ASSERT_TRUE(header);
        EXPECT_EQ(header->frame(), (gfx::Rect{0, 0, 320, 44}));
        EXPECT_EQ(header->backgroundColor(), gfx::Color::white());
        // The order of the subviews matters, as the checks below take the label from index 0 and
        // the line from index 1.
        ASSERT_EQ(header->subviews().size(), 2u);
        auto label = std::dynamic_pointer_cast<ui::Label>(header->subviews()[0]);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), "Notifications");
        EXPECT_EQ(label->styleClass(), QVSNotificationsTableView::kHeaderLabelClass);
        EXPECT_EQ(label->numberOfLines(), 0);
        EXPECT_EQ(label->center(), (gfx::Point{160, 22}));
        // One device pixel in points. At a scale of 2 that is 0.5, so the line begins at 43.5 and
        // ends exactly at the header's lower edge of 44.
        const double pixel = 1 / ui::Device::current().scale();
        auto line = header->subviews()[1];
        EXPECT_EQ(line->frame(), (gfx::Rect{0, 44 - pixel, 320, pixel}));
        EXPECT_EQ(line->backgroundColor(), gfx::Color::from8Bit(229, 229, 229));
        EXPECT_TRUE(line->isOpaque());
    }
}

// Rows count as read only if they were filled, and only once the screen is left. The test
// therefore looks at the flags twice, with the screen open and after another one has been pushed
// over it.
TEST_F(Notifications, LeavingMarksOnlyTheFilledRowsReadSavesAndTellsTheDelegate) {
    ASSERT_TRUE(signIn("ann@halvio.test"));
    QVSUser bo = storedUser(2, "Bo Park");
    // Thirty rows are more than one screen fills, which leaves some that were never shown. Their
    // ages run from 100 to 129 seconds, so they have a definite order.
    for (int i = 0; i < 30; ++i) notice("follow", "", 100 + i, bo);
    auto selections = std::make_shared<Selections>();
    auto screen = std::make_shared<QVSNotificationsViewController>();
    screen->setDelegate(selections);
    show(screen);
    auto& table = *screen->table();
    std::size_t total = table.notifications().size();
    ASSERT_GE(total, 30u);
    // Taken before leaving, while it stands for what was on screen. The checks that follow make
    // sure it is neither nothing nor everything, or the comparison at the end would prove little.
    std::size_t filled = table.showedNotifications().size();
    EXPECT_GT(filled, 0u);
    EXPECT_LT(filled, total) << "only the rows on screen were filled";
    for (const auto& n : table.notifications()) EXPECT_FALSE(n.isOld()) << "not while open";

    // Pushing any other controller makes the screen disappear, and that is what triggers the
    // marking.
    stack->pushViewController(std::make_shared<ui::ViewController>(), false);
    settle();
    int old = 0;
    for (const auto& n : table.notifications()) old += n.isOld();
    // Compares numbers only: as many notifications are old as rows were filled. The delegate must
    // have heard of it once, not once for each row.
    EXPECT_EQ(std::size_t(old), filled);
    EXPECT_EQ(selections->changes, 1);
    // With no unsaved changes left in the context, the read marks have been written and do not
    // wait for some later save.
    EXPECT_FALSE(context()->hasChanges()) << "saved";
}

}  // namespace
