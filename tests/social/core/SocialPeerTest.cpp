#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/net/HttpClient.h"
#include "platform/net/MultipartFormData.h"
#include "platform/svc/RecordingFacebookSession.h"
#include "platform/ui/AlertView.h"
#include "social/SocialPeer.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSComplaint.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSFeed.h"
#include "social/core/QVSImageCache.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSObjectRequest.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSSecureStore.h"
#include "social/core/QVSSession.h"
#include "social/core/QVSUser.h"
#include "support/SocialPeerClient.h"

namespace {

// Starts a request whose handler takes an optional error; its error once it answered.
std::optional<base::Error> waitFor(const std::function<void(QVSUser::ErrorCompletion)>& start) {
    bool done = false;
    std::optional<base::Error> error;
    start([&](const std::optional<base::Error>& e) {
        done = true;
        error = e;
    });
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
    return error;
}

// Deletes a comment; whether its handler ran once the exchange is over.
bool deleteComment(QVSComment comment) {
    bool deleted = false;
    comment.deleteCommentWithHandler([&] { deleted = true; });
    EXPECT_TRUE(base::RunLoop::main().runUntil(
        [&] { return deleted || net::HttpClient::runningTaskCountOfAllClients() == 0; }, 20));
    base::RunLoop::main().advance(1);
    return deleted;
}

// The application's social client against the social servers peer and its seeded world.
class SocialPeerWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        base::RunLoop::main();
        static auto ca = peers::TestCertificateAuthority::create("Social Peer Test CA");
        // The peer keeps the test's clock: its world is dated back from the test's now.
        peer = peers::SocialPeer::start(ca, [] { return base::Clock::current()->now().seconds(); });
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        ASSERT_TRUE(QVSCoreData::setup().ok());
    }

    std::optional<base::Error> signIn(const std::string& email, const std::string& password) {
        bool done = false;
        std::optional<base::Error> error;
        QVSAppManager::manager()->authorizeUserWithEmail(email, password,
                                                         [&](const std::optional<base::Error>& e) {
                                                             done = true;
                                                             error = e;
                                                         });
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
        return error;
    }

    std::pair<std::optional<base::Error>, QVSFeed> load(const std::string& path) {
        bool done = false;
        std::pair<std::optional<base::Error>, QVSFeed> out;
        QVSFeed::loadFeedWithPath(path, {{"count", 20}},
                                  [&](const std::optional<base::Error>& e, const QVSFeed& f) {
                                      done = true;
                                      out = {e, f};
                                  });
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
        return out;
    }

    std::unique_ptr<peers::SocialPeer> peer;
};

TEST_F(SocialPeerWorld, SignInAndFetchAFeed) {
    auto signedOut = load("feed/top_day");
    ASSERT_TRUE(signedOut.first);
    EXPECT_EQ(signedOut.first->code(), QVSErrorNoCredentials);

    auto wrong = signIn("ann@halvio.test", "nope");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->domain(), kQVSSOErrorDomain);
    EXPECT_EQ(wrong->code(), 2);

    ASSERT_FALSE(signIn("Ann@Halvio.test", peers::SocialPeer::kSeedPassword));
    EXPECT_EQ(QVSUser::currentUser().name(), "Ann Lee");
    EXPECT_EQ(QVSUser::currentUser().photoCount(), std::optional<std::int64_t>(2));

    auto [error, page] = load("feed/top_day");
    ASSERT_FALSE(error) << error->description();
    ASSERT_TRUE(page);
    EXPECT_EQ(page.feedId(), "feed/top_day?count=20");
    auto photos = page.sortedPhotos();
    ASSERT_EQ(photos.size(), 20u) << "a page of the 48";
    EXPECT_EQ(photos[0]->intValue("photoId"), 101);
    EXPECT_EQ(photos[0]->relatedCount("likes"), 2u);
    EXPECT_EQ(photos[0]->relatedCount("comments"), 1u);
    EXPECT_EQ(photos[0]->relatedCount("images"), 2u);
    EXPECT_EQ(photos[0]->related("user")->stringValue("name"), "Ann Lee");
    // The feed went to the social server, the sign-in to the SSO server.
    bool sawFeed = false;
    for (const auto& r : peer->requests())
        if (r.path == "/api/v2/feed/top_day")
            sawFeed = r.header("host").rfind(peers::SocialPeer::kSocialHost, 0) == 0;
    EXPECT_TRUE(sawFeed);
}

TEST_F(SocialPeerWorld, AFailedFeedLeavesNoEmptyPage) {
    ASSERT_FALSE(signIn("bo@halvio.test", peers::SocialPeer::kSeedPassword));
    struct Case {
        const char* name;
        peers::PeerReply reply;
        std::int64_t code;
    };
    const Case cases[] = {
        {"status 3", peers::PeerReply::json(R"({"status": 3, "message": "user_banned"})"), 3},
        {"no status", peers::PeerReply::json(R"({"payload": {}})"), QVSErrorNoStatus},
        {"not JSON", peers::PeerReply::text("<html>"), -1011},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer->script("feed/random", c.reply, 1);
        auto [error, page] = load("feed/random");
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), c.code);
        EXPECT_FALSE(QVSFeed::feedWithId("feed/random?count=20"));
    }
}

std::vector<std::int64_t> photoIdsOf(const QVSFeed& page) {
    std::vector<std::int64_t> ids;
    for (const auto& photo : page.sortedPhotos()) ids.push_back(photo->intValue("photoId"));
    return ids;
}

std::size_t stored(const char* entity, store::Predicate predicate) {
    auto found =
        QVSCoreData::socialDefaultContext()->count(store::FetchRequest(entity).where(predicate));
    return found.ok() ? *found : 0;
}

TEST_F(SocialPeerWorld, AProfilesPhotosPageByTwelveWithTheLastCursor) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    peer->addPhotos(3, 20);  // Cy: 21 photos
    ASSERT_FALSE(waitFor([](auto done) { QVSFeed::getPhotosForUser(3, std::nullopt, 12, done); }));
    QVSFeed first = QVSFeed::userPhotosFromId(std::nullopt, 3, 12);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.feedId().rfind("user/3/objects?", 0), 0u) << first.feedId();
    EXPECT_EQ(photoIdsOf(first).size(), 12u);
    EXPECT_TRUE(first.hasMorePhotos());

    std::string cursor = first.sortedPhotos().back()->stringValue("fromId");
    ASSERT_FALSE(cursor.empty());
    ASSERT_FALSE(waitFor([&](auto done) { QVSFeed::getPhotosForUser(3, cursor, 12, done); }));
    QVSFeed second = QVSFeed::userPhotosFromId(cursor, 3, 12);
    ASSERT_TRUE(second);
    EXPECT_NE(second.feedId(), first.feedId());
    EXPECT_EQ(photoIdsOf(second).size(), 9u);
    EXPECT_FALSE(second.hasMorePhotos());
    for (auto id : photoIdsOf(second)) {
        auto firstIds = photoIdsOf(first);
        EXPECT_EQ(std::count(firstIds.begin(), firstIds.end(), id), 0) << id;
    }

    std::vector<std::string> cursors;
    for (const auto& r : peer->requests()) {
        if (r.path != "/api/v2/user/3/objects") continue;
        EXPECT_EQ(r.param("count"), "12");
        EXPECT_EQ(r.param("object_type"), "photo");
        EXPECT_TRUE(r.param("gender").empty());
        cursors.push_back(r.param("from_id"));
    }
    EXPECT_EQ(cursors, (std::vector<std::string>{"", cursor}));
}

TEST_F(SocialPeerWorld, AUserPhotosReplyDropsPhotosNoPageHolds) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    // The day's top holds the two newest photos, 101 and 102; Ann's page holds 101 and 104.
    ASSERT_FALSE(
        waitFor([](auto done) { QVSFeed::loadFeedWithType(7, 0, std::nullopt, 2, done); }));
    ASSERT_FALSE(waitFor([](auto done) { QVSFeed::getPhotosForUser(1, std::nullopt, 12, done); }));
    EXPECT_EQ(photoIdsOf(QVSFeed::userPhotosFromId(std::nullopt, 1, 12)),
              (std::vector<std::int64_t>{101, 104}));

    ASSERT_TRUE(peer->removePhoto(104));
    ASSERT_TRUE(peer->removePhoto(101));
    ASSERT_FALSE(waitFor([](auto done) { QVSFeed::getPhotosForUser(1, std::nullopt, 12, done); }));
    EXPECT_TRUE(photoIdsOf(QVSFeed::userPhotosFromId(std::nullopt, 1, 12)).empty());
    using store::Predicate;
    EXPECT_EQ(stored("QVSPhoto", Predicate::eq("photoId", 104)), 0u);
    EXPECT_EQ(stored("QVSImage", Predicate::endsWith("url", "/photo_104.jpg")), 0u);
    // Still on the day's top page.
    EXPECT_EQ(stored("QVSPhoto", Predicate::eq("photoId", 101)), 1u);
    EXPECT_EQ(stored("QVSImage", Predicate::endsWith("url", "/photo_101.jpg")), 1u);
    // The same clean-up is in the store file.
    auto context = QVSCoreData::socialDefaultContext();
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(SocialPeerWorld, TheNearbyFeedSendsTheLocationOfItsFirstPage) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    struct Step {
        const char* name;
        std::optional<svc::Location> known;  // the app manager's location before the step
        std::optional<std::string> fromId;
        std::optional<std::pair<double, double>> sent;  // lat, lng
    };
    const Step steps[] = {
        {"first page, no location", std::nullopt, std::nullopt, std::nullopt},
        {"later page", svc::Location{52.5, 13.25}, "104", std::nullopt},
        {"first page", std::nullopt, std::nullopt, std::pair(52.5, 13.25)},
        {"later page keeps it", svc::Location{48.125, 11.5}, "104", std::pair(52.5, 13.25)},
        {"a new first page", std::nullopt, std::nullopt, std::pair(48.125, 11.5)},
    };
    auto manager = QVSAppManager::manager();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.known) manager->locationManagerDidUpdateToLocation(*step.known, 10);
        auto fromId = step.fromId;
        ASSERT_FALSE(
            waitFor([&](auto done) { QVSFeed::loadFeedWithType(3, 0, fromId, 12, done); }));
        const peers::PeerRequest* last = nullptr;
        auto requests = peer->requests();
        for (const auto& r : requests)
            if (r.path == "/api/v2/feed/nearby") last = &r;
        ASSERT_TRUE(last);
        if (!step.sent) {
            EXPECT_TRUE(last->param("lat").empty());
            EXPECT_TRUE(last->param("lng").empty());
            continue;
        }
        EXPECT_DOUBLE_EQ(std::stod(last->param("lat")), step.sent->first);
        EXPECT_DOUBLE_EQ(std::stod(last->param("lng")), step.sent->second);
        // The location is not part of the page's id.
        EXPECT_TRUE(QVSFeed::feedWithType(3, 0, fromId, 12));
        EXPECT_EQ(QVSFeed::feedWithType(3, 0, fromId, 12).feedId().find("lat"), std::string::npos);
    }
}

}  // namespace

namespace {

TEST_F(SocialPeerWorld, ImagesAreCachedUnderAHashOfTheirWholeUrl) {
    auto manager = QVSAppManager::manager();
    std::string base = "http://127.0.0.1:" + std::to_string(peer->imagesPort()) + "/images/";
    struct Case {
        const char* name;
        std::string url;
        bool cached;
    };
    const Case cases[] = {
        {"picture", base + "photo_101.jpg", true},
        {"store's name", base + "Social_v2.sqlite", true},
        {"missing", base + "missing.jpg", false},
        {"cut short", base + "cut.jpg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool done = false;
        std::optional<base::Error> error;
        manager->loadImageWithUrl(c.url, [&](const std::optional<base::Error>& e) {
            done = true;
            error = e;
        });
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
        EXPECT_EQ(!error, c.cached);
        std::string path = QVSAppManager::cachedImagePath(c.url);
        EXPECT_EQ(base::files::exists(path), c.cached);
        EXPECT_EQ(base::files::deletingLastPathComponent(path),
                  base::files::join(base::files::cachesPath(), "QVSocial/images"));
    }
    // The image named like the store went into the image folder; the store is untouched.
    EXPECT_TRUE(base::files::exists(QVSCoreData::objectStorePath()));
    EXPECT_NE(QVSAppManager::cachedImagePath(base + "a/x.jpg"),
              QVSAppManager::cachedImagePath(base + "b/x.jpg"));
}

// Pictures past the cache's bound go least recently used first, on a worker: a picture looked
// at stays, the oldest unused go, and what is not the cache's own (a temporary, a link) stays.
TEST_F(SocialPeerWorld, ThePictureCacheKeepsToItsBoundLeastRecentlyUsedFirst) {
    auto manager = QVSAppManager::manager();
    auto cache = QVSImageCache::shared();
    const std::string base =
        "http://127.0.0.1:" + std::to_string(peer->imagesPort()) + "/images/photo_";
    // One picture under many addresses: every file is as large as the others.
    auto url = [&](int n) { return base + std::to_string(8 * n + 1) + ".jpg"; };
    auto load = [&](int n) {
        bool done = false;
        manager->loadImageWithUrl(url(n), [&](const std::optional<base::Error>& e) {
            EXPECT_FALSE(e);
            done = true;
        });
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
    };
    auto trimmed = [&] {
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !cache->isTrimming(); }, 20));
    };
    auto path = [&](int n) { return QVSAppManager::cachedImagePath(url(n)); };
    // Six pictures, a minute apart, the first the oldest.
    for (int n = 1; n <= 6; ++n) load(n);
    trimmed();
    const auto start = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (int n = 1; n <= 6; ++n)
        std::filesystem::last_write_time(path(n), start + std::chrono::minutes(n));
    const std::uint64_t picture = base::files::fileSize(path(1)).value_or(0);
    ASSERT_GT(picture, 0u);
    const std::string folder = QVSImageCache::folder();
    ASSERT_TRUE(base::writeFileAtomically(folder + "/download.tmp", std::string(4096, 'x')).ok());
    std::filesystem::create_symlink(path(2), folder + "/" + std::string(64, 'b'));

    // Room for four; the oldest is looked at again, then a seventh comes.
    cache->setCapacity(4 * picture);
    ASSERT_TRUE(QVSAppManager::cachedImageFile(url(1)));
    load(7);
    trimmed();
    std::vector<int> kept;
    for (int n = 1; n <= 7; ++n)
        if (base::files::exists(path(n))) kept.push_back(n);
    EXPECT_EQ(kept, (std::vector<int>{1, 5, 6, 7}));
    EXPECT_LE(base::files::folderSize(folder) - 4096, cache->capacity());
    EXPECT_TRUE(base::files::exists(folder + "/download.tmp"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/" + std::string(64, 'b')));
}

// A link in the picture folder's place leads out of the home: a trim through it removes nothing.
TEST(PictureCacheTrim, RemovesNothingThroughALinkInTheFoldersPlace) {
    const std::string outside = base::files::join(base::files::home(), "../outside-pictures");
    ASSERT_TRUE(base::files::createDirectories(outside).ok());
    const std::string picture = base::files::join(outside, std::string(64, 'a'));
    ASSERT_TRUE(base::writeFileAtomically(picture, std::string(4096, 'x')).ok());
    const std::string link = base::files::join(base::files::cachesPath(), "images-link");
    ASSERT_TRUE(base::files::createDirectories(base::files::cachesPath()).ok());
    std::filesystem::create_symlink(outside, link);
    EXPECT_EQ(QVSImageCache::trimFolder(link, 0), 0u);
    EXPECT_TRUE(base::files::exists(picture));
    std::error_code ec;
    std::filesystem::remove_all(outside, ec);
}

TEST_F(SocialPeerWorld, AFailedImageWriteIsReported) {
    std::string folder = base::files::join(base::files::cachesPath(), "QVSocial");
    ASSERT_TRUE(base::files::createDirectories(base::files::cachesPath()).ok());
    // A file where the image folder should be: the write cannot happen.
    ASSERT_TRUE(base::writeFileAtomically(folder, std::string("x")).ok());
    bool done = false;
    std::optional<base::Error> error;
    QVSAppManager::manager()->loadImageWithUrl(
        "http://127.0.0.1:" + std::to_string(peer->imagesPort()) + "/images/photo_102.jpg",
        [&](const std::optional<base::Error>& e) {
            done = true;
            error = e;
        });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
    EXPECT_TRUE(error);
}

}  // namespace

namespace {

class RecordingUploadDelegate : public PhotoUploadDelegate {
  public:
    void photoUploadStarted() override { heard.push_back("started"); }
    void photoUploadFinished() override { heard.push_back("finished"); }
    void photoUploadFailed() override { heard.push_back("failed"); }
    std::vector<std::string> heard;
};

TEST_F(SocialPeerWorld, UploadAddsThePhotoThenComments) {
    auto manager = QVSAppManager::manager();
    base::Data jpeg{0xff, 0xd8, 0xff, 0xe0, 1, 2, 3};
    bool done = false;
    std::optional<base::Error> error;
    QVSPhoto::uploadWithData(jpeg, std::string("first"),
                             [&](const std::optional<base::Error>& e, const std::string&) {
                                 done = true;
                                 error = e;
                             });
    ASSERT_TRUE(done);  // signed out: at once, nothing sent
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QVSErrorNoCredentials);
    EXPECT_TRUE(peer->requests().empty());

    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    auto delegate = std::make_shared<RecordingUploadDelegate>();
    manager->setUploadDelegate(delegate);
    manager->locationManagerDidUpdateToLocation({38.7, -9.1, 0}, 300);  // not accurate enough
    EXPECT_FALSE(manager->location());
    manager->locationManagerDidUpdateToLocation({38.7, -9.1, 0}, 299);

    struct Case {
        const char* name;
        std::optional<peers::PeerReply> uploadReply;
        bool added;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"added", std::nullopt, true, {"started", "finished"}},
        {"refused", peers::PeerReply::json(R"({"status": 3})"), false, {"started", "failed"}},
        {"no name",
         peers::PeerReply::json(R"({"status": 0, "payload": {}})"),
         false,
         {"started", "failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->heard.clear();
        if (c.uploadReply) peer->script("object/upload", *c.uploadReply, 1);
        done = false;
        std::string name;
        QVSPhoto::uploadWithData(jpeg, std::string("first"),
                                 [&](const std::optional<base::Error>& e, const std::string& n) {
                                     done = true;
                                     error = e;
                                     name = n;
                                 });
        EXPECT_TRUE(manager->photoUploadInProgress());
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
        EXPECT_EQ(!name.empty(), c.added);
        EXPECT_EQ(delegate->heard, c.heard);
        EXPECT_FALSE(manager->photoUploadInProgress());
    }

    // The first case's requests: the upload, the add, the comment.
    base::RunLoop::main().runUntil([&] { return peer->requests().size() >= 6; }, 5);
    std::vector<peers::PeerRequest> upload, add, comment;
    for (const auto& r : peer->requests()) {
        if (r.path == "/api/v2/object/upload") upload.push_back(r);
        if (r.path == "/api/v2/object/add") add.push_back(r);
        if (r.path.ends_with("/comment")) comment.push_back(r);
    }
    ASSERT_FALSE(upload.empty());
    EXPECT_EQ(upload[0].param("object_type"), "photo");
    ASSERT_EQ(upload[0].parts.size(), 1u);
    EXPECT_EQ(upload[0].parts[0].name, "upload");
    EXPECT_EQ(upload[0].parts[0].filename, "photo.jpg");
    EXPECT_EQ(upload[0].parts[0].contentType, "image/jpeg");
    EXPECT_EQ(upload[0].parts[0].content, std::string(jpeg.begin(), jpeg.end()));
    ASSERT_EQ(add.size(), 1u);
    auto body = base::parseJson(add[0].body);
    ASSERT_TRUE(body.ok());
    EXPECT_EQ((*body)["object_type"], base::Value("photo"));
    EXPECT_EQ((*body)["lat"], base::Value(38.7));
    EXPECT_EQ((*body)["lng"], base::Value(-9.1));
    ASSERT_EQ(comment.size(), 1u);
    EXPECT_EQ(comment[0].header("host").rfind(peers::SocialPeer::kSocialHost, 0), 0u);
}

}  // namespace

namespace {

// Signed in as Bo (user 2). Photo 101 is Ann's and Bo likes it; 102 is Bo's; 103 is Cy's.
TEST_F(SocialPeerWorld, ADelegateSetDuringAnUploadTakesItOver) {
    auto manager = QVSAppManager::manager();
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    auto first = std::make_shared<RecordingUploadDelegate>();
    auto second = std::make_shared<RecordingUploadDelegate>();
    manager->setUploadDelegate(first);
    peer->hold("object/upload*");
    bool done = false;
    QVSPhoto::uploadWithData(
        base::Data{0xff, 0xd8, 0xff, 0xe0, 1}, std::nullopt,
        [&](const std::optional<base::Error>&, const std::string&) { done = true; });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return peer->heldCount() == 1; }, 20));
    EXPECT_TRUE(manager->photoUploadInProgress());
    manager->setUploadDelegate(second);
    EXPECT_EQ(first->heard, (std::vector<std::string>{"started", "finished"}));
    EXPECT_EQ(second->heard, (std::vector<std::string>{"started"}));
    peer->release("object/upload*");
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
    EXPECT_EQ(first->heard.size(), 2u);
    EXPECT_EQ(second->heard, (std::vector<std::string>{"started", "finished"}));
    EXPECT_FALSE(manager->photoUploadInProgress());

    // Between uploads a new delegate hears nothing.
    auto third = std::make_shared<RecordingUploadDelegate>();
    manager->setUploadDelegate(third);
    EXPECT_TRUE(third->heard.empty());
    EXPECT_EQ(second->heard.size(), 2u);
}

TEST_F(SocialPeerWorld, AReplysStatusTellsTheSessionItWasDroppedOrThatRepliesCome) {
    struct Case {
        const char* name;
        const char* body;
        bool authorized;    // afterwards
        bool networkError;  // afterwards, the flag set before
    };
    const Case cases[] = {
        {"accepted", R"({"status": 0, "payload": []})", true, false},
        {"session dropped", R"({"status": 1})", false, false},
        {"refused", R"({"status": 5})", true, false},
        {"no status", R"({"payload": []})", true, true},
        {"text status", R"({"status": "1"})", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
        auto session = QVSAppManager::manager()->session();
        ASSERT_TRUE(session->isUserAuthorized);
        session->isNetworkError = true;
        peer->script("user/notifications", peers::PeerReply::json(c.body), 1);
        auto error = waitFor([](auto h) { QVSUser::getCurrentUserNotificationsWithCompletion(h); });
        EXPECT_EQ(error.has_value(), std::string(c.name) != "accepted");
        EXPECT_EQ(session->isUserAuthorized, c.authorized);
        EXPECT_EQ(session->isNetworkError, c.networkError);
    }
}

TEST_F(SocialPeerWorld, TheCurrentUsersInfoIsAnnouncedWheneverAReplyCame) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    struct Case {
        const char* name;
        peers::PeerReply reply;
        bool announced;
    };
    const Case cases[] = {
        {"refused", peers::PeerReply::json(R"({"status": 5})"), true},
        {"no status", peers::PeerReply::json(R"({"payload": {}})"), true},
        {"server error", peers::PeerReply::text("down", 503), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int notices = 0;
        auto observer = base::NotificationCenter::defaultCenter().addObserver(
            kQVSUserCurrentUserInfoDidUpdateNotification,
            [&](const base::Notification&) { ++notices; });
        peer->script("user/info", c.reply, 1);
        bool done = false;
        QVSUser::getCurrentUserInfoWithCompletion(
            [&](const std::optional<base::Error>& error, const QVSUser&) {
                EXPECT_TRUE(error);
                done = true;
            });
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
        base::RunLoop::main().advance(1);
        EXPECT_EQ(notices, c.announced ? 1 : 0);
    }
}

TEST_F(SocialPeerWorld, PhotoRequestsReportTheServersAnswer) {
    ASSERT_FALSE(signIn("bo@halvio.test", peers::SocialPeer::kSeedPassword));
    struct Case {
        const char* name;
        std::function<void(QVSPhoto::Handler)> start;
        std::int64_t refusal;  // the server's status; 0: accepted
    };
    QVSPhoto ann = QVSPhoto::photoWithId(101), own = QVSPhoto::photoWithId(102);
    QVSPhoto cy = QVSPhoto::photoWithId(103);
    const Case cases[] = {
        {"like a liked photo", [&](auto h) { ann.postLikeWithHandler(h); }, 10},
        {"unlike", [&](auto h) { ann.postUnlikeWithHandler(h); }, 0},
        {"unlike again", [&](auto h) { ann.postUnlikeWithHandler(h); }, 11},
        {"like", [&](auto h) { cy.postLikeWithHandler(h); }, 0},
        {"delete another's photo", [&](auto h) { ann.deletePhotoWithHandler(h); }, 12},
        {"delete one's own", [&](auto h) { own.deletePhotoWithHandler(h); }, 0},
        {"comment", [&](auto h) { cy.postComment("Nice form", h); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto error = waitFor(c.start);
        if (c.refusal == 0) {
            EXPECT_FALSE(error) << error->description();
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->domain(), kQVSSOErrorDomain);
            EXPECT_EQ(error->code(), c.refusal);
        }
    }

    // The comment arrives with the photo's comments and can be deleted, once.
    bool read = false;
    cy.getPhotoCommentsWithCompletion([&] { read = true; });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return read; }, 20));
    auto comments = cy.sortedComments();
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0].text(), "Nice form");
    EXPECT_TRUE(deleteComment(comments[0]));
    EXPECT_FALSE(deleteComment(comments[0])) << "a refused deletion never reaches the handler";

    // Likers replace the stored likes.
    read = false;
    cy.getPhotoLikersWithCompletion([&] { read = true; });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return read; }, 20));
    ASSERT_EQ(cy.sortedLikes().size(), 1u);
    EXPECT_EQ(cy.sortedLikes()[0]->intValue("userId"), 2);
}

std::vector<std::string> peerAlertMessages() {
    std::vector<std::string> out;
    for (const auto& alert : ui::AlertView::visibleAlerts()) out.push_back(alert->message());
    return out;
}

void dismissAlerts() {
    for (const auto& alert : ui::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    base::RunLoop::main().advance(1);
}

// Signed in as Bo. Each failure shows its alert; statuses only where the request shows them.
TEST_F(SocialPeerWorld, FailuresReachTheUser) {
    ASSERT_FALSE(signIn("bo@halvio.test", peers::SocialPeer::kSeedPassword));
    auto manager = QVSAppManager::manager();
    auto session = manager->session();
    session->allowPresentingNetworkError = true;
    dismissAlerts();
    auto text = [](const char* key) {
        return QVSLocalizer::localizer()->localizedStringWithKey(key);
    };
    const std::string network = text("_loc:AlertMessageNetworkError");
    QVSPhoto cy = QVSPhoto::photoWithId(103);
    QVSUser cyUser = QVSUser::userWithId(3);
    base::Data jpeg{0xff, 0xd8, 0xff, 0xe0, 1, 2, 3};

    using Start = std::function<void(std::function<void()>)>;
    auto upload = [&](std::function<void()> done) {
        QVSPhoto::uploadWithData(jpeg, std::nullopt,
                                 [done](const std::optional<base::Error>& e, const std::string&) {
                                     EXPECT_TRUE(e);
                                     done();
                                 });
    };
    auto comment = [&](std::function<void()> done) {
        cy.postComment("Nice", [done](const std::optional<base::Error>& e) {
            EXPECT_TRUE(e);
            done();
        });
    };
    struct Case {
        const char* name;
        const char* path;
        peers::PeerReply reply;
        Start start;
        std::vector<std::string> alerts;
    };
    const Case cases[] = {
        {"upload", "object/upload", peers::PeerReply::text("<html>"), upload, {network}},
        {"add", "object/add", peers::PeerReply::text("<html>"), upload, {network}},
        // Refused in the envelope of a 200 reply, as a 500 would be.
        {"upload refused",
         "object/upload",
         peers::PeerReply::json(R"({"status": 3})"),
         upload,
         {network}},
        {"add refused",
         "object/add",
         peers::PeerReply::json(R"({"status": 1})"),
         upload,
         {network}},
        {"photo details",
         "object/103",
         peers::PeerReply::text("<html>"),
         [&](auto done) { cy.getPhotoInfoWithCompletion(done); },
         {network}},
        {"likers",
         "object/103/likers",
         peers::PeerReply::text("", 500),
         [&](auto done) { cy.getPhotoLikersWithCompletion(done); },
         {network}},
        {"comment, network",
         "object/103/comment",
         peers::PeerReply::text("<html>"),
         comment,
         {network}},
        {"comment, banned",
         "object/103/comment",
         peers::PeerReply::json(R"({"status": 3, "message": "user_banned"})"),
         comment,
         {text("_loc:AlertMessageUserBanned")}},
        {"user info status",
         "user/3/info",
         peers::PeerReply::json(R"({"status": 4})"),
         [&](auto done) {
             cyUser.getUserInfoWithCompletion([done](const std::optional<base::Error>& e) {
                 EXPECT_TRUE(e && e->code() == 4);
                 done();
             });
         },
         {text("_loc:AlertMessageNeedCreatePassword")}},
        {"followers status (not shown)",
         "user/3/followers",
         peers::PeerReply::json(R"({"status": 4})"),
         [&](auto done) {
             cyUser.getUserFollowersWithCompletion([done](const std::optional<base::Error>& e) {
                 EXPECT_TRUE(e && e->code() == 4);
                 done();
             });
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session->isNetworkError = false;
        peer->script(c.path, c.reply, 1);
        bool done = false;
        c.start([&] { done = true; });
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
        base::RunLoop::main().runUntil(
            [&] { return peerAlertMessages().size() >= c.alerts.size(); }, 1);
        base::RunLoop::main().advance(0.1);
        EXPECT_EQ(peerAlertMessages(), c.alerts);
        dismissAlerts();
    }

    // The comment goes by its route: a status 1 signs the session out.
    peer->script("object/103/comment", peers::PeerReply::json(R"({"status": 1})"), 1);
    bool done = false;
    comment([&] { done = true; });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
    EXPECT_FALSE(session->isUserAuthorized);
}

TEST_F(SocialPeerWorld, AComplaintIsMarkedOnlyWhenTheServerAcceptedIt) {
    ASSERT_FALSE(signIn("bo@halvio.test", peers::SocialPeer::kSeedPassword));
    QVSPhoto photo = QVSPhoto::photoWithId(104);
    auto report = [&] { return waitFor([&](auto done) { photo.postComplaintWithHandler(done); }); };
    peer->script("complaint", peers::PeerReply::json(R"({"status": 5})"), 1);
    auto refused = report();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), 5);
    EXPECT_FALSE(QVSComplaint::complaintWithPhoto(photo));

    EXPECT_FALSE(report());
    EXPECT_FALSE(report());
    EXPECT_TRUE(QVSComplaint::complaintWithPhoto(photo));
    int complaints = 0;
    for (const auto& r : peer->requests())
        if (r.path == "/api/v2/complaint") {
            ++complaints;
            EXPECT_NE(r.body.find("\"photo_id\":104"), std::string::npos) << r.body;
        }
    EXPECT_EQ(complaints, 3);
    auto markers = QVSCoreData::socialDefaultContext()->count(store::FetchRequest("QVSComplaint"));
    ASSERT_TRUE(markers.ok());
    EXPECT_EQ(*markers, 1u);
}

}  // namespace

namespace {

std::vector<std::string> names(const std::vector<store::ObjectPtr>& records, const char* rel) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r->related(rel)->stringValue("name"));
    return out;
}

// Signed in as Bo (2), who follows Ann (1); Cy (3) follows Ann too.
TEST_F(SocialPeerWorld, PeopleRequestsFillTheListsAndReportRefusals) {
    ASSERT_FALSE(signIn("bo@halvio.test", peers::SocialPeer::kSeedPassword));
    QVSUser me = QVSUser::currentUser(), ann = QVSUser::userWithId(1), cy = QVSUser::userWithId(3);
    ASSERT_TRUE(me && ann && cy);

    EXPECT_FALSE(waitFor([&](auto done) { cy.getUserInfoWithCompletion(done); }));
    EXPECT_EQ(cy.name(), "Cy Moreau");
    EXPECT_FALSE(waitFor([&](auto done) { ann.getUserFollowersWithCompletion(done); }));
    EXPECT_EQ(names(ann.sortedFollowers(), "user"),
              (std::vector<std::string>{"Bo Park", "Cy Moreau"}));
    EXPECT_FALSE(waitFor([&](auto done) { me.getUserFollowingWithCompletion(done); }));
    EXPECT_EQ(names(me.sortedFollowing(), "followedUser"), (std::vector<std::string>{"Ann Lee"}));

    struct Case {
        const char* name;
        std::function<void(QVSUser::ErrorCompletion)> start;
        std::int64_t refusal;
    };
    const Case cases[] = {
        {"follow one already followed", [&](auto h) { ann.postFollowWithCompletion(h); }, 13},
        {"follow", [&](auto h) { cy.postFollowWithCompletion(h); }, 0},
        {"unfollow", [&](auto h) { cy.postUnfollowWithCompletion(h); }, 0},
        {"unfollow again", [&](auto h) { cy.postUnfollowWithCompletion(h); }, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto error = waitFor(c.start);
        if (c.refusal == 0) {
            EXPECT_FALSE(error) << error->description();
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), c.refusal);
        }
    }

    // A second search replaces the first one's results.
    EXPECT_FALSE(waitFor([&](auto done) { me.searchUsers("cy", done); }));
    EXPECT_EQ(names(me.sortedFriending(), "friendedUser"), (std::vector<std::string>{"Cy Moreau"}));
    EXPECT_FALSE(waitFor([&](auto done) { me.searchUsers("ann", done); }));
    EXPECT_EQ(names(me.sortedFriending(), "friendedUser"), (std::vector<std::string>{"Ann Lee"}));
    bool posted = false;
    for (const auto& r : peer->requests())
        if (r.path == "/api/v2/user/search")
            posted = r.method == "POST" && r.body.find("\"name\"") != std::string::npos;
    EXPECT_TRUE(posted);

    EXPECT_FALSE(waitFor([&](auto done) { cy.postComplaintWithHandler(done); }));
    EXPECT_TRUE(QVSComplaint::complaintWithUser(cy));
    EXPECT_FALSE(QVSComplaint::complaintWithUser(ann));
}

// A person's follow changes leave one at a time. One whose request is cancelled never hears
// back, yet the person's next change still leaves and is answered.
TEST_F(SocialPeerWorld, AFollowChangeLeavesAfterTheOneBeforeItWasCancelled) {
    ASSERT_FALSE(signIn("bo@halvio.test", peers::SocialPeer::kSeedPassword));
    QVSUser cy = QVSUser::userWithId(3);
    ASSERT_TRUE(cy);
    peer->hold("user/3/follow");
    int heard = 0;
    cy.postFollowWithCompletion([&](const std::optional<base::Error>&) { ++heard; });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return peer->heldCount() == 1; }, 20));
    QVSAppManager::manager()->httpClient()->cancelAllTasks();
    peer->release("user/3/follow");

    auto sent = [&](const std::string& path) {
        int n = 0;
        for (const auto& r : peer->requests()) n += r.path.ends_with(path);
        return n;
    };
    bool answered = false;
    cy.postUnfollowWithCompletion([&](const std::optional<base::Error>&) { answered = true; });
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return answered; }, 20));
    EXPECT_EQ(sent("/user/3/unfollow"), 1);
    EXPECT_EQ(heard, 0) << "a cancelled request never calls back";
}

// A server that answers a page with far more than it was asked for: the page keeps what it
// asked for, every other list at most the bound, and the rest never reaches the store.
TEST_F(SocialPeerWorld, ListPagesKeepNoMoreThanTheyAskedFor) {
    ASSERT_FALSE(signIn("bo@halvio.test", peers::SocialPeer::kSeedPassword));
    auto flood = [](const char* member, int count, const std::function<std::string(int)>& item) {
        std::string body = R"({"status": 0, "payload": {"has_more_objects": true, ")" +
                           std::string(member) + R"(": [)";
        for (int i = 0; i < count; ++i) body += (i ? "," : "") + item(i);
        return peers::PeerReply::json(body + "]}}");
    };
    auto photo = [](int i) {
        return R"({"id": )" + std::to_string(900000 + i) + R"(, "user": {"id": 1}})";
    };
    peer->script("feed/random", flood("objects", 2000, photo), 1);
    auto [error, page] = load("feed/random");
    ASSERT_FALSE(error) << error->description();
    ASSERT_TRUE(page);
    EXPECT_EQ(page.sortedPhotos().size(), 20u) << "the page asked for 20";
    EXPECT_EQ(stored("QVSPhoto", store::Predicate::ge("photoId", std::int64_t(900000))), 20u);

    auto person = [](int i) {
        return R"({"id": )" + std::to_string(800000 + i) + R"(, "name": "P)" + std::to_string(i) +
               R"("})";
    };
    std::string followers = R"({"status": 0, "payload": {"id": 1, "users": [)";
    for (int i = 0; i < 600; ++i) followers += (i ? "," : "") + person(i);
    peer->script("user/1/followers", peers::PeerReply::json(followers + "]}}"), 1);
    QVSUser ann = QVSUser::userWithId(1);
    EXPECT_FALSE(waitFor([&](auto done) { ann.getUserFollowersWithCompletion(done); }));
    EXPECT_EQ(ann.sortedFollowers().size(), QVSObjectRequest::kMaxListItems);

    base::Value nested = base::parseJson(R"({"status": 0, "payload": {"objects": [
        {"id": 1, "comments": [1, 2, 3, 4]}, {"id": 2}, {"id": 3}]}, "extra": [1, 2, 3]})")
                             .value();
    EXPECT_EQ(QVSObjectRequest::trimLists(nested, 2), 1u) << "only the page's own list is cut";
    EXPECT_EQ(nested["payload"]["objects"].getArray()->size(), 2u);
}

TEST_F(SocialPeerWorld, NotificationsComeNewestFirstAndStaySeen) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    EXPECT_FALSE(
        waitFor([](auto done) { QVSUser::getCurrentUserNotificationsWithCompletion(done); }));
    auto notifications = QVSUser::currentUser().sortedNotifications();
    std::vector<std::string> types;
    for (const auto& n : notifications) types.push_back(n.type());
    // Two likes in the same second from two users stay two.
    EXPECT_EQ(types, (std::vector<std::string>{"challenge", "top", "fb_friend", "comment", "like",
                                               "like", "follow"}));
    ASSERT_FALSE(notifications.empty());
    notifications[0].setIsOld(true);
    ASSERT_TRUE(QVSCoreData::socialDefaultContext()->save().ok());

    EXPECT_FALSE(
        waitFor([](auto done) { QVSUser::getCurrentUserNotificationsWithCompletion(done); }));
    auto again = QVSUser::currentUser().sortedNotifications();
    ASSERT_EQ(again.size(), 7u);
    EXPECT_TRUE(again[0].isOld());
    EXPECT_FALSE(again[1].isOld());
}

}  // namespace

namespace {

TEST(PhotoAppIcon, OnlyAPlainBundleIdNamesAFile) {
    struct Case {
        const char* bundleId;
        bool valid;
    };
    for (Case c : {Case{"com.nevoria.workouts", true}, Case{"fit-7", true}, Case{"", false},
                   Case{"../Social_v2.sqlite", false}, Case{"a/b", false}, Case{"a..b", false},
                   Case{".hidden", false}, Case{"trailing.", false}, Case{"sp ace", false}}) {
        SCOPED_TRACE(c.bundleId);
        EXPECT_EQ(QVSPhoto::isValidBundleId(c.bundleId), c.valid);
    }
}

TEST_F(SocialPeerWorld, TheAppIconIsLookedUpOverHttpsAndKeptInItsFolder) {
    auto photo = QVSPhoto::photoWithId(101);
    auto load = [&] { return waitFor([&](auto done) { photo.loadAppIconWithCompletion(done); }); };
    EXPECT_FALSE(photo.appIconName());
    EXPECT_TRUE(load()) << "no bundle id, nothing to load";

    ASSERT_TRUE(photo.object()->set("bundleId", "com.nevoria.workouts").ok());
    ASSERT_TRUE(photo.localAppIconPath());
    EXPECT_FALSE(photo.localAppIconUrl()) << "not downloaded yet";
    EXPECT_FALSE(load());
    ASSERT_TRUE(photo.localAppIconUrl());
    EXPECT_EQ(*photo.localAppIconUrl(), "file://" + *photo.localAppIconPath());
    EXPECT_EQ(base::files::lastPathComponent(*photo.localAppIconPath()),
              "icon_com.nevoria.workouts.png");
    bool asked = false;
    for (const auto& r : peer->requests())
        asked = asked || (r.path == "/apps/icon.php" && r.param("app") == "com.nevoria.workouts");
    EXPECT_TRUE(asked);

    ASSERT_TRUE(photo.object()->set("bundleId", "../../Library/QVSocial/Social_v2").ok());
    EXPECT_FALSE(photo.localAppIconPath());
    EXPECT_TRUE(load());
}

}  // namespace

namespace {

TEST_F(SocialPeerWorld, RegistrationAndAccountChanges) {
    auto manager = QVSAppManager::manager();
    auto registerAs = [&](const std::string& email) {
        bool done = false;
        std::optional<base::Error> error;
        manager->registerUserWithEmail(email, "secret1", "Dee Ray", 2, "", std::nullopt,
                                       [&](const std::optional<base::Error>& e) {
                                           done = true;
                                           error = e;
                                       });
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
        return error;
    };
    auto taken = registerAs("ann@halvio.test");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->domain(), kQVSSOErrorDomain);
    EXPECT_EQ(taken->code(), 6);
    EXPECT_EQ(QVSAppManager::formErrorMessages(taken->userInfo()).size(), 1u);

    ASSERT_FALSE(registerAs("dee@halvio.test"));
    QVSUser dee = QVSUser::currentUser();
    ASSERT_TRUE(dee);
    EXPECT_EQ(dee.name(), "Dee Ray");
    EXPECT_TRUE(dee.isCurrentUser());
    EXPECT_FALSE(QVSUser::userWithId(1).isCurrentUser());
    for (const auto& r : peer->requests())
        if (r.path == "/api/v2/user/register" && r.body.find("dee@") != std::string::npos) {
            EXPECT_NE(r.body.find("\"gender\":\"F\""), std::string::npos) << r.body;
            EXPECT_EQ(r.body.find("location"), std::string::npos) << r.body;
            EXPECT_EQ(r.body.find("birthday"), std::string::npos) << r.body;
        }

    struct Case {
        const char* name;
        std::function<void(QVSUser::ErrorCompletion)> start;
        std::int64_t refusal;
    };
    const Case cases[] = {
        {"password with a wrong old one",
         [](auto h) { QVSUser::changeUserPasswordWithPassword("secret2", "nope", h); }, 6},
        {"password",
         [](auto h) { QVSUser::changeUserPasswordWithPassword("secret2", "secret1", h); }, 0},
        {"e-mail", [](auto h) { QVSUser::changeUserEmailWithEmail("dee@r.test", "secret2", h); },
         0},
        {"reset for an unknown address",
         [](auto h) { QVSUser::resetUserPasswordWithEmail("nobody@halvio.test", h); }, 6},
        {"reset", [](auto h) { QVSUser::resetUserPasswordWithEmail("bo@halvio.test", h); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto error = waitFor(c.start);
        if (c.refusal == 0) {
            EXPECT_FALSE(error) << error->description();
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), c.refusal);
        }
    }
    EXPECT_EQ(manager->session()->password, "secret2");
    EXPECT_EQ(manager->session()->email, "dee@r.test");
    EXPECT_EQ(QVSUser::currentUser(), dee) << "the stored user follows the e-mail change";

    // The current user's info: the notice follows the completion.
    std::vector<std::string> order;
    auto observer = base::NotificationCenter::defaultCenter().addObserver(
        kQVSUserCurrentUserInfoDidUpdateNotification,
        [&](const base::Notification&) { order.push_back("notice"); });
    QVSUser::getCurrentUserInfoWithCompletion(
        [&](const std::optional<base::Error>& e, const QVSUser&) {
            EXPECT_FALSE(e);
            order.push_back("completion");
        });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return order.size() == 2; }, 20));
    EXPECT_EQ(order, (std::vector<std::string>{"completion", "notice"}));
}

TEST_F(SocialPeerWorld, AccountsKeepTheirBirthdayAndNewOnesHaveThePlaceholderPicture) {
    auto manager = QVSAppManager::manager();
    const double born1965 = -152668800;  // 1965-03-01
    bool done = false;
    manager->registerUserWithEmail("dee@halvio.test", "secret1", "Dee Ray", 0, "", born1965,
                                   [&](const std::optional<base::Error>& e) {
                                       done = true;
                                       EXPECT_FALSE(e);
                                   });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
    auto readBack = [&] {
        auto error = waitFor([](auto h) {
            QVSUser::getCurrentUserInfoWithCompletion(
                [h](const std::optional<base::Error>& e, const QVSUser&) { h(e); });
        });
        EXPECT_FALSE(error);
        return QVSUser::currentUser();
    };
    QVSUser dee = readBack();
    ASSERT_TRUE(dee);
    EXPECT_EQ(dee.object()->value("birthday").getDouble(), born1965);
    EXPECT_GE(dee.object()->value("age").getDouble().value_or(0), 61);
    std::string picture = *dee.object()->value("pictureUrl").getString();
    EXPECT_EQ(picture.substr(picture.rfind('/') + 1), "anonymous.jpg");

    // A profile save changes the birthday.
    const std::int32_t born1990 = 642470400;
    auto error = waitFor(
        [&](auto h) { QVSUser::updateCurrentUserInfoWithName("Dee Ray", 0, "", born1990, h); });
    ASSERT_FALSE(error) << error->description();
    EXPECT_EQ(readBack().object()->value("birthday").getDouble(), double(born1990));

    // Every picture the peer names is a real one.
    for (const std::string& path :
         {picture, std::string("http://127.0.0.1:") + std::to_string(peer->imagesPort()) +
                       "/images/user_1.jpg"}) {
        SCOPED_TRACE(path);
        bool loaded = false;
        manager->loadImageWithUrl(path, [&](const std::optional<base::Error>& e) {
            loaded = true;
            EXPECT_FALSE(e);
        });
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return loaded; }, 20));
        EXPECT_TRUE(gfx::Image::fromFile(QVSAppManager::cachedImagePath(path)));
    }
}

// The body of the last request to an API path; empty when there was none.
std::string lastBody(const peers::SocialPeer& peer, const std::string& path) {
    std::string body;
    for (const auto& r : peer.requests())
        if (r.path == "/api/v2/" + path) body = r.body;
    return body;
}

TEST_F(SocialPeerWorld, ProfileChangesReachTheServerAndTheStore) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));

    auto error =
        waitFor([](auto h) { QVSUser::updateCurrentUserInfoWithName("Ann Marie", 2, "", 0, h); });
    ASSERT_FALSE(error) << error->description();
    auto sent = base::parseJson(lastBody(*peer, "user/info"));
    ASSERT_TRUE(sent.ok());
    EXPECT_EQ(*sent, base::Value(base::Dictionary{{"name", "Ann Marie"}, {"gender", "F"}}))
        << "no birthday below 1, no empty location";
    EXPECT_EQ(QVSUser::currentUser().name(), "Ann Marie");
    EXPECT_EQ(QVSSession::userInfoFromSharedSecureStore().value_or(base::Dictionary{})["name"],
              base::Value("Ann Marie"));

    // The display data of a session come from the stored current user.
    bool read = false;
    auto session = std::make_shared<QVSSession>();
    (void)QVSAppManager::manager()->userInfoTaskWithSession(session).continueWith(
        [&](const base::Task<std::shared_ptr<QVSSession>>& t) {
            read = true;
            EXPECT_FALSE(t.isFaulted());
        });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return read; }, 20));
    EXPECT_EQ(session->userInfo.name, "Ann Marie");
    EXPECT_EQ(session->userInfo.gender, "f");
    EXPECT_FALSE(session->userInfo.photoUrl.empty());

    // The profile screen edits the stored user, then posts it.
    QVSUser ann = QVSUser::currentUser();
    ASSERT_TRUE(ann.object()->set("location", "Faro").ok());
    ASSERT_TRUE(ann.object()->set("name", "Ann Lee").ok());
    error = waitFor([&](auto h) { ann.postUserInfoWithCompletion(h); });
    ASSERT_FALSE(error) << error->description();
    sent = base::parseJson(lastBody(*peer, "user/info"));
    ASSERT_TRUE(sent.ok());
    EXPECT_EQ((*sent)["location"], base::Value("Faro"));
    EXPECT_EQ((*sent)["gender"], base::Value("F"));
    EXPECT_FALSE(sent->find("email")) << "only the profile's four fields are sent";
    EXPECT_EQ(QVSUser::currentUser().name(), "Ann Lee");

    // A refused profile reaches the completion with the server's status.
    ASSERT_TRUE(ann.object()->set("name", "").ok());
    error = waitFor([&](auto h) { ann.postUserInfoWithCompletion(h); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), kQVSSOErrorDomain);
    EXPECT_EQ(error->code(), 6);
}

TEST_F(SocialPeerWorld, AnAvatarIsUploadedAndItsPictureCached) {
    const base::Data jpeg{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    auto signedOut = waitFor([&](auto h) { QVSUser::uploadAvatarWithData(jpeg, h); });
    ASSERT_TRUE(signedOut);
    EXPECT_EQ(signedOut->code(), QVSErrorNoCredentials);
    EXPECT_TRUE(peer->requests().empty()) << "nothing is sent while signed out";

    ASSERT_FALSE(signIn("bo@halvio.test", peers::SocialPeer::kSeedPassword));
    auto error = waitFor([&](auto h) { QVSUser::uploadAvatarWithData(jpeg, h); });
    ASSERT_FALSE(error) << error->description();
    const peers::PeerRequest* upload = nullptr;
    auto requests = peer->requests();
    for (const auto& r : requests)
        if (r.path == "/api/v2/user/picture") upload = &r;
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->header("host").rfind(peers::SocialPeer::kSSOHost, 0), 0u);
    ASSERT_EQ(upload->parts.size(), 1u);
    EXPECT_EQ(upload->parts[0].name, "upload");
    EXPECT_EQ(upload->parts[0].filename, "photo.jpg");
    EXPECT_EQ(upload->parts[0].contentType, "image/jpeg");
    EXPECT_EQ(upload->parts[0].content, std::string(jpeg.begin(), jpeg.end()));
    // The new picture was downloaded into the cache.
    auto images = peer->imageRequests();
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images.back().path, "/images/user_2_v1.jpg");
    std::string url = "http://127.0.0.1:" + std::to_string(peer->imagesPort()) + images.back().path;
    EXPECT_TRUE(base::files::exists(QVSAppManager::cachedImagePath(url)));

    struct Case {
        const char* name;
        peers::PeerReply reply;
        std::optional<std::int64_t> code;
    };
    const Case cases[] = {
        {"no picture URL", peers::PeerReply::json(R"({"status": 0, "payload": {}})"), std::nullopt},
        {"signed out on the server", peers::PeerReply::json(R"({"status": 1})"), 1},
        {"refused", peers::PeerReply::json(R"({"status": 6})"), QVSErrorStatus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer->script("user/picture", c.reply, 1);
        auto before = peer->imageRequests().size();
        auto e = waitFor([&](auto h) { QVSUser::uploadAvatarWithData(jpeg, h); });
        EXPECT_EQ(e.has_value(), c.code.has_value());
        if (e && c.code) {
            EXPECT_EQ(e->code(), *c.code);
        }
        EXPECT_EQ(peer->imageRequests().size(), before) << "nothing to download";
    }
}

// Facebook sign-in against the peer, over a scripted Facebook session.
class SocialFacebookSignIn : public SocialPeerWorld {
  protected:
    void SetUp() override {
        SocialPeerWorld::SetUp();
        facebook = std::make_shared<svc::RecordingFacebookSession>();
        facebook->setGraphAnswer("me", base::Value(base::Dictionary{{"id", "fb-2"},
                                                                    {"email", "bo@halvio.test"},
                                                                    {"name", "Bo Park"},
                                                                    {"gender", "male"}}));
        svc::FacebookSession::setActiveSession(facebook);
    }

    std::optional<base::Error> signInWith(const std::string& token) {
        bool done = false;
        std::optional<base::Error> error;
        QVSAppManager::manager()->authorizeUserWithFacebookAccessToken(
            token, [&](const std::optional<base::Error>& e) {
                done = true;
                error = e;
            });
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
        return error;
    }

    std::shared_ptr<svc::RecordingFacebookSession> facebook;
};

TEST_F(SocialFacebookSignIn, SignsInAndSignsInAgainAfterARestart) {
    ASSERT_FALSE(signInWith(peers::SocialPeer::kFacebookToken));
    auto manager = QVSAppManager::manager();
    ASSERT_TRUE(manager->isUserAuthorized());
    EXPECT_EQ(manager->sessionUserId(), 2);
    EXPECT_EQ(manager->session()->facebookId, "fb-2");
    EXPECT_EQ(manager->session()->password, "");
    EXPECT_EQ(manager->session()->userInfo.gender, "m");
    EXPECT_EQ(QVSUser::currentUser().name(), "Bo Park");
    auto graph = facebook->calls("graph");
    ASSERT_EQ(graph.size(), 1u);
    EXPECT_EQ(graph[0].args["parameters"]["fields"],
              base::Value("id,name,first_name,last_name,email,gender,birthday,picture"));
    auto sent = base::parseJson(lastBody(*peer, "user/login_facebook"));
    ASSERT_TRUE(sent.ok());
    EXPECT_EQ((*sent)["access_token"], base::Value(peers::SocialPeer::kFacebookToken));
    EXPECT_FALSE((*sent)["device_id"].stringValue().empty());

    // A new process reopens the Facebook session without its interface and signs in again, but
    // only when that session holds the e-mail permission.
    struct Case {
        const char* name;
        std::vector<std::string> permissions;
        bool signedIn;
    };
    for (const Case& c : {Case{"without e-mail", {"public_profile"}, false},
                          Case{"with e-mail", {"public_profile", "email"}, true}}) {
        SCOPED_TRACE(c.name);
        QVSAppManager::resetManager();
        auto fresh = std::make_shared<svc::RecordingFacebookSession>();
        fresh->setGraphAnswer(
            "me", base::Value(base::Dictionary{{"id", "fb-2"}, {"email", "bo@halvio.test"}}));
        fresh->setKeptToken(peers::SocialPeer::kFacebookToken, c.permissions);
        svc::FacebookSession::setActiveSession(fresh);
        auto error = waitFor([](auto h) {
            QVSAppManager::manager()->authorizeWithSecureStoreKey(
                QVSAppManager::kDefaultSecureStoreKey, h);
        });
        EXPECT_EQ(!error, c.signedIn);
        if (error) {
            EXPECT_EQ(error->code(), QVSErrorNoCredentials);
        }
        EXPECT_EQ(QVSAppManager::manager()->isUserAuthorized(), c.signedIn);
        auto opened = fresh->calls("open");
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].args["allowLoginUI"], base::Value(false));
    }
}

TEST_F(SocialFacebookSignIn, ARevokedLoginForgetsTheCredentialsAndClosesFacebook) {
    struct Case {
        const char* name;
        const char* token;
        std::int64_t code;
        bool cleared;
    };
    const Case cases[] = {
        {"unknown token", "not-a-token", 6, false},
        {"revoked", peers::SocialPeer::kRevokedFacebookToken, 610, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
        facebook->setOpen(c.token, {"email"});
        auto error = signInWith(c.token);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), c.code);
        auto session = QVSAppManager::manager()->session();
        EXPECT_EQ(session->email.empty(), c.cleared);
        EXPECT_EQ(session->password.empty(), c.cleared);
        EXPECT_EQ(facebook->isClosed(), c.cleared);
        EXPECT_FALSE(QVSAppManager::manager()->isUserAuthorized());
    }
}

// The world the feed and people screens are written against (peers/README.md).
std::vector<std::int64_t> authorsOf(const QVSFeed& page) {
    std::vector<std::int64_t> ids;
    for (const auto& photo : page.sortedPhotos())
        ids.push_back(QVSPhoto(photo).user().userId().value_or(0));
    return ids;
}

TEST_F(SocialPeerWorld, FeedsOrderAndNarrowTheWorldsPhotos) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    auto fetch = [&](int type, int gender) {
        EXPECT_FALSE(waitFor(
            [&](auto done) { QVSFeed::loadFeedWithType(type, gender, std::nullopt, 48, done); }));
        return QVSFeed::feedWithType(type, gender, std::nullopt, 48);
    };
    // Ann's own feed: her photos and those of whom she follows (Bo, Dana, Fay).
    auto own = fetch(0, 0);
    EXPECT_EQ(photoIdsOf(own).front(), 101);
    for (auto author : authorsOf(own))
        EXPECT_TRUE(author == 1 || author == 2 || author == 4 || author == 6) << author;
    EXPECT_EQ(photoIdsOf(own).size(), 2u + 1u + 14u + 8u);

    // The week's top by likes: photo 102 with its 12 first.
    auto top = fetch(1, 0);
    EXPECT_EQ(photoIdsOf(top).size(), 48u);
    EXPECT_EQ(photoIdsOf(top).front(), 102);
    std::int64_t previous = 1000;
    for (const auto& object : top.sortedPhotos()) {
        QVSPhoto photo(object);
        EXPECT_LE(photo.likeCount(), previous);
        previous = photo.likeCount();
        // Gus posts from another app.
        bool other = photo.user().userId() == 7;
        EXPECT_EQ(photo.bundleId(), other ? "com.other.app" : "com.nevoria.corvana");
    }
    // Women only: Ann, Dana, Fay and Hana.
    for (auto author : authorsOf(fetch(1, 2)))
        EXPECT_TRUE(author == 1 || author == 4 || author == 6 || author == 8) << author;
    // New people: the newest account (Hana) first.
    EXPECT_EQ(authorsOf(fetch(4, 0)).front(), 8);
    // Nearby: nothing without a place, the nearest first with one (Oslo: Gus).
    EXPECT_TRUE(photoIdsOf(fetch(3, 0)).empty());
    QVSAppManager::manager()->locationManagerDidUpdateToLocation(svc::Location{59.9, 10.7}, 10);
    EXPECT_EQ(authorsOf(fetch(3, 0)).front(), 7);
    // Random: all of them, in some order.
    auto random = photoIdsOf(fetch(5, 0));
    std::sort(random.begin(), random.end());
    EXPECT_EQ(random.size(), 48u);
    EXPECT_EQ(std::unique(random.begin(), random.end()), random.end());
}

TEST_F(SocialPeerWorld, PagesFollowTheCursorUntilNoneRemain) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    std::vector<std::int64_t> seen;
    std::optional<std::string> cursor;
    std::vector<bool> more;
    for (int pages = 0; pages < 10; ++pages) {
        ASSERT_FALSE(
            waitFor([&](auto done) { QVSFeed::loadFeedWithType(1, 0, cursor, 15, done); }));
        auto page = QVSFeed::feedWithType(1, 0, cursor, 15);
        ASSERT_TRUE(page);
        for (auto id : photoIdsOf(page)) seen.push_back(id);
        more.push_back(page.hasMorePhotos());
        if (!page.hasMorePhotos()) break;
        cursor = QVSPhoto(page.sortedPhotos().back()).fromId();
    }
    EXPECT_EQ(more, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(seen.size(), 48u);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    // Dana has 14 photos: a profile's page of 12 and one of 2.
    ASSERT_FALSE(waitFor([](auto done) { QVSFeed::getPhotosForUser(4, std::nullopt, 12, done); }));
    auto first = QVSFeed::userPhotosFromId(std::nullopt, 4, 12);
    EXPECT_EQ(photoIdsOf(first).size(), 12u);
    EXPECT_TRUE(first.hasMorePhotos());
}

TEST_F(SocialPeerWorld, ACommentIsDatedWhenThePeerTakesIt) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    base::RunLoop::main().advance(600);
    const double posted = base::Clock::current()->now().seconds();
    QVSPhoto photo = QVSPhoto::photoWithId(101);
    bool sent = false;
    QVSPhoto::postComment("Ten minutes later", 101,
                          [&](const std::optional<base::Error>&) { sent = true; });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return sent; }, 20));
    bool read = false;
    photo.getPhotoCommentsWithCompletion([&] { read = true; });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return read; }, 20));
    auto comments = QVSPhoto::photoWithId(101).sortedCommentsAscending(false);
    ASSERT_FALSE(comments.empty());
    EXPECT_EQ(comments.front().text(), "Ten minutes later");
    EXPECT_DOUBLE_EQ(comments.front().createdAt(), posted);
}

TEST_F(SocialPeerWorld, APhotoCarriesTenLikersAndFiveCommentsOfMore) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    QVSPhoto photo = QVSPhoto::photoWithId(102);
    bool read = false;
    photo.getPhotoInfoWithCompletion([&] { read = true; });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return read; }, 20));
    photo = QVSPhoto::photoWithId(102);
    EXPECT_EQ(photo.user().name(), "Bo Park");
    EXPECT_EQ(photo.fromId(), "102");
    EXPECT_DOUBLE_EQ(photo.createdAt(), base::Clock::current()->now().seconds() - 7200);
    EXPECT_EQ(photo.likeCount(), 12);
    EXPECT_EQ(photo.sortedLikes().size(), 10u);
    EXPECT_TRUE(photo.hasMoreLikes());
    EXPECT_EQ(photo.commentCount(), 7);
    EXPECT_EQ(photo.sortedComments().size(), 5u);
    EXPECT_TRUE(photo.hasMoreComments());
    EXPECT_EQ(photo.sortedComments().back().user().name(), "Hana Sato");

    read = false;
    photo.getPhotoCommentsWithCompletion([&] { read = true; });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return read; }, 20));
    auto comments = QVSPhoto::photoWithId(102).sortedComments();
    ASSERT_EQ(comments.size(), 7u);
    EXPECT_EQ(comments.front().text(), "Seven minutes well spent");
    EXPECT_EQ(comments.front().user().name(), "Ann Lee");
    read = false;
    photo.getPhotoLikersWithCompletion([&] { read = true; });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return read; }, 20));
    EXPECT_EQ(QVSPhoto::photoWithId(102).sortedLikes().size(), 12u);
    // The cursor of a photo stored before any page is empty.
    EXPECT_EQ(QVSPhoto().fromId(), "");
    EXPECT_FALSE(QVSPhoto().user());
}

TEST_F(SocialPeerWorld, NotificationsNameTheirPeoplePhotoAndComment) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    ASSERT_FALSE(
        waitFor([](auto done) { QVSUser::getCurrentUserNotificationsWithCompletion(done); }));
    std::map<std::string, QVSNotification> byType;
    for (const auto& n : QVSUser::currentUser().sortedNotifications()) {
        EXPECT_FALSE(n.isOld()) << "unread";
        EXPECT_EQ(n.targetUser().name(), "Ann Lee");
        byType.emplace(n.type(), n);
    }
    for (const char* type : {"like", "comment", "follow", "fb_friend", "top", "challenge"})
        EXPECT_TRUE(byType.count(type)) << type;
    const auto& comment = byType.at("comment");
    EXPECT_EQ(comment.user().name(), "Bo Park");
    EXPECT_EQ(comment.photo().photoId(), 101);
    EXPECT_EQ(comment.comment().text(), "Strong finish!");
    EXPECT_EQ(byType.at("top").text(), "You got 3 place in Female photo top (120 by gender)");
    EXPECT_FALSE(byType.at("challenge").text().empty());
    EXPECT_FALSE(byType.at("follow").photo()) << "no photo to show";
    EXPECT_FALSE(byType.at("follow").comment());

    ASSERT_FALSE(signIn("bo@halvio.test", peers::SocialPeer::kSeedPassword));
    ASSERT_FALSE(
        waitFor([](auto done) { QVSUser::getCurrentUserNotificationsWithCompletion(done); }));
    EXPECT_FALSE(QVSUser::currentUser().sortedNotifications().empty());
}

TEST_F(SocialPeerWorld, PeopleListsSayWhetherTheViewerFollows) {
    ASSERT_FALSE(signIn("bo@halvio.test", peers::SocialPeer::kSeedPassword));
    QVSUser me = QVSUser::currentUser(), ann = QVSUser::userWithId(1), cy = QVSUser::userWithId(3);
    QVSUser eli = QVSUser::userWithId(5), dana = QVSUser::userWithId(4);
    for (auto* user : {&ann, &cy, &eli, &dana})
        ASSERT_FALSE(waitFor([&](auto done) { user->getUserInfoWithCompletion(done); }));
    EXPECT_EQ(ann.isFollow(), std::optional<bool>(true));
    EXPECT_EQ(cy.isFollow(), std::optional<bool>(false));
    EXPECT_EQ(eli.followerCount(), std::optional<std::int64_t>(35));
    EXPECT_EQ(dana.photoCount(), std::optional<std::int64_t>(14));

    // Ann's followers as Bo sees them: Bo himself (no answer), Cy and Dana (not followed).
    ASSERT_FALSE(waitFor([&](auto done) { ann.getUserFollowersWithCompletion(done); }));
    for (const auto& row : ann.sortedFollowers()) {
        auto follows = row->value("isFollow");
        std::string name = row->related("user")->stringValue("name");
        EXPECT_EQ(follows.isNull(), name == "Bo Park") << name;
        if (!follows.isNull()) {
            EXPECT_FALSE(row->boolValue("isFollow")) << name;
        }
    }
    // Bo's Facebook friends on the network: three, one of them followed.
    ASSERT_FALSE(waitFor([&](auto done) { me.getUserFacebookFriendsWithCompletion(done); }));
    auto friends = me.sortedFriending();
    ASSERT_EQ(friends.size(), 3u);
    int followed = 0;
    for (const auto& row : friends) {
        EXPECT_FALSE(row->stringValue("facebookId").empty());
        followed += row->boolValue("isFollow") ? 1 : 0;
    }
    EXPECT_EQ(followed, 1);
    // A search lists the viewer too.
    ASSERT_FALSE(waitFor([&](auto done) { me.searchUsers("bo", done); }));
    EXPECT_EQ(names(me.sortedFriending(), "friendedUser"), (std::vector<std::string>{"Bo Park"}));
}

TEST_F(SocialPeerWorld, AFollowChangeMadeAfterAnInfoRequestLeftWinsOverItsReply) {
    ASSERT_FALSE(signIn("bo@halvio.test", peers::SocialPeer::kSeedPassword));
    QVSUser cy = QVSUser::userWithId(3);
    ASSERT_FALSE(waitFor([&](auto done) { cy.getUserInfoWithCompletion(done); }));
    ASSERT_EQ(cy.isFollow(), std::optional<bool>(false)) << "Bo does not follow Cy";

    // The reply was computed before the change: the change stands, in the store too.
    peer->hold("user/3/info");
    bool done = false;
    cy.getUserInfoWithCompletion([&](const auto&) { done = true; });
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return peer->heldCount() == 1; }, 20));
    cy.setIsFollow(true);
    peer->release("user/3/info");
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
    EXPECT_EQ(cy.isFollow(), std::optional<bool>(true));
    EXPECT_FALSE(cy.object()->hasChanges()) << "saved with the change";

    // A request sent after the change says what the server holds now.
    ASSERT_FALSE(waitFor([&](auto done) { cy.getUserInfoWithCompletion(done); }));
    EXPECT_EQ(cy.isFollow(), std::optional<bool>(false));

    // A find-friends list taken from a reply leaves a later change alone too.
    const QVSFollowChanges::Mark sent = QVSFollowChanges::mark();
    cy.setIsFollow(true);
    cy.setIsFollowFromReply(false, sent);
    EXPECT_EQ(cy.isFollow(), std::optional<bool>(true));
    cy.setIsFollowFromReply(false, QVSFollowChanges::mark());
    EXPECT_EQ(cy.isFollow(), std::optional<bool>(false));
}

TEST_F(SocialPeerWorld, AHeldRouteAnswersOnlyOnceReleased) {
    ASSERT_FALSE(signIn("cy@halvio.test", peers::SocialPeer::kSeedPassword));
    peer->hold("object/*/like");
    bool done = false;
    QVSPhoto::photoWithId(105).postLikeWithHandler([&](const auto& error) {
        EXPECT_FALSE(error);
        done = true;
    });
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return peer->heldCount() == 1; }, 20));
    EXPECT_FALSE(base::RunLoop::main().runUntil([&] { return done; }, 0.3));
    peer->release("object/*/like");
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
    EXPECT_EQ(peer->heldCount(), 0);
}

TEST_F(SocialPeerWorld, AnUploadedPhotoShowsTheUploadedPicture) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    const std::string bytes = "\xff\xd8\xff\xe0 Ann's morning run";
    bool uploaded = false;
    QVSPhoto::uploadWithData(base::Data(bytes.begin(), bytes.end()), std::nullopt,
                             [&](const std::optional<base::Error>& e, const std::string&) {
                                 EXPECT_FALSE(e);
                                 uploaded = true;
                             });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return uploaded; }, 20));
    ASSERT_FALSE(
        waitFor([](auto done) { QVSFeed::loadFeedWithType(0, 0, std::nullopt, 10, done); }));
    auto page = QVSFeed::feedWithType(0, 0, std::nullopt, 10);
    ASSERT_FALSE(page.sortedPhotos().empty());
    QVSPhoto newest(page.sortedPhotos().front());
    EXPECT_GE(newest.photoId(), 200) << "the new photo comes first in the own feed";
    QVSImage image = newest.feedImage();
    ASSERT_FALSE(waitFor([&](auto done) { image.loadImageWithCompletion(done); }));
    ASSERT_TRUE(image.localImagePath());
    std::ifstream in(*image.localImagePath(), std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, bytes);
}

TEST_F(SocialPeerWorld, OnlyTheAuthorOrThePhotosOwnerDeletesAComment) {
    // Photo 101 is Ann's; comment 801 on it is Bo's.
    struct Case {
        const char* who;
        std::int64_t refusal;
    };
    const Case cases[] = {{"cy@halvio.test", 12}, {"bo@halvio.test", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        ASSERT_FALSE(signIn(c.who, peers::SocialPeer::kSeedPassword));
        QVSPhoto photo = QVSPhoto::photoWithId(101);
        bool read = false;
        photo.getPhotoCommentsWithCompletion([&] { read = true; });
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return read; }, 20));
        auto comments = QVSPhoto::photoWithId(101).sortedComments();
        ASSERT_EQ(comments.size(), 1u);
        EXPECT_EQ(deleteComment(comments[0]), c.refusal == 0);
    }
}

}  // namespace

namespace {

// The files under `folder` whose bytes hold `secret`.
std::vector<std::string> filesHolding(const std::string& folder, const std::string& secret) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(secret) != std::string::npos) found.push_back(entry.path().string());
    }
    return found;
}

}  // namespace

TEST_F(SocialPeerWorld, NoFileUnderTheHomeHoldsAPasswordAfterSignInAndAccountChanges) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    auto waitFor = [](const std::function<void(QVSUser::ErrorCompletion)>& start) {
        bool done = false;
        std::optional<base::Error> error;
        start([&](const std::optional<base::Error>& e) {
            done = true;
            error = e;
        });
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
        return error;
    };
    const std::string changed = "Kq7-fresh-passphrase";
    ASSERT_FALSE(waitFor([](auto h) {
        QVSUser::changeUserEmailWithEmail("ann.b@halvio.test", peers::SocialPeer::kSeedPassword, h);
    }));
    ASSERT_FALSE(waitFor([&](auto h) {
        QVSUser::changeUserPasswordWithPassword(changed, peers::SocialPeer::kSeedPassword, h);
    }));
    ASSERT_TRUE(base::UserDefaults::standard()->synchronize().ok());

    ASSERT_TRUE(base::files::exists(QVSSecureStore::path()));
    for (const std::string& secret : {std::string(peers::SocialPeer::kSeedPassword), changed}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(filesHolding(base::files::home(), secret), std::vector<std::string>{});
    }
    // The keychain still gives the session back to the next launch.
    auto restored = QVSSession::sessionWithSecureStoreKey(
        QVSAppManager::manager()->session()->secureStoreKey());
    EXPECT_EQ(restored.email, "ann.b@halvio.test");
    EXPECT_EQ(restored.password, changed);
}

TEST_F(SocialPeerWorld, PicturesFromTheSignInServerCarryItsCookiesAndOthersNone) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    auto fetch = [](const std::string& url) {
        bool done = false;
        std::optional<base::Error> error;
        QVSAppManager::manager()->loadImageWithUrl(url, [&](const std::optional<base::Error>& e) {
            done = true;
            error = e;
        });
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
        return error;
    };
    std::string sso = "https://" + peer->hostWithPort(peers::SocialPeer::kSSOHost);
    ASSERT_FALSE(fetch(sso + "/images/user_1.jpg"));
    std::string cookie;
    for (const auto& r : peer->requests())
        if (r.path == "/images/user_1.jpg") cookie = r.header("cookie");
    EXPECT_NE(cookie.find("user_session_key="), std::string::npos) << cookie;

    ASSERT_FALSE(
        fetch("http://127.0.0.1:" + std::to_string(peer->imagesPort()) + "/images/photo_101.jpg"));
    for (const auto& r : peer->imageRequests()) EXPECT_EQ(r.header("cookie"), "") << r.path;
}

namespace {

std::string keptText(const std::string& path) {
    auto text = base::readTextFile(path);
    return text.ok() ? *text : std::string();
}

// The peer keeping its world in a folder, as scripts/run starts it: a later start goes on from
// what the last one left, at the same ports.
class SocialPeerKeptWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        base::RunLoop::main();
        folder = base::files::join(base::files::home(), "peers/social");
        ASSERT_NO_FATAL_FAILURE(restart());
        ASSERT_TRUE(QVSCoreData::setup().ok());
    }

    void restart() {
        peer.reset();
        static auto ca = peers::TestCertificateAuthority::create("Social Peer Kept CA");
        peer = peers::SocialPeer::start(
            ca, [] { return base::Clock::current()->now().seconds(); }, folder);
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
    }

    std::optional<base::Error> signIn(const std::string& email, const std::string& password) {
        return waitFor([&](auto done) {
            QVSAppManager::manager()->authorizeUserWithEmail(email, password, done);
        });
    }

    // One request to the peer's API as the shared HTTP client sends it, with the cookies it
    // holds (a JSON body makes it a POST, as does a form): the reply's JSON, null when none.
    base::Value ask(const char* host, const std::string& path,
                    std::optional<base::Value> body = std::nullopt,
                    const net::MultipartFormData* form = nullptr) {
        net::HttpRequest request("https://" + peer->hostWithPort(host) + "/api/v2/" + path,
                                 body || form ? "POST" : "GET");
        if (body) request.setJSONBody(*body);
        if (form) request.setMultipartBody(*form);
        request.setCachePolicy(net::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
        return replyOf(std::move(request));
    }

    // The bytes of a picture from the peer's picture listener.
    std::string picture(const std::string& name) {
        net::HttpRequest request("http://127.0.0.1:" + std::to_string(peer->imagesPort()) +
                                 "/images/" + name);
        request.setCachePolicy(net::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
        return bodyOf(std::move(request));
    }

    std::string bodyOf(net::HttpRequest request) {
        std::optional<std::string> body;
        net::HttpClient::shared()->send(
            std::move(request),
            [&](const net::HttpResponse& r, const std::optional<base::Error>&) { body = r.body; });
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return body.has_value(); }, 20));
        return body.value_or("");
    }

    base::Value replyOf(net::HttpRequest request) {
        auto value = base::parseJson(bodyOf(std::move(request)));
        return value.ok() ? *value : base::Value();
    }

    // Signs in with the seed password over the API (the cookie stays with the shared client).
    void signInOverTheApi(const std::string& email) {
        base::Value reply =
            ask(peers::SocialPeer::kSSOHost, "user/login",
                base::Value::dictionary({{"email", email},
                                         {"password", peers::SocialPeer::kSeedPassword},
                                         {"device_id", "peer-device-1"}}));
        ASSERT_EQ(reply["status"].getInteger(), std::optional<std::int64_t>(0)) << email;
    }

    std::string worldPath() const { return base::files::join(folder, "world.json"); }

    // Changes the kept world's file while no peer runs; then each quoted text of `raw` in it
    // becomes the bare text given (numbers no value holds: "1e400").
    void editWorld(const std::function<void(base::Value&)>& change,
                   const std::vector<std::pair<std::string, std::string>>& raw = {}) {
        peer.reset();
        auto text = base::readTextFile(worldPath());
        ASSERT_TRUE(text.ok());
        auto world = base::parseJson(*text);
        ASSERT_TRUE(world.ok());
        change(*world);
        std::string edited = base::toJson(*world);
        for (const auto& [quoted, bare] : raw) {
            auto at = edited.find('"' + quoted + '"');
            ASSERT_NE(at, std::string::npos) << quoted;
            edited.replace(at, quoted.size() + 2, bare);
        }
        ASSERT_TRUE(base::writeFileAtomically(worldPath(), edited).ok());
    }

    // The kept worlds set aside in the folder, by name.
    std::vector<std::string> setAside() const {
        std::vector<std::string> names;
        for (const auto& name : base::files::list(folder))
            if (name.rfind("world.json.unreadable", 0) == 0) names.push_back(name);
        return names;
    }

    // A picture uploaded over the API: the name the peer gave it ("" when refused).
    std::string upload(const std::string& bytes) {
        net::MultipartFormData form;
        form.appendPart("upload", bytes, "photo.jpg", "image/jpeg");
        base::Value reply =
            ask(peers::SocialPeer::kSocialHost, "object/upload", std::nullopt, &form);
        const std::string* name = reply["payload"]["unique_name"].getString();
        return name ? *name : std::string();
    }

    // A new start from a fresh folder, signed in as Ann.
    void startAfresh() {
        peer.reset();
        std::filesystem::remove_all(folder);
        ASSERT_NO_FATAL_FAILURE(restart());
        ASSERT_NO_FATAL_FAILURE(signInOverTheApi("ann@halvio.test"));
    }

    std::string folder;
    std::unique_ptr<peers::SocialPeer> peer;
};

// Whether a reply shows a user, in a row, a photo, a like or a comment.
bool showsUser(const base::Value& value, std::int64_t userId) {
    if (const auto* list = value.getArray())
        return std::any_of(list->begin(), list->end(),
                           [&](const base::Value& item) { return showsUser(item, userId); });
    const auto* dictionary = value.getDictionary();
    if (!dictionary) return false;
    if (const auto* user = value.find("user"); user && (*user)["id"].getInteger() == userId)
        return true;
    return std::any_of(dictionary->begin(), dictionary->end(),
                       [&](const auto& entry) { return showsUser(entry.second, userId); });
}

TEST_F(SocialPeerKeptWorld, ALaterStartGoesOnFromTheKeptWorldAtItsPorts) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    QVSPhoto bos = QVSPhoto::photoWithId(102), cys = QVSPhoto::photoWithId(103);
    QVSUser cy = QVSUser::userWithId(3);
    ASSERT_TRUE(cy);
    EXPECT_FALSE(waitFor([&](auto h) { bos.postUnlikeWithHandler(h); }));
    EXPECT_FALSE(waitFor([&](auto h) { cys.postLikeWithHandler(h); }));
    EXPECT_FALSE(waitFor([&](auto h) { cys.postComment("Kept for later", h); }));
    EXPECT_FALSE(waitFor([&](auto h) { cy.postFollowWithCompletion(h); }));
    EXPECT_FALSE(
        waitFor([](auto h) { QVSUser::updateCurrentUserInfoWithName("Ann Marie", 2, "", 0, h); }));
    const std::string picture = "\xff\xd8\xff\xe0 a kept morning run";
    bool uploaded = false;
    QVSPhoto::uploadWithData(base::Data(picture.begin(), picture.end()), std::nullopt,
                             [&](const std::optional<base::Error>& e, const std::string&) {
                                 EXPECT_FALSE(e);
                                 uploaded = true;
                             });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return uploaded; }, 20));
    const int port = peer->port(), imagesPort = peer->imagesPort();
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(peer->port(), port);
    EXPECT_EQ(peer->imagesPort(), imagesPort);

    // Still signed in, and the server answers from the world the last run left.
    ASSERT_FALSE(
        waitFor([](auto done) { QVSFeed::loadFeedWithType(0, 0, std::nullopt, 10, done); }));
    auto page = QVSFeed::feedWithType(0, 0, std::nullopt, 10);
    ASSERT_FALSE(page.sortedPhotos().empty());
    QVSPhoto newest(page.sortedPhotos().front());
    EXPECT_GE(newest.photoId(), 200) << "the uploaded photo comes first in the own feed";
    QVSImage image = newest.feedImage();
    ASSERT_FALSE(waitFor([&](auto done) { image.loadImageWithCompletion(done); }));
    ASSERT_TRUE(image.localImagePath());
    std::ifstream in(*image.localImagePath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), picture);
    EXPECT_FALSE(waitFor([&](auto done) { cy.getUserInfoWithCompletion(done); }));
    EXPECT_EQ(cy.followerCount(), std::optional<std::int64_t>(1)) << "Ann follows him";
    EXPECT_EQ(QVSUser::currentUser().name(), "Ann Marie");

    // Each change the server refuses to make twice: it holds them all.
    struct Case {
        const char* name;
        std::function<void(QVSPhoto::Handler)> start;
        std::int64_t refusal;
    };
    const Case cases[] = {
        {"unlike again", [&](auto h) { bos.postUnlikeWithHandler(h); }, 11},
        {"like again", [&](auto h) { cys.postLikeWithHandler(h); }, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto error = waitFor(c.start);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), c.refusal);
    }
    auto followAgain = waitFor([&](auto h) { cy.postFollowWithCompletion(h); });
    ASSERT_TRUE(followAgain);
    EXPECT_EQ(followAgain->code(), 13);
    bool read = false;
    cys.getPhotoCommentsWithCompletion([&] { read = true; });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return read; }, 20));
    ASSERT_EQ(cys.sortedComments().size(), 1u);
    EXPECT_EQ(cys.sortedComments()[0].text(), "Kept for later");
    EXPECT_TRUE(deleteComment(cys.sortedComments()[0])) << "the server knows the comment by its id";
}

TEST_F(SocialPeerKeptWorld, AccountsKeepTheirPasswordsAndNoSecretIsKeptInTheClear) {
    bool done = false;
    std::optional<base::Error> error;
    QVSAppManager::manager()->registerUserWithEmail("dee@halvio.test", "secret1", "Dee Ray", 2, "",
                                                    std::nullopt,
                                                    [&](const std::optional<base::Error>& e) {
                                                        done = true;
                                                        error = e;
                                                    });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
    ASSERT_FALSE(error);
    ASSERT_NO_FATAL_FAILURE(restart());

    EXPECT_TRUE(signIn("dee@halvio.test", "secret2")) << "a wrong password stays wrong";
    EXPECT_FALSE(signIn("dee@halvio.test", "secret1"));
    EXPECT_EQ(QVSUser::currentUser().name(), "Dee Ray");
    ASSERT_FALSE(
        waitFor([](auto done) { QVSFeed::loadFeedWithType(0, 0, std::nullopt, 10, done); }));
    std::string session;
    for (const auto& r : peer->requests())
        if (auto at = r.header("cookie").find("user_session_key="); at != std::string::npos)
            session = r.header("cookie").substr(at + 17, 33);
    ASSERT_EQ(session.size(), 33u);
    const std::string kept = keptText(base::files::join(folder, "world.json"));
    EXPECT_NE(kept.find("Dee Ray"), std::string::npos);
    EXPECT_EQ(kept.find("secret1"), std::string::npos);
    EXPECT_EQ(kept.find(session), std::string::npos) << session;
}

TEST_F(SocialPeerKeptWorld, ATakenPortAnUnreadableWorldAndASecondPeer) {
    ASSERT_FALSE(signIn("ann@halvio.test", peers::SocialPeer::kSeedPassword));
    EXPECT_EQ(peers::SocialPeer::start({}, {}, folder), nullptr) << "one peer keeps a folder";

    // Another server took the pictures' port: the peer takes another, and its answers name it.
    const int imagesPort = peer->imagesPort();
    peer.reset();
    auto squatter = peers::HttpPeer::startHttp(imagesPort);
    ASSERT_TRUE(squatter);
    ASSERT_EQ(squatter->port(), imagesPort);
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_NE(peer->imagesPort(), imagesPort);
    EXPECT_EQ(peer->keptImagesPort(), imagesPort);
    ASSERT_FALSE(
        waitFor([](auto done) { QVSFeed::loadFeedWithType(0, 0, std::nullopt, 10, done); }));
    QVSPhoto first(QVSFeed::feedWithType(0, 0, std::nullopt, 10).sortedPhotos().front());
    EXPECT_NE(first.feedImage().url().find(":" + std::to_string(peer->imagesPort()) + "/"),
              std::string::npos)
        << first.feedImage().url();
    ASSERT_FALSE(waitFor([&](auto done) { first.feedImage().loadImageWithCompletion(done); }));

    // A world that does not read is set aside, and the peer starts from its seeded one.
    peer.reset();
    ASSERT_TRUE(
        base::writeFileAtomically(base::files::join(folder, "world.json"), "{\"users\": 3}").ok());
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_EQ(setAside().size(), 1u);
    EXPECT_EQ(setAside()[0].rfind("world.json.unreadable-20260115T", 0), 0u)
        << setAside()[0] << " is named with its time";
    EXPECT_EQ(keptText(base::files::join(folder, setAside()[0])), "{\"users\": 3}");
    EXPECT_TRUE(waitFor([](auto done) { QVSFeed::loadFeedWithType(0, 0, std::nullopt, 10, done); }))
        << "the seeded world knows no session";

    // A second one set aside keeps the first: each stays, whatever the time says.
    peer.reset();
    ASSERT_TRUE(base::writeFileAtomically(worldPath(), "not a world either").ok());
    ASSERT_NO_FATAL_FAILURE(restart());
    std::vector<std::string> texts;
    for (const auto& name : setAside()) texts.push_back(keptText(base::files::join(folder, name)));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"not a world either", "{\"users\": 3}"}));
}

// A kept world that names people it no longer holds (edited by hand, or left so by an older
// peer): the peer leaves out whatever names them, and answers every request.
TEST_F(SocialPeerKeptWorld, AWorldNamingPeopleNotInItLeavesThemOutAndAnswers) {
    using peers::SocialPeer;
    struct Case {
        const char* name;
        const char* signedIn;  // before the world lost them; "" for nobody
        std::int64_t gone;
        const char* host;
        const char* path;
        std::optional<base::Value> body;
        std::int64_t status;
    };
    const Case cases[] = {
        {"the photos of someone gone, on the new people's feed", "ann@halvio.test", 8,
         SocialPeer::kSocialHost, "feed/new_people", std::nullopt, 0},
        {"a Facebook sign-in of someone gone", "", 2, SocialPeer::kSSOHost, "user/login_facebook",
         base::Value::dictionary(
             {{"access_token", SocialPeer::kFacebookToken}, {"device_id", "peer-device-1"}}),
         6},
        {"a Facebook friend gone", "bo@halvio.test", 4, SocialPeer::kSSOHost,
         "user/facebook_friends", std::nullopt, 0},
        {"the session of someone gone", "ann@halvio.test", 1, SocialPeer::kSSOHost, "user/info",
         std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.reset();
        std::filesystem::remove_all(folder);
        ASSERT_NO_FATAL_FAILURE(restart());
        if (*c.signedIn) ASSERT_NO_FATAL_FAILURE(signInOverTheApi(c.signedIn));
        ASSERT_NO_FATAL_FAILURE(editWorld([&](base::Value& world) {
            std::erase_if(*world["users"].getArray(),
                          [&](const base::Value& u) { return u["id"].getInteger() == c.gone; });
        }));
        ASSERT_NO_FATAL_FAILURE(restart());
        base::Value reply = ask(c.host, c.path, c.body);
        EXPECT_EQ(reply["status"].getInteger(), std::optional<std::int64_t>(c.status))
            << base::toJson(reply);
        EXPECT_FALSE(showsUser(reply, c.gone)) << base::toJson(reply);
        EXPECT_EQ(ask(SocialPeer::kSocialHost, "feed/random")["status"].getInteger(),
                  std::optional<std::int64_t>(0));
    }
}

// Every photo deleted: the next start goes on from that world, with the accounts made meanwhile.
TEST_F(SocialPeerKeptWorld, AWorldWithoutPhotosIsTheOneTheNextStartKeeps) {
    base::Value made = ask(peers::SocialPeer::kSSOHost, "user/register",
                           base::Value::dictionary({{"email", "dee@halvio.test"},
                                                    {"password", "secret1"},
                                                    {"name", "Dee Ray"},
                                                    {"device_id", "peer-device-1"}}));
    ASSERT_EQ(made["status"].getInteger(), std::optional<std::int64_t>(0)) << base::toJson(made);
    for (long long id = 100; id < 300; ++id) peer->removePhoto(id);
    ASSERT_NO_FATAL_FAILURE(restart());

    EXPECT_FALSE(base::files::exists(worldPath() + ".unreadable"));
    base::Value again = ask(peers::SocialPeer::kSSOHost, "user/login",
                            base::Value::dictionary({{"email", "dee@halvio.test"},
                                                     {"password", "secret1"},
                                                     {"device_id", "peer-device-1"}}));
    EXPECT_EQ(again["status"].getInteger(), std::optional<std::int64_t>(0)) << base::toJson(again);
    base::Value feed = ask(peers::SocialPeer::kSocialHost, "feed/random");
    ASSERT_TRUE(feed["payload"]["objects"].isArray()) << base::toJson(feed);
    EXPECT_TRUE(feed["payload"]["objects"].getArray()->empty());
}

// Kept ports that are no ports (a hand-edited world): the peer takes free ones, says so, and
// announces the ones it took.
TEST_F(SocialPeerKeptWorld, KeptPortsOutsideTheRangeGiveWayToFreeOnes) {
    ASSERT_NO_FATAL_FAILURE(editWorld([](base::Value& world) {
        world["ports"]["api"] = base::Value(std::int64_t(70000));
        world["ports"]["pictures"] = base::Value(std::int64_t(99999999999));
    }));
    ::testing::internal::CaptureStderr();
    restart();
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(peer);
    for (int port : {peer->port(), peer->imagesPort()}) {
        EXPECT_GE(port, 1);
        EXPECT_LE(port, 65535);
    }
    EXPECT_EQ(peer->keptPort(), 0);
    EXPECT_EQ(peer->keptImagesPort(), 0);
    EXPECT_NE(said.find("70000"), std::string::npos) << said;
    EXPECT_NE(said.find("99999999999"), std::string::npos) << said;
    // Both answer where they say they are.
    ASSERT_NO_FATAL_FAILURE(signInOverTheApi("ann@halvio.test"));
    EXPECT_FALSE(picture("photo_101.jpg").empty());
}

// An upload made after a start that found one kept picture missing takes a name of its own: the
// photo made from it later shows its picture.
TEST_F(SocialPeerKeptWorld, UploadNamesStayUniqueAfterAPartlyKeptWorld) {
    ASSERT_NO_FATAL_FAILURE(signInOverTheApi("ann@halvio.test"));
    const std::string first = upload("\xff\xd8 first"), second = upload("\xff\xd8 second");
    peer.reset();
    ASSERT_TRUE(std::filesystem::remove(base::files::join(folder, "pictures/" + first)));
    ASSERT_NO_FATAL_FAILURE(restart());
    const std::string third = upload("\xff\xd8 third");
    ASSERT_FALSE(third.empty());
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    ASSERT_NO_FATAL_FAILURE(restart());

    base::Value added = ask(peers::SocialPeer::kSocialHost, "object/add",
                            base::Value::dictionary({{"unique_name", third}}));
    auto id = added["payload"]["id"].getInteger();
    ASSERT_TRUE(id) << base::toJson(added);
    EXPECT_EQ(picture("photo_" + std::to_string(*id) + ".jpg"), "\xff\xd8 third");
}

// A hostile value in a kept world: its record is left out with a line (a port gives way to a
// free one), and the rest of the world stays, the session and the uploads with it.
TEST_F(SocialPeerKeptWorld, AHostileValueLeavesOutItsRecordAndKeepsTheWorld) {
    using Edit = std::function<void(base::Value&)>;
    auto addFollow = [](base::Value follower, base::Value time) {
        return [=](base::Value& world) {
            world["follows"].append(base::Value::array({follower, base::Value(1), time}));
        };
    };
    auto addUpload = [](base::Value name) {
        return [=](base::Value& world) { world["uploads"].append(name); };
    };
    struct Case {
        const char* name;
        Edit edit;
        std::vector<std::pair<std::string, std::string>> raw;
        const char* said;
    };
    const Case cases[] = {
        {"a follower id -1", addFollow(base::Value(-1), base::Value(5.0)), {}, "follows"},
        {"a follower id 2^70",
         addFollow(base::Value("@huge id@"), base::Value(5.0)),
         {{"@huge id@", "1180591620717411303424"}},
         "follows"},
        {"a time of 1e400",
         addFollow(base::Value(3), base::Value("@huge time@")),
         {{"@huge time@", "1e400"}},
         "follows"},
        {"a port \"80\"",
         [](base::Value& w) { w["ports"]["api"] = base::Value("80"); },
         {},
         "port"},
        {"a port null", [](base::Value& w) { w["ports"]["pictures"] = base::Value(); }, {}, "port"},
        {"an upload name \"../evil\"", addUpload(base::Value("../evil")), {}, "uploads"},
        {"an absolute upload name", addUpload(base::Value("/etc/passwd")), {}, "uploads"},
        {"an upload name with a NUL",
         addUpload(base::Value(std::string("up\0load", 7))),
         {},
         "uploads"},
        {"an upload name of 100,000 characters",
         addUpload(base::Value(std::string(100000, 'a'))),
         {},
         "uploads"},
        {"an upload name \"..\"", addUpload(base::Value("..")), {}, "uploads"},
        {"an upload name 42", addUpload(base::Value(42)), {}, "uploads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startAfresh());
        const std::string kept = upload("\xff\xd8 kept before");
        ASSERT_FALSE(kept.empty());
        ASSERT_NO_FATAL_FAILURE(editWorld(c.edit, c.raw));
        ::testing::internal::CaptureStderr();
        restart();
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(peer);
        EXPECT_TRUE(setAside().empty());
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(said.find(std::string(1000, 'a')), std::string::npos) << "a line stays short";
        base::Value info = ask(peers::SocialPeer::kSSOHost, "user/info");
        EXPECT_EQ(info["status"].getInteger(), std::optional<std::int64_t>(0))
            << "still signed in: " << base::toJson(info);
        EXPECT_EQ(info["payload"]["follower_count"].getInteger(), std::optional<std::int64_t>(2))
            << "Bo and Cy, and nobody made up";
        base::Value added = ask(peers::SocialPeer::kSocialHost, "object/add",
                                base::Value::dictionary({{"unique_name", kept}}));
        EXPECT_EQ(added["status"].getInteger(), std::optional<std::int64_t>(0))
            << "the upload is kept: " << base::toJson(added);
        EXPECT_FALSE(base::files::exists(base::files::join(folder, "evil")));
    }
}

// Ids at the largest a path can name: the world loads, a request that would make one past it is
// refused, and what is kept then loads again whole.
TEST_F(SocialPeerKeptWorld, NothingPastTheLargestIdIsMadeOrKept) {
    using SocialPeer = peers::SocialPeer;
    const std::int64_t largest = 999'999'999'999'999;
    struct Case {
        const char* name;
        std::function<void(base::Value&)> edit;
        const char* host;
        const char* path;
        bool picture;  // the request sends a picture, not a form
        base::Value body;
    };
    const Case cases[] = {
        {"a photo",
         [&](base::Value& w) {
             w["photos"].append(base::Value::dictionary({{"id", largest},
                                                         {"user", 1},
                                                         {"created_at", 5.0},
                                                         {"likes", base::Value::array()},
                                                         {"comments", base::Value::array()}}));
         },
         SocialPeer::kSocialHost, "object/add", false, base::Value()},
        {"a comment",
         [&](base::Value& w) {
             (*w["photos"].getArray())[0]["comments"].append(
                 base::Value::array({largest, 2, "the last one", 5.0}));
         },
         SocialPeer::kSocialHost, "object/101/comment", false,
         base::Value::dictionary({{"text", "one more"}})},
        {"a registration",
         [&](base::Value& w) {
             w["users"].append(base::Value::dictionary({{"id", largest},
                                                        {"name", "Zed Last"},
                                                        {"email", "zed@halvio.test"},
                                                        {"gender", "M"},
                                                        {"location", ""},
                                                        {"anonymous", true},
                                                        {"joined", 5.0},
                                                        {"facebook_id", ""}}));
         },
         SocialPeer::kSSOHost, "user/register", false,
         base::Value::dictionary({{"email", "dee@halvio.test"},
                                  {"password", "secret1"},
                                  {"name", "Dee Ray"},
                                  {"device_id", "peer-device-1"}})},
        {"an upload", [&](base::Value& w) { w["next"]["upload"] = base::Value(largest + 1); },
         SocialPeer::kSocialHost, "object/upload", true, base::Value()},
        {"a picture replaced",
         [&](base::Value& w) { w["picture_versions"]["1"] = base::Value(1'000'000); },
         SocialPeer::kSSOHost, "user/picture", true, base::Value()},
        {"a device", [&](base::Value& w) { w["next"]["device"] = base::Value(largest + 1); },
         SocialPeer::kSSOHost, "device/register", false,
         base::Value::dictionary({{"app_bundle_id", "com.nevoria.corvana"}, {"ifv", "new"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startAfresh());
        const std::string kept = upload("\xff\xd8 kept before");
        ASSERT_NO_FATAL_FAILURE(editWorld(c.edit));
        ASSERT_NO_FATAL_FAILURE(restart());
        net::MultipartFormData picture;
        picture.appendPart("upload", "\xff\xd8 one more", "photo.jpg", "image/jpeg");
        const base::Value body =
            c.body.isNull() ? base::Value::dictionary({{"unique_name", kept}}) : c.body;
        base::Value reply =
            c.picture ? ask(c.host, c.path, std::nullopt, &picture) : ask(c.host, c.path, body);
        EXPECT_EQ(reply["status"].getInteger(), std::optional<std::int64_t>(14))
            << base::toJson(reply);
        ASSERT_NO_FATAL_FAILURE(restart());
        EXPECT_TRUE(setAside().empty());
        EXPECT_EQ(ask(SocialPeer::kSSOHost, "user/info")["status"].getInteger(),
                  std::optional<std::int64_t>(0))
            << "the world and its session are kept";
    }
}

// A like, a follow or a comment listed more than once counts once.
TEST_F(SocialPeerKeptWorld, RepeatedEntriesAreMergedOnLoad) {
    using SocialPeer = peers::SocialPeer;
    struct Case {
        const char* name;
        std::function<void(base::Value&)> edit;
        const char* host;
        const char* path;
        const char* count;  // in the reply's payload
        std::int64_t expected;
    };
    auto photoNamed = [](base::Value& world, std::int64_t id) -> base::Value& {
        for (auto& p : *world["photos"].getArray())
            if (p["id"].getInteger() == id) return p;
        return world;
    };
    const Case cases[] = {
        {"Ann's like of 102 listed four times",
         [&](base::Value& w) {
             auto& likes = photoNamed(w, 102)["likes"];
             base::Value anns;
             for (const auto& l : *likes.getArray())
                 if ((*l.getArray())[0].getInteger() == 1) anns = l;
             for (int i = 0; i < 3; ++i) likes.append(anns);
         },
         SocialPeer::kSocialHost, "object/102", "like_count", 12},
        {"Bo's follow of Ann listed three times",
         [](base::Value& w) {
             for (int i = 0; i < 2; ++i) w["follows"].append(base::Value::array({2, 1, 7.0}));
         },
         SocialPeer::kSSOHost, "user/info", "follower_count", 2},
        {"comment 801 listed twice",
         [&](base::Value& w) {
             auto& comments = photoNamed(w, 101)["comments"];
             comments.append((*comments.getArray())[0]);
         },
         SocialPeer::kSocialHost, "object/101", "comment_count", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startAfresh());
        ASSERT_NO_FATAL_FAILURE(editWorld(c.edit));
        ASSERT_NO_FATAL_FAILURE(restart());
        base::Value reply = ask(c.host, c.path);
        EXPECT_EQ(reply["payload"][c.count].getInteger(), std::optional<std::int64_t>(c.expected))
            << base::toJson(reply);
    }
    base::Value followers = ask(SocialPeer::kSSOHost, "user/1/followers");
    ASSERT_TRUE(followers["payload"]["users"].isArray()) << base::toJson(followers);
    EXPECT_EQ(followers["payload"]["users"].getArray()->size(), 2u);
}

// Links in the kept world's folder: a pictures folder that links elsewhere is neither changed
// nor written to, and a kept picture that links to a file elsewhere is neither read nor served.
TEST_F(SocialPeerKeptWorld, LinksInTheFolderAreNotFollowed) {
    const std::string elsewhere = base::files::join(base::files::home(), "elsewhere");
    const std::string secret = "\xff\xd8 a file of someone else's";
    struct Case {
        const char* name;
        bool linkTheFolder;  // else the pictures of the kept world link to a file elsewhere
    };
    const Case cases[] = {{"the pictures folder", true}, {"a kept picture", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(elsewhere);
        ASSERT_TRUE(base::files::createDirectories(elsewhere).ok());
        std::filesystem::permissions(elsewhere, std::filesystem::perms(0755));
        ASSERT_TRUE(base::writeFileAtomically(elsewhere + "/secret", secret, 0644).ok());
        ASSERT_NO_FATAL_FAILURE(startAfresh());
        peer.reset();
        const std::string pictures = base::files::join(folder, "pictures");
        if (c.linkTheFolder) {
            std::filesystem::remove_all(pictures);
            std::filesystem::create_directory_symlink(elsewhere, pictures);
        } else {
            std::filesystem::create_symlink(elsewhere + "/secret", pictures + "/upload-7");
            std::filesystem::create_symlink(elsewhere + "/secret", pictures + "/photo-201");
            ASSERT_NO_FATAL_FAILURE(editWorld([](base::Value& w) {
                w["uploads"].append(base::Value("upload-7"));
                w["uploaded_photos"].append(base::Value(201));
                w["photos"].append(base::Value::dictionary({{"id", 201},
                                                            {"user", 1},
                                                            {"created_at", 5.0},
                                                            {"likes", base::Value::array()},
                                                            {"comments", base::Value::array()}}));
            }));
        }
        ASSERT_NO_FATAL_FAILURE(restart());
        EXPECT_FALSE(upload("\xff\xd8 a new upload").empty()) << "uploads go on, unkept";
        base::Value added = ask(peers::SocialPeer::kSocialHost, "object/add",
                                base::Value::dictionary({{"unique_name", "upload-7"}}));
        EXPECT_NE(added["status"].getInteger(), std::optional<std::int64_t>(0))
            << base::toJson(added);
        EXPECT_NE(picture("photo_201.jpg"), secret);
        EXPECT_EQ(std::filesystem::status(elsewhere).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms(0755));
        EXPECT_EQ(base::files::list(elsewhere), std::vector<std::string>{"secret"})
            << "nothing written there";
    }
}

// A people list pages by "count" and "from_id", the id of the last person shown.
TEST_F(SocialPeerKeptWorld, FollowersPageByCountAfterTheLastIdShown) {
    struct Case {
        const char* name;
        const char* path;
        std::vector<std::int64_t> ids;
        bool more;
    };
    const Case cases[] = {
        {"the first page",
         "user/5/followers?count=10",
         {9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         true},
        {"a later page", "user/5/followers?count=3&from_id=20", {21, 22, 23}, true},
        {"the last page", "user/5/followers?count=10&from_id=40", {41, 42, 43}, false},
        {"no count: every one", "user/1/followers", {2, 3}, false},
        {"the people followed", "user/1/following?count=2&from_id=2", {4, 6}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base::Value reply = ask(peers::SocialPeer::kSSOHost, c.path);
        std::vector<std::int64_t> ids;
        if (const auto* users = reply["payload"]["users"].getArray())
            for (const auto& row : *users)
                ids.push_back(row["user"]["id"].getInteger().value_or(0));
        EXPECT_EQ(ids, c.ids) << base::toJson(reply);
        EXPECT_EQ(reply["payload"]["has_more_users"].getBool(), std::optional<bool>(c.more));
    }
}

}  // namespace
