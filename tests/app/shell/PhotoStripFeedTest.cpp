// The home screen's photo strip against the social servers peer and its seeded world.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/shell/DXSocialView.h"
#include "platform/base/RunLoop.h"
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
#include "support/SocialPeerClient.h"

namespace {

class Recorder : public DXSocialViewDelegate {
  public:
    void didSelectPhoto(const std::shared_ptr<QVSPhoto>& photo) override {
        photoIds.push_back(photo->photoId());
    }
    void didSelectTakePhotoButton() override {}
    std::vector<int64_t> photoIds;
};

class PhotoStripFeed : public ::testing::Test {
  protected:
    void SetUp() override {
        base::RunLoop::main();
        static auto ca = peers::TestCertificateAuthority::create("Photo Strip Test CA");
        peer = peers::SocialPeer::start(ca);
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        ASSERT_TRUE(QVSCoreData::setup().ok());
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
        strip->photoCollection()->layoutIfNeeded();
        int shown = 0;
        for (const auto& cell : strip->photoCollection()->visibleCells())
            if (auto photo = std::dynamic_pointer_cast<DXSocialViewCell>(cell))
                shown += photo->thumbnaiView()->image() != nullptr;
        return shown;
    }
    bool wait(const std::function<bool()>& done) {
        return base::RunLoop::main().runUntil(done, 20);
    }

    std::unique_ptr<peers::SocialPeer> peer;
    std::shared_ptr<DXSocialView> strip;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

TEST_F(PhotoStripFeed, SignedOutShowsTheWeeksTopThumbnailsAndATapNamesThePhoto) {
    ASSERT_TRUE(wait([&] {
        return strip->photos().size() == 12 &&
               shownThumbnails() == int(strip->photoCollection()->visibleCells().size());
    })) << shownThumbnails();
    EXPECT_GE(shownThumbnails(), 2) << "the first ones in the row";
    EXPECT_EQ(strip->photos().front()->photoId(), 102) << "most liked first, as the server sends";
    bool sawTop = false;
    for (const auto& r : peer->requests()) sawTop |= r.path == "/api/v2/feed/top_week";
    EXPECT_TRUE(sawTop);

    const int64_t second = strip->photos()[1]->photoId();
    ASSERT_TRUE(driver.tap("Photo " + std::to_string(second)));
    EXPECT_EQ(recorder->photoIds, std::vector<int64_t>{second});

    // Shown again from the cache at once, pictures included.
    auto again = DXSocialView::create({});
    again->loadFeed();
    EXPECT_EQ(again->photos().size(), 12u);
}

TEST_F(PhotoStripFeed, AFailedLoadLeavesTheStripEmpty) {
    peer->script("feed/*", peers::PeerReply::text("down", 500));
    ASSERT_TRUE(wait([&] {
        for (const auto& r : peer->requests())
            if (r.path == "/api/v2/feed/top_week") return true;
        return false;
    }));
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
    ASSERT_FALSE(strip->photoCollection()->visibleCells().empty());
    EXPECT_EQ(strip->photoCollection()->visibleCells().front()->reuseIdentifier(),
              DXSocialViewCell::cellIdentifier());

    QVSSession kept(QVSAppManager::kDefaultSecureStoreKey);
    kept.email = "ann@halvio.test";
    kept.password = peers::SocialPeer::kSeedPassword;
    kept.deviceId = "strip-device";
    kept.saveToSecureStore();
    bool done = false;
    QVSAppManager::manager()->authorizeWithSecureStoreKey(
        QVSAppManager::kDefaultSecureStoreKey,
        [&](const std::optional<base::Error>&) { done = true; });
    ASSERT_TRUE(wait([&] { return done; }));
    ASSERT_TRUE(QVSAppManager::manager()->isUserAuthorized());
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
    peer->hold("feed/top_week");
    peer->hold("user/feed");
    ASSERT_TRUE(wait([&] { return peer->heldCount() == 1; }));
    bool signedIn = false;
    QVSAppManager::manager()->authorizeUserWithEmail(
        "ann@halvio.test", peers::SocialPeer::kSeedPassword,
        [&](const std::optional<base::Error>& error) { signedIn = !error; });
    ASSERT_TRUE(wait([&] { return peer->heldCount() == 2; }));
    EXPECT_TRUE(signedIn);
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
    base::RunLoop::main().runUntil([] { return false; }, 0.5);
    peer->release("user/feed");
    ASSERT_TRUE(wait([&] { return !page(DXSocialView::kOwnFeedType).empty(); }));
    base::RunLoop::main().runUntil([] { return false; }, 0.5);
    const auto own = page(DXSocialView::kOwnFeedType);
    EXPECT_NE(own, page(DXSocialView::kWeekTopFeedType));
    std::vector<int64_t> shown;
    for (const auto& photo : strip->photos()) shown.push_back(photo->photoId());
    EXPECT_EQ(shown, own);
}

}  // namespace
