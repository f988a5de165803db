// The home screen's photo strip against the social servers peer and its seeded world.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/core/KeptFile.h"
#include "app/shell/DXSocialView.h"
#include "app/shell/KeptStripPage.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "social/SocialPeer.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSFeed.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSSession.h"
#include "support/HostileNumbers.h"
#include "support/SocialPeerClient.h"

namespace {

// Keeps the ids in the order of the taps. Tests compare the whole list, so a tap reported twice
// fails as well as one naming the wrong photo.
class Recorder : public DXSocialViewDelegate {
  public:
    void didSelectPhoto(const std::shared_ptr<QVSPhoto>& photo) override {
        photoIds.push_back(photo->photoId());
    }
    void didSelectTakePhotoButton() override {}
    std::vector<int64_t> photoIds;
};

// Brings up the peer, then the store, then the strip. The steps are separate methods so that a
// derived fixture can start the peer alone and put files in place before a strip exists.
class PhotoStripFeed : public ::testing::Test {
  protected:
    void SetUp() override {
        startPeer();
        ASSERT_TRUE(QVSCoreData::setup().ok());
        showStrip();
    }
    void startPeer() {
        base::RunLoop::main();
        // Static, so the certificate authority is made once and signs for the peers of later tests
        // too.
        static auto ca = peers::TestCertificateAuthority::create("Photo Strip Test CA");
        peer = peers::SocialPeer::start(ca);
        ASSERT_TRUE(peer);
        // Points the social code at this peer; it has to happen before a strip sends its first
        // request.
        testsupport::useSocialPeer(*peer);
    }
    // Puts the strip on a phone screen 568 high. The delegate is set before the window becomes
    // visible, and once it is shown the strip loads its feed without a call from the test.
    void showStrip() {
        ui::Device::current().setPhone(568);
        strip = DXSocialView::create({});
        auto screen = std::make_shared<ui::ViewController>();
        screen->view()->addSubview(strip);
        strip->setDelegate(recorder);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
    }

    // Cells on screen whose thumbnail is shown.
    int shownThumbnails() const {
        // Brings the cells up to date with the strip's photos first; otherwise visibleCells()
        // could still describe the row before a reload.
        strip->photoCollection()->layoutIfNeeded();
        int shown = 0;
        // Cells of another class are skipped by the cast, and a cell whose picture has not arrived
        // counts as zero.
        for (const auto& cell : strip->photoCollection()->visibleCells())
            if (auto photo = std::dynamic_pointer_cast<DXSocialViewCell>(cell))
                shown += photo->thumbnaiView()->image() != nullptr;
        return shown;
    }
    // Runs the main loop until the condition holds, for at most 20 seconds. A timeout comes back
    // as false, so callers wrap it in ASSERT_TRUE.
    bool wait(const std::function<bool()>& done) {
        return base::RunLoop::main().runUntil(done, 20);
    }
    std::vector<int64_t> shownIds() const {
        std::vector<int64_t> ids;
        for (const auto& photo : strip->photos()) ids.push_back(photo->photoId());
        return ids;
    }

    // Declared before the strip and the window, so it is destroyed after them and the server
    // outlives its client.
    std::unique_ptr<peers::SocialPeer> peer;
    std::shared_ptr<DXSocialView> strip;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

TEST_F(PhotoStripFeed, SignedOutShowsTheWeeksTopThumbnailsAndATapNamesThePhoto) {
    // Twelve photos alone are not enough: the thumbnails come separately, so the wait also asks
    // for a picture in each visible cell.
    ASSERT_TRUE(wait([&] {
        return strip->photos().size() == 12 &&
               shownThumbnails() == int(strip->photoCollection()->visibleCells().size());
    })) << shownThumbnails();
    EXPECT_GE(shownThumbnails(), 2) << "the first ones in the row";
    EXPECT_EQ(strip->photos().front()->photoId(), 102) << "most liked first, as the server sends";
    bool sawTop = false;
    for (const auto& r : peer->requests()) sawTop |= r.path == "/api/v2/feed/top_week";
    EXPECT_TRUE(sawTop);

    // Taps the second photo, because a strip that reported its first one whatever was tapped would
    // pass otherwise.
    const int64_t second = strip->photos()[1]->photoId();
    ASSERT_TRUE(driver.tap("Photo " + std::to_string(second)));
    EXPECT_EQ(recorder->photoIds, std::vector<int64_t>{second});

    // Shown again from the cache at once, pictures included.
    auto again = DXSocialView::create({});
    // The run loop does not turn between this call and the check, so the twelve photos must come
    // from what is already stored.
    again->loadFeed();
    EXPECT_EQ(again->photos().size(), 12u);
}

TEST_F(PhotoStripFeed, AFailedLoadLeavesTheStripEmpty) {
    // Answers the feed requests with a 500. It is put in place before the first wait, so that the
    // strip's request meets it.
    peer->script("feed/*", peers::PeerReply::text("down", 500));
    // Waits for the request first, since a strip that has not asked yet is empty too and would
    // prove nothing.
    ASSERT_TRUE(wait([&] {
        for (const auto& r : peer->requests())
            if (r.path == "/api/v2/feed/top_week") return true;
        return false;
    }));
    // A condition that stays false makes this a plain pause of half a second, time for the failed
    // reply to be handled.
    base::RunLoop::main().runUntil([] { return false; }, 0.5);
    EXPECT_TRUE(strip->photos().empty());
    EXPECT_TRUE(strip->photoCollection()->visibleCells().empty());
}

TEST_F(PhotoStripFeed, SignedInAsSomeoneWhoFollowsPeopleItShowsTheirOwnFeed) {
    ASSERT_TRUE(wait([&] { return shownThumbnails() > 0; }));
    // The row as built: a clear background, no sideways scroll bar, cells of their own.
    const auto& row = *strip->photoCollection();
    EXPECT_EQ(row.backgroundColor(), gfx::Color::clear());
    EXPECT_FALSE(row.showsHorizontalScrollIndicator());
    EXPECT_EQ(strip->photoCollectionLayout().scrollDirection,
              ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    // An ASSERT, because front() on an empty list is undefined.
    ASSERT_FALSE(strip->photoCollection()->visibleCells().empty());
    EXPECT_EQ(strip->photoCollection()->visibleCells().front()->reuseIdentifier(),
              DXSocialViewCell::cellIdentifier());

    QVSSession kept(QVSAppManager::kDefaultSecureStoreKey);
    kept.email = "ann@halvio.test";
    kept.password = peers::SocialPeer::kSeedPassword;
    kept.deviceId = "strip-device";
    // The session has to be saved under the key before the sign-in below, which takes its email
    // and password from there.
    kept.saveToSecureStore();
    bool done = false;
    QVSAppManager::manager()->authorizeWithSecureStoreKey(
        QVSAppManager::kDefaultSecureStoreKey,
        [&](const std::optional<base::Error>&) { done = true; });
    ASSERT_TRUE(wait([&] { return done; }));
    ASSERT_TRUE(QVSAppManager::manager()->isUserAuthorized());
    // The strip still holds the top's photos from before the sign-in, and those could satisfy the
    // next wait, so the request for the own feed is awaited first.
    ASSERT_TRUE(wait([&] {
        for (const auto& r : peer->requests())
            if (r.path == "/api/v2/user/feed") return true;
        return false;
    }));
    ASSERT_TRUE(wait([&] {
        return !strip->photos().empty() && shownThumbnails() > 0 &&
               shownThumbnails() == int(strip->photoCollection()->visibleCells().size());
    }));
    // Her own feed: the photos of ann and of the people she follows, newest first.
    const auto first = strip->photos().front()->photoId();
    ASSERT_TRUE(driver.tap("Photo " + std::to_string(first)));
    EXPECT_EQ(recorder->photoIds, std::vector<int64_t>{first});
}

// Signed out, the strip asks for the week's top; a sign-in meanwhile asks for her own feed.
// Neither has a kept page yet: the top's reply, come first, leaves the strip to the own feed.
TEST_F(PhotoStripFeed, AnEarlierLoadsLateReplyLeavesTheStripToTheLatest) {
    // Both replies are held before the loop turns, so that the two loads can be under way at once
    // and the test decides which reply comes first.
    peer->hold("feed/top_week");
    peer->hold("user/feed");
    ASSERT_TRUE(wait([&] { return peer->heldCount() == 1; }));
    bool signedIn = false;
    QVSAppManager::manager()->authorizeUserWithEmail(
        "ann@halvio.test", peers::SocialPeer::kSeedPassword,
        [&](const std::optional<base::Error>& error) { signedIn = !error; });
    // One held request was the top's; the second is the own feed's, sent once the sign-in was
    // through.
    ASSERT_TRUE(wait([&] { return peer->heldCount() == 2; }));
    EXPECT_TRUE(signedIn);
    // Reads the ids of a feed's first page from the store, not from the strip. That tells when a
    // reply has been taken in even if the strip rightly shows nothing of it.
    auto page = [](int type) {
        std::vector<int64_t> ids;
        for (const auto& object :
             QVSFeed::feedWithType(type, 0, std::nullopt, DXSocialView::kPhotosCount)
                 .sortedPhotos())
            ids.push_back(QVSPhoto(object).photoId());
        return ids;
    };
    peer->release("feed/top_week");
    ASSERT_TRUE(wait([&] { return !page(DXSocialView::kWeekTopFeedType).empty(); }));
    // Gives the strip half a second in which it could wrongly take over the top's page before the
    // own feed arrives.
    base::RunLoop::main().runUntil([] { return false; }, 0.5);
    peer->release("user/feed");
    ASSERT_TRUE(wait([&] { return !page(DXSocialView::kOwnFeedType).empty(); }));
    base::RunLoop::main().runUntil([] { return false; }, 0.5);
    const auto own = page(DXSocialView::kOwnFeedType);
    // Were the two pages equal, the last check could not tell which of them the strip shows.
    EXPECT_NE(own, page(DXSocialView::kWeekTopFeedType));
    EXPECT_EQ(shownIds(), own);
}

// A sign-in that starts after the strip's load but before its fetch goes out (as a launch's saved
// sign-in does while the first screen is drawn): the fetch waits for the sign-in's end, and then
// the own feed is the only page asked for.
TEST_F(PhotoStripFeed, ASignInBegunBeforeTheFetchLeavesTheFetchToItsEnd) {
    strip->loadFeed();  // the page's fetch waits for its turn
    bool signedIn = false;
    QVSAppManager::manager()->authorizeUserWithEmail(
        "ann@halvio.test", peers::SocialPeer::kSeedPassword,
        [&](const std::optional<base::Error>& error) { signedIn = !error; });
    // Checked with no turn of the loop since the load, so the sign-in is known to be under way
    // while the fetch still waits.
    ASSERT_TRUE(QVSAppManager::manager()->isUserAuthorizing());
    ASSERT_TRUE(wait([&] {
        return signedIn && !strip->photos().empty() && shownThumbnails() > 0 &&
               shownThumbnails() == int(strip->photoCollection()->visibleCells().size());
    }));
    // Counts requests instead of looking for one, so a second fetch of the own feed fails as well.
    int top = 0, own = 0;
    for (const auto& r : peer->requests()) {
        top += r.path == "/api/v2/feed/top_week";
        own += r.path == "/api/v2/user/feed";
    }
    EXPECT_EQ(top, 0) << "no page fetched while the sign-in was under way";
    EXPECT_EQ(own, 1);
}

// The week's top page the strip showed last, kept beside the store: a launch draws it before the
// social store opens.
class PhotoStripKeptPage : public PhotoStripFeed {
  protected:
    // Replaces the base SetUp, leaving out the store and the strip: the tests write the kept page
    // first and can then see whether drawing it opened the store.
    void SetUp() override { startPeer(); }
    // An atomic write puts a new file in the old one's place, which changes the inode, so an equal
    // number means the file was not written again. A path that cannot be read gives -1.
    static int64_t inode(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? int64_t(info.st_ino) : -1;
    }
    bool askedForTheTop() const {
        for (const auto& r : peer->requests())
            if (r.path == "/api/v2/feed/top_week") return true;
        return false;
    }
};

TEST_F(PhotoStripKeptPage, ShowsBeforeTheStoreOpensAndTheStoresPageThenReplacesIt) {
    // One photo's thumbnail is cached, the other's not; neither is in the store.
    const std::string cached = peer->contentUrl("kept-1.png");
    ASSERT_TRUE(base::files::createDirectories(
                    base::files::join(base::files::cachesPath(), "QVSocial/images"))
                    .ok());
    auto png = gfx::Image::filled(gfx::Color(1, 0, 0), {8, 8})->pngData();
    ASSERT_TRUE(png);
    // Stored under the path that QVSAppManager derives from the address, which is where a cell
    // looks for it.
    ASSERT_TRUE(base::writeFileAtomically(QVSAppManager::cachedImagePath(cached), *png).ok());
    const std::string notCached = peer->contentUrl("kept-2.png");
    // The peer could serve this picture, so its absence from the cache later shows that it was not
    // asked for, rather than that the download failed.
    peer->setContent("kept-2.png", std::string(png->begin(), png->end()), "image/png");
    ASSERT_TRUE(KeptStripPage::write({{7001, cached}, {7002, notCached}}).ok());

    showStrip();
    strip->loadFeed();
    // Checked without turning the loop: loadFeed() itself puts the kept photos up, in the order of
    // the file and with the store still closed.
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{7001, 7002}));
    EXPECT_TRUE(strip->showsKeptPage());
    EXPECT_FALSE(QVSCoreData::isStoreOpen());
    EXPECT_FALSE(base::files::exists(QVSCoreData::objectStorePath()));
    // Of the two kept cells, the one whose picture was cached shows it; the other stays blank.
    EXPECT_EQ(shownThumbnails(), 1);

    // Once the first screen is up: the store's page (none yet), then the server's.
    ASSERT_TRUE(wait([&] { return strip->photos().size() == 12; }));
    EXPECT_FALSE(strip->showsKeptPage());
    EXPECT_EQ(shownIds().front(), 102);
    EXPECT_FALSE(base::files::exists(QVSAppManager::cachedImagePath(notCached)))
        << "a kept cell asks for nothing";
    // The server's page has by now replaced the two made-up entries in the file, so the next
    // launch would start from these twelve.
    auto kept = KeptStripPage::read();
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 12u);
    EXPECT_EQ(kept->front().photoId, 102);
    EXPECT_EQ(kept->front().thumbnailUrl,
              QVSPhoto(QVSFeed::feedWithType(DXSocialView::kWeekTopFeedType, 0, std::nullopt,
                                             DXSocialView::kPhotosCount)
                           .sortedPhotos()
                           .front())
                  .thumbImage()
                  .url());

    // The same page again writes nothing; a tap on a kept photo names it.
    const int64_t written = inode(KeptStripPage::path());
    auto again = DXSocialView::create({});
    again->loadFeed();
    EXPECT_FALSE(again->showsKeptPage()) << "the store is open";
    EXPECT_EQ(inode(KeptStripPage::path()), written);
}

TEST_F(PhotoStripKeptPage, APageThatCannotBeReadLeavesTheStripToTheStore) {
    const std::string path = KeptStripPage::path();
    // The file streams below do not create folders, so the caches folder must exist first.
    ASSERT_TRUE(base::files::createDirectories(base::files::cachesPath()).ok());
    // Each entry puts something at the page's path that must be refused: wrong content, a file one
    // byte over the cap, a folder, and a symbolic link.
    const std::vector<std::pair<const char*, std::function<void()>>> damaged = {
        {"not a page",
         [&] { std::ofstream(path) << R"({"feed":"top_week","photos":[{"id":0}]})"; }},
        {"past its cap",
         [&] { std::ofstream(path) << std::string(KeptStripPage::kMaxBytes + 1, ' '); }},
        {"a folder", [&] { ASSERT_TRUE(base::files::createDirectories(path).ok()); }},
        {"a link", [&] { ASSERT_EQ(::symlink("/etc/hostname", path.c_str()), 0); }},
    };
    for (const auto& [what, make] : damaged) {
        SCOPED_TRACE(what);
        std::error_code ec;
        // remove_all also takes away the folder an earlier case left, and removes a link without
        // touching its target. The error code keeps a missing path from throwing.
        std::filesystem::remove_all(path, ec);
        make();
        // Drops the store opened by the previous case; otherwise isStoreOpen() would be true
        // before this strip had loaded. The peer and the strip are then made anew.
        base::resetSharedObjects();
        startPeer();
        showStrip();
        strip->loadFeed();
        EXPECT_FALSE(strip->showsKeptPage());
        // With no kept page to draw, the load opens the store at once instead of leaving it for
        // after the first screen.
        EXPECT_TRUE(QVSCoreData::isStoreOpen());
    }
}

TEST_F(PhotoStripKeptPage, ATapOnAKeptPhotoNamesIt) {
    ASSERT_TRUE(KeptStripPage::write({{7001, ""}, {7002, ""}}).ok());
    // Holds back the server's page, which would otherwise replace the kept photos before the tap.
    peer->hold("feed/top_week");
    showStrip();
    strip->loadFeed();
    ASSERT_TRUE(strip->showsKeptPage());
    ASSERT_TRUE(driver.tap("Photo 7002"));
    EXPECT_EQ(recorder->photoIds, std::vector<int64_t>{7002});
}

TEST(KeptStripPageText, OnlyAWeeksTopPageOfValidPhotosIsAPage) {
    const std::string longUrl(KeptStripPage::kMaxUrlBytes + 1, 'u');
    // Thirteen valid photos, one more than the twelve a strip shows, so that the count alone is
    // the reason for refusal.
    std::string thirteen = R"({"feed":"top_week","photos":[)";
    for (int i = 1; i <= 13; ++i)
        thirteen +=
            std::string(i > 1 ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"thumbnail":""})";
    thirteen += "]}";
    // An unknown key such as "more" is ignored, but one bad photo refuses the whole page: an id
    // that is not a positive whole number, or a thumbnail that is missing, null or too long.
    const struct {
        std::string text;
        bool isPage;
    } cases[] = {
        {R"({"feed":"top_week","photos":[{"id":5,"thumbnail":"http://a/5.jpg"}]})", true},
        {R"({"feed":"top_week","photos":[]})", true},
        {R"({"feed":"top_week","photos":[{"id":5,"thumbnail":""}],"more":1})", true},
        {R"({"feed":"own","photos":[]})", false},
        {R"({"photos":[]})", false},
        {R"({"feed":"top_week","photos":{}})", false},
        {R"({"feed":"top_week","photos":[{"id":0,"thumbnail":""}]})", false},
        {R"({"feed":"top_week","photos":[{"id":-3,"thumbnail":""}]})", false},
        {R"({"feed":"top_week","photos":[{"id":5.5,"thumbnail":""}]})", false},
        {R"({"feed":"top_week","photos":[{"id":"5","thumbnail":""}]})", false},
        {R"({"feed":"top_week","photos":[{"id":5}]})", false},
        {R"({"feed":"top_week","photos":[{"id":5,"thumbnail":null}]})", false},
        {R"({"feed":"top_week","photos":[{"id":5,"thumbnail":")" + longUrl + R"("}]})", false},
        {thirteen, false},
        {"[]", false},
        {"", false},
        {R"({"feed":"top_week","photos":[)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        auto page = KeptStripPage::parse(c.text);
        EXPECT_EQ(page.has_value(), c.isPage);
        // Writing a parsed page and parsing it again must give the same page, which keeps text()
        // and parse() in step.
        if (page) EXPECT_EQ(KeptStripPage::parse(KeptStripPage::text(*page)), page);
    }
}

}  // namespace

// A number anywhere in the kept page: the page reads as written or the file is refused.
TEST(KeptStripPageFile, AnyNumberInTheFileReadsOrRefusesIt) {
    for (const auto& number : testing_support::hostileNumbers()) {
        SCOPED_TRACE(number.text.substr(0, 60));
        // The number stands in two places, beside the photos and inside one, both under keys the
        // page does not use. A readable number must change nothing; an unreadable one must still
        // refuse the file.
        const std::string text = R"({"feed":"top_week","shown":)" + number.text +
                                 R"(,"photos":[{"id":7001,"thumbnail":"t.jpg","w":)" + number.text +
                                 "}]}";
        // Writes the raw text past KeptStripPage::write(), which takes photos and so could not put
        // these numbers in the file.
        ASSERT_TRUE(keptfile::write(KeptStripPage::path(), text).ok());
        auto page = KeptStripPage::read();
        if (number.value) {
            ASSERT_TRUE(page);
            ASSERT_EQ(page->size(), 1u);
            EXPECT_EQ((*page)[0].photoId, 7001);
            EXPECT_EQ((*page)[0].thumbnailUrl, "t.jpg");
        } else {
            EXPECT_FALSE(page);
        }
    }
}
