/*
 * Exercises the social store from the file on disk up to the model objects built on it. Most cases
 * feed a JSON body to the object mapper as if a server had sent it, then read the resulting
 * objects through the shared context. Others cover how the store file is opened, replaced or kept
 * in memory, how saves report back, and how photos, complaints and notifications are derived from
 * stored rows. Set-up has to come before the context and the mapper are fetched, and both are
 * shared with the code under test, so each side sees the other's objects.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Text.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSComplaint.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSFeed.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSMappings.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSUser.h"
#include "support/NamedPipe.h"

namespace {

// Text that does not parse fails the test with that text in the message and gives an empty value,
// so a failed result is not dereferenced.
base::Value storeJson(const char* text) {
    auto parsed = base::parseJson(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? *parsed : base::Value();
}

// Opens the store through the same calls the tests use later, so `ctx` is the context in which
// mapped replies appear.
class SocialStore : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QVSCoreData::setup().ok());
        ctx = QVSCoreData::socialDefaultContext();
        mapper = QVSCoreData::objectMapper();
        ASSERT_TRUE(ctx && mapper);
    }

    // Counts the rows of one entity. A failed count reads as 0 and so fails a check that expects
    // rows.
    std::size_t count(const char* entity) {
        auto n = ctx->count(store::FetchRequest(entity));
        return n.ok() ? *n : 0;
    }

    // Runs a body through the mapper as a 200 answer without any network. The address is built
    // from the client's own base for that path, because the mapper picks its mappings by method
    // and address. A mapping that fails is reported with its description and gives an empty
    // result.
    store::MappingResult reply(store::Method method, const std::string& path, const char* body) {
        auto client = QVSAppManager::manager()->httpClient();
        auto mapped =
            mapper->mapResponse(method, client->baseURLForPath(path) + path, 200, storeJson(body));
        EXPECT_TRUE(mapped.ok()) << (mapped.ok() ? "" : mapped.error().description());
        return mapped.ok() ? *mapped : store::MappingResult{};
    }

    std::shared_ptr<store::Context> ctx;
    std::shared_ptr<store::ObjectMapper> mapper;
};

TEST_F(SocialStore, LivesInTheCachesFolder) {
    EXPECT_EQ(QVSCoreData::objectStorePath(),
              base::files::join(base::files::cachesPath(), "Social_v2.sqlite"));
    EXPECT_TRUE(base::files::exists(QVSCoreData::objectStorePath()));
}

TEST(SocialStoreFolder, AStoreAnEarlierBuildKeptUnderLibraryGoes) {
    std::string earlier =
        base::files::join(base::files::libraryPath(), "QVSocial/Social_v2.sqlite");
    ASSERT_TRUE(
        base::files::createDirectories(base::files::deletingLastPathComponent(earlier)).ok());
    // The "-wal" file is SQLite's write-ahead log beside the database. Both are planted, as
    // removing the database alone would leave the log behind.
    for (const char* suffix : {"", "-wal"})
        ASSERT_TRUE(base::writeFileAtomically(earlier + suffix, std::string("old")).ok());
    ASSERT_TRUE(QVSCoreData::setup().ok());
    EXPECT_FALSE(base::files::exists(earlier));
    EXPECT_FALSE(base::files::exists(earlier + "-wal"));
    EXPECT_TRUE(base::files::exists(QVSCoreData::objectStorePath()));
}

// The social store holds what the servers send: one that cannot be opened (here a named pipe
// in its place, which must not hold the set-up) is set aside and a new one opens.
TEST(SocialStoreFolder, AStoreThatCannotBeOpenedIsSetAsideAndANewOneOpens) {
    ASSERT_TRUE(base::files::createDirectories(QVSCoreData::objectStoreDirectory()).ok());
    // The pipe has to be in place before set-up. Opening a named pipe for reading normally blocks
    // until a writer comes, so a set-up that simply opened the path could hang here.
    testsupport::NamedPipe pipe(QVSCoreData::objectStorePath());
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(QVSCoreData::setup().ok());
    ASSERT_TRUE(QVSCoreData::socialDefaultContext());
    EXPECT_FALSE(pipe.heldAReader());
    auto names = base::files::list(QVSCoreData::objectStoreDirectory());
    // Only the start of the new name is fixed, so names are matched by prefix. Exactly one match
    // means that the pipe was moved aside once.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& name) {
                                return name.rfind("Social_v2.sqlite.unreadable-", 0) == 0;
                            }),
              1);
}

// Where no social store can be kept (the caches folder is another user's, as root), the run keeps
// it in memory: what the servers send is still mapped, and the folder is left as it is.
TEST(SocialStoreFolder, AnotherUsersCachesFolderLeavesTheStoreInMemory) {
    // chown to another user needs root, so other runs skip the case.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
    const std::string folder = QVSCoreData::objectStoreDirectory();
    ASSERT_TRUE(base::files::createDirectories(folder).ok());
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    const auto before = base::files::list(folder);
    ASSERT_TRUE(QVSCoreData::setup().ok());
    auto ctx = QVSCoreData::socialDefaultContext();
    ASSERT_TRUE(ctx && QVSCoreData::objectMapper());
    EXPECT_TRUE(ctx->count(store::FetchRequest("QVSUser")).ok());
    // The listing taken before set-up must be unchanged: no store file, and nothing set aside.
    EXPECT_EQ(base::files::list(folder), before);
    // Gives the folder back to root, so that later cases in the same run find it as usual.
    ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
}

// Reading the store makes no mapper yet: a route registered before or after that read is one of
// the mapper's routes once it is made, beside the servers' own.
TEST(SocialStoreFolder, RoutesRegisteredAroundTheFirstReadJoinTheMapper) {
    const store::EntityMapping mapping = QVSMappings::userBaseMapping();
    ASSERT_TRUE(
        QVSCoreData::registerRouteWithMapping("EarlyUsers", QVSPathUserSearch, "payload", mapping)
            .ok());
    // This is the first read of the store. It falls between the two registrations, so "EarlyUsers"
    // and "LaterUsers" test both sides of it.
    ASSERT_TRUE(QVSCoreData::socialDefaultContext());
    ASSERT_TRUE(
        QVSCoreData::registerRouteWithMapping("LaterUsers", QVSPathUserSearch, "payload", mapping)
            .ok());
    auto mapper = QVSCoreData::objectMapper();
    ASSERT_TRUE(mapper);
    // "GetCurrentUserFeed" stands for the built-in routes, which the two registered ones must not
    // push out.
    for (const char* name : {"EarlyUsers", "LaterUsers", "GetCurrentUserFeed"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(mapper->routes().routeNamed(name));
    }
    ASSERT_TRUE(
        QVSCoreData::registerRouteWithMapping("LastUsers", QVSPathUserSearch, "payload", mapping)
            .ok());
    // A route registered after the mapper exists goes straight into that mapper. The next check
    // shows that no second mapper was built for it.
    EXPECT_TRUE(mapper->routes().routeNamed("LastUsers"));
    EXPECT_EQ(QVSCoreData::objectMapper(), mapper);
}

TEST_F(SocialStore, AccountRoutesHaveTheirMethodAndPath) {
    struct Case {
        const char* name;
        store::Method method;
        const char* path;
    };
    const Case cases[] = {
        {"GetUserInfo", store::MethodGet, "user/7/info"},
        {"PostUserInfo", store::MethodPost, "user/7/info"},
        {"GetCurrentUserInfo", store::MethodGet, "user/info"},
        {"UpdateCurrentUserInfo", store::MethodPost, "user/info"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const store::Route* route = mapper->routes().routeNamed(c.name);
        ASSERT_TRUE(route);
        EXPECT_EQ(route->method, c.method);
        // The same parameters are given to every route. Where the pattern names a user, 7 is
        // filled in, giving "user/7/info"; the current user's routes have no place for it and stay
        // "user/info".
        auto path = mapper->routes().pathForRoute(c.name, base::Dictionary{{"userId", 7}});
        ASSERT_TRUE(path.ok());
        EXPECT_EQ(*path, c.path);
    }
}

TEST_F(SocialStore, SavesReachTheStoreFileAndAnswerLaterOnTheMainLoop) {
    using Save = std::function<void(QVSCoreData::SaveCompletion)>;
    struct Case {
        const char* name;
        Save save;
    };
    // All three ways of saving share one callback type, so they run through the same checks below.
    const Case cases[] = {
        {"options 0", [&](auto done) { QVSCoreData::socialSaveWithOptions(ctx, 0, done); }},
        {"to the store",
         [&](auto done) { QVSCoreData::socialSaveToPersistentStoreWithCompletion(ctx, done); }},
        {"only self", [&](auto done) { QVSCoreData::socialSaveOnlySelfWithCompletion(ctx, done); }},
    };
    // Raised before each use, so the rows store users 901, 902 and 903 and each save has a new
    // object to write.
    std::int64_t userId = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto user = ctx->insert("QVSUser");
        ASSERT_TRUE(user->set("userId", ++userId).ok());
        std::vector<std::pair<bool, bool>> answers;  // saved, with an error
        auto record = [&](bool saved, const std::optional<base::Error>& error) {
            answers.emplace_back(saved, error.has_value());
        };
        // The save itself is done when the call returns, so the context has no changes left, but
        // its answer is only queued.
        c.save(record);
        EXPECT_FALSE(ctx->hasChanges());
        EXPECT_TRUE(answers.empty()) << "the callback waits for the main loop";
        // Nothing left to save: no, without an error.
        c.save(record);
        // Advancing by zero runs what is already due. The answers arrive in the order of the two
        // saves: {true, false} for the one that wrote the user, then {false, false} for the one
        // with nothing to write.
        base::RunLoop::main().advance(0);
        EXPECT_EQ(answers, (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}}));
    }
    // The other two save without a callback.
    auto user = ctx->insert("QVSUser");
    ASSERT_TRUE(user->set("userId", 990).ok());
    QVSCoreData::socialSaveToPersistentStoreAndWait(ctx);
    EXPECT_FALSE(ctx->hasChanges());
    // The save before left the context without changes, so a new edit is needed to give the last
    // form something to save.
    ASSERT_TRUE(user->set("name", "Eve").ok());
    QVSCoreData::socialSaveOnlySelfAndWait(ctx);
    EXPECT_FALSE(ctx->hasChanges());
}

// Registering without a method or key path gives a GET route whose mapping starts at the root of
// the reply. The body here therefore has no "payload" around the user.
TEST_F(SocialStore, TheGetShorthandMapsTheWholeReply) {
    ASSERT_TRUE(
        QVSCoreData::registerMapping(QVSMappings::userBaseMapping(), "WholeUser", QVSPathUserInfo)
            .ok());
    const store::Route* route = mapper->routes().routeNamed("WholeUser");
    ASSERT_TRUE(route);
    EXPECT_EQ(route->method, store::MethodGet);
    auto mapped = reply(store::MethodGet, "user/42/info", R"({"id": 42, "name": "Whole"})");
    // Objects mapped from the root of a reply are filed under the empty key path.
    auto users = mapped.objects[""];
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]->intValue("userId"), 42);
    EXPECT_EQ(users[0]->stringValue("name"), "Whole");
}

TEST_F(SocialStore, APlaceAndAPagesMoreFlagStayWhenALaterReplyLeavesThemOut) {
    auto mapped = reply(store::MethodGet, "object/1",
                        R"({"status": 0, "payload": {"id": 1, "lng": 12.5, "lat": 41.9}})");
    auto photo = mapped.first("payload");
    ASSERT_TRUE(photo);
    // The server's "lng" is stored as "lon", while "lat" keeps its name.
    EXPECT_DOUBLE_EQ(photo->doubleValue("lon"), 12.5);
    EXPECT_DOUBLE_EQ(photo->doubleValue("lat"), 41.9);
    mapped = reply(store::MethodGet, "object/1", R"({"status": 0, "payload": {"id": 1}})");
    // The second reply has the same id and so updates the same object. It has no coordinates, and
    // a missing field must leave the stored value alone instead of clearing it.
    ASSERT_EQ(mapped.first("payload"), photo);
    EXPECT_DOUBLE_EQ(photo->doubleValue("lon"), 12.5);
    EXPECT_DOUBLE_EQ(photo->doubleValue("lat"), 41.9);

    auto feed = ctx->insert("QVSFeed");
    ASSERT_TRUE(feed->set("feedId", "feed/random").ok());
    // The first page sets the flag and the second leaves it out, so the flag must still be true
    // after both.
    for (const char* page :
         {R"({"has_more_objects": true, "objects": [{"id": 1}]})", R"({"objects": [{"id": 1}]})"}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(mapper->mapInto(feed, QVSMappings::feedMapping(), storeJson(page)).ok());
        EXPECT_TRUE(feed->boolValue("hasMorePhotos"));
    }
}

TEST_F(SocialStore, TheCurrentUserIsFoundByTheSessionsEmailInAnyCase) {
    (void)reply(
        store::MethodPost, "user/login",
        R"({"status": 0, "payload": {"id": 11, "name": "Ann", "email": "Ann@Example.com"}})");
    auto manager = QVSAppManager::manager();
    // The user is already stored at this point, so it is the missing session that makes the answer
    // empty.
    EXPECT_FALSE(QVSUser::currentUser()) << "no session";
    manager->setSessionUserId(11);
    struct Case {
        const char* email;
        bool found;
    };
    for (const auto& c : {Case{"", false}, Case{"ann@example.com", true},
                          Case{"ANN@EXAMPLE.COM", true}, Case{"bo@example.com", false}}) {
        SCOPED_TRACE(c.email);
        // Changes the live session in place, so the next currentUser() call has to look the user
        // up again by the new address.
        manager->session()->email = c.email;
        QVSUser user = QVSUser::currentUser();
        EXPECT_EQ(bool(user), c.found);
        if (c.found) EXPECT_EQ(user.userId(), std::optional<std::int64_t>(11));
    }
    // userWithId finds the same stored object, or makes one once.
    manager->session()->email = "ann@example.com";
    // Compares the stored objects themselves, so two objects with equal ids would not pass.
    EXPECT_EQ(QVSUser::userWithId(11).object(), QVSUser::currentUser().object());
    auto made = QVSUser::userWithId(77);
    ASSERT_TRUE(made);
    EXPECT_EQ(QVSUser::userWithId(77).object(), made.object());
    // Users 11 and 77. The second call for 77 returned the row the first one made; otherwise there
    // would be three.
    EXPECT_EQ(count("QVSUser"), 2u);
}

TEST_F(SocialStore, LoginReplyMakesTheCurrentUser) {
    auto mapped = reply(store::MethodPost, "user/login",
                        R"({"status": 0, "payload": {"id": 11, "name": "Ann",
                            "email": "Ann@Example.com", "object_counts": {"photo": 4}}})");
    auto user = mapped.first("payload");
    ASSERT_TRUE(user);
    // The count sits one level down in the reply, at "object_counts" and "photo", and is stored
    // flat as "photoCount".
    EXPECT_EQ(user->intValue("photoCount"), 4);
    // The login reply is mapped twice over, once from its root and once from "payload", so both
    // keys are in the result.
    EXPECT_TRUE(mapped.objects.count(""));
    // The query is spelled in yet another case than the stored address, and must find the very
    // object that the mapping returned.
    auto found = ctx->fetch(store::FetchRequest("QVSUser").where(
        store::Predicate::eqIgnoringCase("email", "ann@example.COM")));
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front(), user);
}

// Two photos in the server's order, 5 before 3. Users repeat on purpose: Bo likes and comments on
// photo 5 and owns photo 3, yet must be stored once. The two likes of photo 5 share the time 1000,
// so only their users tell them apart.
constexpr const char* kFeedPage = R"({"status": 0, "payload": {"has_more_objects": true,
  "objects": [
    {"id": 5, "created_at": 100, "like_count": 2, "user": {"id": 1, "name": "Ann"},
     "files": [{"url": "http://img/5.jpg", "type": 3, "width": 640, "height": 640}],
     "likers": [{"created_at": 1000, "user": {"id": 2, "name": "Bo"}},
                {"created_at": 1000, "user": {"id": 3, "name": "Cy"}}],
     "comments": [{"id": 70, "text": "nice", "created_at": 101, "user": {"id": 2}}]},
    {"id": 3, "user": {"id": 2, "name": "Bo"}, "files": [], "likers": [], "comments": []}
  ]}})";

TEST_F(SocialStore, FeedPageIsStoredUnderItsPageId) {
    // The second round maps the same page again and expects the same counts, which shows that
    // every nested object is matched to its stored row and not added anew.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first" : "repeat");
        auto feed = ctx->insert("QVSFeed");
        // The repeat drops the feed just inserted and takes the stored one, found by its page id.
        // The query must give exactly one, so the deleted object must not turn up in it.
        if (round == 1) {
            ctx->deleteObject(feed);
            auto stored = ctx->fetch(store::FetchRequest("QVSFeed").where(
                store::Predicate::eq("feedId", "feed/top_day?page=1")));
            ASSERT_TRUE(stored.ok() && stored->size() == 1);
            feed = stored->front();
        }
        ASSERT_TRUE(feed->set("feedId", "feed/top_day?page=1").ok());
        // mapInto writes into the feed it is given, so it gets the inner "payload" value and not
        // the whole reply.
        ASSERT_TRUE(
            mapper->mapInto(feed, QVSMappings::feedMapping(), storeJson(kFeedPage)["payload"])
                .ok());
        ASSERT_TRUE(ctx->save().ok());

        EXPECT_TRUE(feed->boolValue("hasMorePhotos"));
        // The ids are kept as a list of their own, in the order the server sent them.
        EXPECT_EQ(feed->value("photoIds"), storeJson("[5, 3]"));
        auto photos = feed->relatedSet("photos");
        ASSERT_EQ(photos.size(), 2u);
        EXPECT_EQ(photos[0]->intValue("photoId"), 5);
        EXPECT_EQ(photos[0]->relatedCount("images"), 1u);
        EXPECT_EQ(photos[0]->relatedCount("likes"), 2u);
        EXPECT_EQ(photos[0]->relatedCount("comments"), 1u);
        EXPECT_EQ(photos[0]->related("user")->stringValue("name"), "Ann");
        EXPECT_EQ(count("QVSFeed"), 1u);
        EXPECT_EQ(count("QVSPhoto"), 2u);
        // The counts cover the whole page: two likes on photo 5, and users 1, 2 and 3 across
        // owners, likers and the commenter.
        EXPECT_EQ(count("QVSLike"), 2u);
        EXPECT_EQ(count("QVSUser"), 3u);
        EXPECT_EQ(count("QVSComment"), 1u);
    }
}

TEST_F(SocialStore, SortedPhotosFollowThePageListThenTheNewest) {
    struct Photo {
        int id;
        std::optional<double> createdAt;
    };
    struct Case {
        const char* name;
        const char* photoIds;  // null: none
        std::vector<Photo> photos;
        std::vector<std::int64_t> expected;
    };
    // In the first row photos 5 and 3 lead because the list [5, 3] names them, though they have no
    // date. Photos 8 and 9 are not listed and follow by date, 300 before 100. They are inserted as
    // 9, 3, 8, 5, so keeping the insertion order would fail.
    const Case cases[] = {
        {"listed ones first, the rest newest first",
         "[5, 3]",
         {{9, 100}, {3, {}}, {8, 300}, {5, {}}},
         {5, 3, 8, 9}},
        {"no list: newest first", nullptr, {{21, 100}, {22, 300}, {23, 200}}, {22, 23, 21}},
        {"an empty list: newest first", "[]", {{31, 100}, {32, 300}}, {32, 31}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = ctx->insert("QVSFeed");
        // A null leaves the attribute unset, which must sort like an empty list.
        if (c.photoIds) {
            ASSERT_TRUE(page->set("photoIds", storeJson(c.photoIds)).ok());
        }
        for (const auto& p : c.photos) {
            auto photo = ctx->insert("QVSPhoto");
            ASSERT_TRUE(photo->set("photoId", p.id).ok());
            if (p.createdAt) {
                ASSERT_TRUE(photo->set("createdAt", *p.createdAt).ok());
            }
            ASSERT_TRUE(page->addRelated("photos", photo).ok());
        }
        std::vector<std::int64_t> order;
        for (const auto& photo : QVSFeed(page).sortedPhotos())
            order.push_back(photo->intValue("photoId"));
        EXPECT_EQ(order, c.expected);
    }
}

TEST_F(SocialStore, NestedUserWithoutCountsKeepsStoredCounts) {
    reply(store::MethodGet, "user/2/info",
          R"({"status": 0, "payload": {"id": 2, "name": "Bo", "follower_count": 40}})");
    // The liker carries a new name but no follower count. The name must be replaced by "Bob" and
    // the stored count of 40 must stay.
    reply(
        store::MethodGet, "object/5/likers",
        R"({"status": 0, "payload": {"id": 5, "users": [{"created_at": 9, "user": {"id": 2, "name": "Bob"}}]}})");
    auto users =
        ctx->fetch(store::FetchRequest("QVSUser").where(store::Predicate::eq("userId", 2)));
    ASSERT_TRUE(users.ok() && users->size() == 1);
    EXPECT_EQ(users->front()->stringValue("name"), "Bob");
    EXPECT_EQ(users->front()->intValue("followerCount"), 40);
}

TEST_F(SocialStore, FollowRecordsMeetFromBothSidesAndSearchReplacesItsResults) {
    reply(store::MethodGet, "user/1/following",
          R"({"status": 0, "payload": {"id": 1, "users": [{"created_at": 50, "user": {"id": 2}},
                                                          {"created_at": 50, "user": {"id": 3}}]}})");
    reply(
        store::MethodGet, "user/2/followers",
        R"({"status": 0, "payload": {"id": 2, "users": [{"created_at": 50, "user": {"id": 1}}]}})");
    // The replies describe the same link from both ends: user 1 follows 2 and 3, and user 2 is
    // followed by 1. The link from 1 to 2 must be one record, so there are two in all and not
    // three.
    EXPECT_EQ(count("QVSFollowing"), 2u);

    const char* search =
        R"({"status": 0, "payload": {"id": 1, "users": [{"user": {"id": 7}}, {"user": {"id": 8}}]}})";
    reply(store::MethodGet, "user/search", search);
    // The same search is mapped twice. Its results take the place of the earlier ones, so two
    // records remain instead of four.
    auto mapped = reply(store::MethodGet, "user/search", search);
    EXPECT_EQ(count("QVSFriendship"), 2u);
    EXPECT_EQ(mapped.first("payload")->relatedCount("friending"), 2u);
}

TEST_F(SocialStore, NotificationsInTheSameSecondStayApart) {
    // Both entries belong to one user and have the time 77. They differ in type and sender, so a
    // time alone must not decide that two notifications are the same.
    reply(store::MethodGet, "user/notifications",
          R"({"status": 0, "payload": {"id": 1, "notifications": [
                {"type": "like", "created_at": 77, "user": {"id": 2}, "object": {"id": 5}},
                {"type": "follow", "created_at": 77, "user": {"id": 3}}]}})");
    EXPECT_EQ(count("QVSNotification"), 2u);
}

}  // namespace

namespace {

// A photo with `likes` likes and `comments` comments, one a second, the newest last.
QVSPhoto photoWith(int likes, int comments) {
    // Like number i is from user i at time 100 + i, and comment number i has id 500 + i and time
    // 200 + i. So photoWith(2, 1) gives likes from users 1 and 2 at 101 and 102, and comment 501
    // at 201. A comma goes before each entry but the first, which keeps the lists valid JSON, also
    // when they are empty.
    std::string likers, notes;
    auto n = [](int i) { return std::to_string(i); };
    for (int i = 1; i <= likes; ++i)
        likers += std::string(i > 1 ? "," : "") + R"({"created_at": )" + n(100 + i) +
                  R"(, "user": {"id": )" + n(i) + "}}";
    for (int i = 1; i <= comments; ++i)
        notes += std::string(i > 1 ? "," : "") + R"({"id": )" + n(500 + i) + R"(, "created_at": )" +
                 n(200 + i) + R"(, "text": "c)" + n(i) + "\"}";
    std::string body = R"({"status": 0, "payload": {"id": 7, "likers": [)" + likers +
                       R"(], "comments": [)" + notes + R"(], "files": [
        {"url": "http://i/t1.jpg", "type": 1}, {"url": "http://i/t2.jpg", "type": 1},
        {"url": "http://i/f.jpg", "type": 3}]}})";
    auto client = QVSAppManager::manager()->httpClient();
    auto mapped = QVSCoreData::objectMapper()->mapResponse(
        store::MethodGet, client->baseURLForPath("object/7") + "object/7", 200,
        base::parseJson(body).value());
    EXPECT_TRUE(mapped.ok());
    // Looks the photo up by the id used in the reply, which gives the photo just mapped. That id
    // is always 7, so later calls in a test update the same photo.
    return QVSPhoto::photoWithId(7);
}

TEST_F(SocialStore, PhotoListsShowTheNewestFew) {
    struct Case {
        int likes, comments;
        std::vector<std::int64_t> shortLikeUsers;
        std::vector<std::int64_t> shortCommentIds;
    };
    // The short lists hold at most ten likes and five comments, newest first. The first row just
    // fits; in the second, one more of each pushes out the oldest, user 1 and comment 501. The
    // last row maps empty lists onto the same photo 7, which must clear what the rows before it
    // stored.
    const Case cases[] = {
        {10, 5, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {505, 504, 503, 502, 501}},
        {11, 6, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}, {506, 505, 504, 503, 502}},
        {0, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.likes) + " likes");
        QVSPhoto photo = photoWith(c.likes, c.comments);
        std::vector<std::int64_t> users, ids, all;
        for (const auto& like : photo.shortLikes()) users.push_back(like->intValue("userId"));
        for (const auto& comment : photo.shortComments()) ids.push_back(comment.commentId());
        for (const auto& comment : photo.sortedComments()) all.push_back(comment.commentId());
        EXPECT_EQ(users, c.shortLikeUsers);
        EXPECT_EQ(ids, c.shortCommentIds);
        ASSERT_EQ(all.size(), std::size_t(c.comments));
        // The full comment list runs the other way from the short one: ids rise with time here, so
        // ascending ids mean oldest first.
        EXPECT_TRUE(std::is_sorted(all.begin(), all.end())) << "oldest first";
    }
}

TEST_F(SocialStore, PhotoImagesBySize) {
    QVSPhoto photo = photoWith(0, 0);
    // The reply has one file of type 3 and two of type 1. The feed image is the type 3 file, the
    // thumbnail comes from the others, and with no file for a profile image that one is empty.
    EXPECT_EQ(photo.feedImage().url(), "http://i/f.jpg");
    EXPECT_EQ(photo.thumbImage().type(), QVSImage::Thumbnail);
    EXPECT_FALSE(photo.profileImage());
    // A photo can be made straight from an id or through photoWithId, and reports that id either
    // way, even when no reply has mentioned it.
    EXPECT_EQ(QVSPhoto(42).photoId(), 42);
    EXPECT_EQ(QVSPhoto::photoWithId(43).photoId(), 43);
}

TEST_F(SocialStore, AComplaintMarkerIsMadeOnceAndKept) {
    QVSPhoto photo = photoWith(0, 0);
    int calls = 0;
    // The second report finds the marker already there and must still answer without an error.
    for (int i = 0; i < 2; ++i)
        QVSComplaint::createComplaintWithPhoto(photo, [&](const std::optional<base::Error>& e) {
            EXPECT_FALSE(e);
            ++calls;
        });
    // Both answers are in before the main loop runs, as nothing here turns it.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(count("QVSComplaint"), 1u);
    EXPECT_TRUE(QVSComplaint::complaintWithPhoto(photo));
    EXPECT_FALSE(QVSComplaint::complaintWithPhoto(QVSPhoto::photoWithId(8)));
    // Users and photos with the same number are told apart.
    auto user = ctx->insert("QVSUser");
    // User 7 has the same number as the marked photo 7, so a marker looked up by number alone
    // would wrongly match.
    ASSERT_TRUE(user->set("userId", 7).ok());
    EXPECT_FALSE(QVSComplaint::complaintWithUser(QVSUser(user)));
}

// Runs one statement on the store file through a connection of its own.
void execOnStore(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QVSCoreData::objectStorePath().c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // The message belongs to SQLite, so it is copied before it is freed, and it is null when the
    // statement worked. The connection is closed before the result is checked, because a failed
    // ASSERT_EQ returns at once.
    std::string why = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << why;
}

TEST_F(SocialStore, AFailedMarkerSaveDropsOnlyTheMarker) {
    QVSPhoto photo = photoWith(1, 0);
    // Puts the photo and its like into the file first, so that only the changes made below are
    // unsaved when the marker fails.
    ASSERT_TRUE(ctx->save().ok());
    // What open screens hold and have not saved: a new user and an edited photo.
    auto draft = ctx->insert("QVSUser");
    ASSERT_TRUE(draft->set("name", "Dee").ok());
    ASSERT_TRUE(photo.object()->set("likeCount", 42).ok());
    // The trigger refuses inserts into the complaint table alone. The failure thus comes from the
    // marker and not from the other unsaved objects, and it is raised by the database itself.
    execOnStore(
        "CREATE TRIGGER refuse BEFORE INSERT ON QVSComplaint "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    std::optional<base::Error> error;
    int calls = 0;
    QVSComplaint::createComplaintWithPhoto(photo, [&](const std::optional<base::Error>& e) {
        error = e;
        ++calls;
    });
    // The failure is reported once, through the same callback as success, and no marker is left
    // for the photo.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(error);
    EXPECT_FALSE(QVSComplaint::complaintWithPhoto(photo));
    // Rolling back the whole context would lose the new user and put the old like count back. Only
    // the marker may go, so the draft, the edit and the photo's like must all be as they were.
    EXPECT_TRUE(draft->isValid());
    EXPECT_EQ(draft->stringValue("name"), "Dee");
    EXPECT_TRUE(photo.object()->isValid());
    EXPECT_EQ(photo.object()->intValue("likeCount"), 42);
    EXPECT_EQ(photo.object()->relatedCount("likes"), 1u);

    execOnStore("DROP TRIGGER refuse");
    // With the trigger gone, the kept changes can be saved. Had the refused marker stayed in the
    // context, this save would write it too and the count would be 1.
    ASSERT_TRUE(ctx->save().ok());
    EXPECT_EQ(count("QVSComplaint"), 0u);
    // Dee is found exactly once, so the draft outlived the failed save and was stored by the later
    // one.
    auto dee =
        ctx->fetch(store::FetchRequest("QVSUser").where(store::Predicate::eq("name", "Dee")));
    ASSERT_TRUE(dee.ok());
    EXPECT_EQ(dee->size(), 1u);
    // A later report is marked as usual.
    QVSComplaint::createComplaintWithPhoto(
        photo, [&](const std::optional<base::Error>& e) { EXPECT_FALSE(e); });
    EXPECT_TRUE(QVSComplaint::complaintWithPhoto(photo));
    EXPECT_EQ(count("QVSComplaint"), 1u);
}

}  // namespace

namespace {

TEST_F(SocialStore, NotificationTextsInTheUsersLanguage) {
    struct Case {
        const char* language;
        const char* type;
        const char* text;
        bool withUser;
        std::string expected;
    };
    // A like, follow or comment is worded from its type and the user's name; without a user the
    // name is empty and the text starts with a space. A "top" text is read for its place and
    // count, here 3 and 100, and worded anew. One that does not fit the pattern as a whole, such
    // as two sentences on two lines, is shown as sent, and so is the text of an unknown type.
    const Case cases[] = {
        {"en", "like", "", true, "Ann liked your photo"},
        {"de", "follow", "", true, "Ann folgt dir jetzt"},
        {"en", "comment", "", false, " commented on your photo"},
        {"en", "top", "You got 3 place in women photo top (100 by gender)", true,
         "Your photo took place 3 in the top (100 by gender)"},
        // The place and the count in the language's number format.
        {"en", "top", "You got 1250 place in Female photo top (4800 by gender)", true,
         "Your photo took place 1,250 in the top (4,800 by gender)"},
        {"de", "top", "You got 1250 place in Female photo top (4800 by gender)", true,
         "Dein Foto ist auf Platz 1.250 der Bestenliste (4.800 nach Geschlecht)"},
        {"en", "top",
         "You got 3 place in a photo top (1 by gender)\nYou got 4 place in b photo "
         "top (2 by gender)",
         true,
         "You got 3 place in a photo top (1 by gender)\nYou got 4 place in b photo top (2 by "
         "gender)"},
        {"en", "top", "Top of the day", true, "Top of the day"},
        {"en", "party", "Something else", true, "Something else"},
    };
    auto ann = ctx->insert("QVSUser");
    ASSERT_TRUE(ann->set("name", "Ann").ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.type + " " + c.text);
        // The language is switched before each text is built, so the same 1250 comes out as 1,250
        // in English and as 1.250 in German.
        QVSLocalizer::localizer()->reloadBundleWithLanguage(c.language);
        auto n = ctx->insert("QVSNotification");
        ASSERT_TRUE(n->set("type", c.type).ok());
        ASSERT_TRUE(n->set("text", c.text).ok());
        // Rows without a user leave the relation unset instead of linking a user with an empty
        // name.
        if (c.withUser) {
            ASSERT_TRUE(n->setRelated("user", ann).ok());
        }
        EXPECT_EQ(QVSNotification(n).localizedText(), c.expected);
    }
}

}  // namespace
