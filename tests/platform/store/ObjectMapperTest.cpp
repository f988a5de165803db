/*
 * Maps JSON replies onto store objects and checks that identities, relationships and deletions
 * come out right. The functions at the top describe a small photo network and how its replies map
 * onto it; the fixture opens a store and runs the mapper on one context. Mapping changes that
 * context only, so a test that needs stored rows calls save() between steps. Whoever replaces the
 * context must rebuild the mapper too, because it is built on it. The tests of path patterns, key
 * paths and routes near the end need no store.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/store/Context.h"
#include "platform/store/ObjectMapper.h"
#include "platform/store/Store.h"

namespace {

using store::AttributeType;
using store::EntityMapping;
using store::ObjectPtr;

// Each relationship is declared on both entities, and its last argument names the other side:
// User.photos points back through Photo.user. Rename one side and the other must follow.
store::Model socialModel(bool indexIdentities = false) {
    store::Model m;
    auto user = m.entity("User");
    user.attribute("userId", AttributeType::Integer64);
    // indexed() applies to the attribute declared just before it, so it has to come ahead of
    // "name".
    if (indexIdentities) user.indexed();
    // User meets Friendship twice. "friending" is the inverse of Friendship.user and "friended"
    // the inverse of Friendship.friendedUser, which keeps the two directions apart.
    user.attribute("name", AttributeType::String)
        .attribute("followerCount", AttributeType::Integer32)
        .attribute("friendingIds", AttributeType::Transformable)
        .toMany("photos", "Photo", "user")
        .toMany("likes", "Like", "user")
        .toMany("friending", "Friendship", "user")
        .toMany("friended", "Friendship", "friendedUser");
    // A photo keeps ids as plain attributes beside the relationships. The connections in the
    // mappings read those attributes to find the objects to link.
    m.entity("Photo")
        .attribute("photoId", AttributeType::Integer64)
        .attribute("userId", AttributeType::Integer64)
        .attribute("imageIds", AttributeType::Transformable)
        .attribute("likeIds", AttributeType::Transformable)
        .toOne("user", "User", "photos")
        .toMany("images", "Image", "photo")
        .toMany("likes", "Like", "photo")
        .toMany("feeds", "Feed", "photos");
    m.entity("Image")
        .attribute("url", AttributeType::String)
        .attribute("width", AttributeType::Integer32)
        .toOne("photo", "Photo", "images");
    m.entity("Like")
        .attribute("photoId", AttributeType::Integer64)
        .attribute("userId", AttributeType::Integer64)
        .attribute("createdAt", AttributeType::Double)
        .toOne("photo", "Photo", "likes")
        .toOne("user", "User", "likes");
    m.entity("Feed")
        .attribute("feedId", AttributeType::String)
        .attribute("hasMorePhotos", AttributeType::Boolean)
        .attribute("photoIds", AttributeType::Transformable)
        .toMany("photos", "Photo", "feeds");
    m.entity("Friendship")
        .attribute("isFollow", AttributeType::Boolean)
        .attribute("friendedUserId", AttributeType::Integer64)
        .toOne("user", "User", "friending")
        .toOne("friendedUser", "User", "friended");
    return m;
}

// userId decides whether a user is found or inserted, and it is filled from the reply's "id". With
// one argument, attribute() uses the same name on both sides.
EntityMapping userMapping() {
    return EntityMapping("User")
        .identifiedBy({"userId"})
        .attribute("id", "userId")
        .attribute("name")
        .attribute("follower_count", "followerCount");
}

// A like in a reply has no id of its own, so three values together identify it. The photo id comes
// from the enclosing photo and the user id from inside the nested user: a like of photo 5 by user
// 2 at 1000 is (5, 2, 1000).
EntityMapping likeMapping() {
    return EntityMapping("Like")
        .identifiedBy({"photoId", "userId", "createdAt"})
        .fromParent("photoId")
        .attribute("created_at", "createdAt")
        .attribute("user.id", "userId")
        .nested("user", "user", userMapping())
        .connect("user", "userId");
}

// A key path through a list collects one value per element, so "files.url" fills imageIds with the
// URLs of all files. The images connection then matches those against Image.url. likeIds collects
// times in the same way and may hold repeats.
EntityMapping photoMapping() {
    return EntityMapping("Photo")
        .identifiedBy({"photoId"})
        .attribute("id", "photoId")
        .attribute("user.id", "userId")
        .attribute("files.url", "imageIds")
        .attribute("likers.created_at", "likeIds")
        .nested("user", "user", userMapping())
        .nested("files", "images",
                EntityMapping("Image").identifiedBy({"url"}).attribute("url").attribute("width"))
        .nested("likers", "likes", likeMapping())
        .connect("user", "userId")
        .connect("images", "imageIds", "url");
}

// photoIds records the order of "objects", and the connection gives the photos relationship that
// same order.
EntityMapping feedMapping() {
    return EntityMapping("Feed")
        .identifiedBy({"feedId"})
        .attribute("feed_id", "feedId")
        .attribute("has_more_objects", "hasMorePhotos")
        .attribute("objects.id", "photoIds")
        .nested("objects", "photos", photoMapping())
        .connect("photos", "photoIds", "photoId");
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. Bad text fails the
// test and gives a null value.
base::Value json(const char* text) {
    auto parsed = base::parseJson(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? *parsed : base::Value();
}

class ObjectMapperTest : public ::testing::Test {
  protected:
    void SetUp() override { open("m"); }

    // Also called inside a test to move on to another store; each name is a separate file.
    void open(const std::string& name) {
        // The mapper goes first, as it was built on the context, and both are gone before the
        // store is opened.
        mapper.reset();
        ctx.reset();
        auto opened = store::Store::open(
            socialModel(), base::files::join(base::files::libraryPath(), name + ".sqlite"));
        // Returns from open() with ctx and mapper still null. During SetUp this fatal failure also
        // makes the test framework skip the test body.
        ASSERT_TRUE(opened.ok()) << opened.error().description();
        ctx = store::Context::create(*opened);
        mapper = std::make_unique<store::ObjectMapper>(ctx);
    }

    // A failed mapping is reported here and gives an empty list, so tests that expect failure call
    // the mapper directly.
    std::vector<ObjectPtr> map(const EntityMapping& mapping, const char* text) {
        auto mapped = mapper->map(mapping, json(text));
        EXPECT_TRUE(mapped.ok()) << mapped.error().description();
        return mapped.ok() ? *mapped : std::vector<ObjectPtr>{};
    }

    // Includes objects not yet saved; several tests count straight after mapping.
    std::size_t count(const char* entity) {
        auto n = ctx->count(store::FetchRequest(entity));
        EXPECT_TRUE(n.ok());
        return n.ok() ? *n : 0;
    }

    // Keeps the order of the objects, since many tests are about order.
    static std::vector<std::int64_t> ids(const std::vector<ObjectPtr>& objects, const char* attr) {
        std::vector<std::int64_t> out;
        for (const auto& o : objects) out.push_back(o->intValue(attr));
        return out;
    }

    std::shared_ptr<store::Context> ctx;
    std::unique_ptr<store::ObjectMapper> mapper;
};

// Photo 5 comes before 3, so list order and id order differ. Both likes carry the same time, and
// Bo (2) both likes photo 5 and owns photo 3. One mapping must give 1 feed, 2 photos, 2 images, 2
// likes and 3 users.
constexpr const char* kFeedPage = R"({"feed_id": "feed/top_day", "has_more_objects": true,
  "objects": [
    {"id": 5, "user": {"id": 1, "name": "Ann"},
     "files": [{"url": "http://i/5a.jpg", "width": 640}, {"url": "http://i/5b.jpg", "width": 80}],
     "likers": [{"created_at": 1000, "user": {"id": 2, "name": "Bo"}},
                {"created_at": 1000, "user": {"id": 3, "name": "Cy"}}]},
    {"id": 3, "user": {"id": 2, "name": "Bo"}, "files": [], "likers": []}
  ]})";

TEST_F(ObjectMapperTest, FeedPageMapsNestedObjectsInServerOrder) {
    auto feeds = map(feedMapping(), kFeedPage);
    ASSERT_EQ(feeds.size(), 1u);
    auto feed = feeds[0];
    EXPECT_TRUE(feed->boolValue("hasMorePhotos"));
    EXPECT_EQ(feed->value("photoIds"), json("[5, 3]"));
    EXPECT_EQ(ids(feed->relatedSet("photos"), "photoId"), (std::vector<std::int64_t>{5, 3}));

    auto photos = feed->relatedSet("photos");
    EXPECT_EQ(photos[0]->related("user")->stringValue("name"), "Ann");
    EXPECT_EQ(photos[0]->relatedCount("images"), 2u);
    // The attribute keeps both equal times, so it cannot tell the likes apart; the identity does
    // that.
    EXPECT_EQ(photos[0]->value("likeIds"), json("[1000, 1000]"));
    // Two likes in the same second by different users stay two.
    EXPECT_EQ(photos[0]->relatedCount("likes"), 2u);
    EXPECT_EQ(count("Like"), 2u);
    // Bo appears as liker and as owner: one object.
    EXPECT_EQ(count("User"), 3u);
    // Compares the objects and not their ids, so a second copy of Bo would fail.
    EXPECT_EQ(photos[1]->related("user"), photos[0]->relatedSet("likes")[0]->related("user"));
    ASSERT_TRUE(ctx->save().ok());
}

TEST_F(ObjectMapperTest, RepeatedPageUpdatesWithoutDuplicates) {
    map(feedMapping(), kFeedPage);
    ASSERT_TRUE(ctx->save().ok());
    // Each object is found again by its identity. A mapping without one would insert afresh, as
    // the friendships further down do.
    map(feedMapping(), kFeedPage);
    EXPECT_FALSE(ctx->hasChanges());  // the same values change nothing
    EXPECT_EQ(count("Feed"), 1u);
    EXPECT_EQ(count("Photo"), 2u);
    EXPECT_EQ(count("Image"), 2u);
    EXPECT_EQ(count("Like"), 2u);
    EXPECT_EQ(count("User"), 3u);
}

TEST_F(ObjectMapperTest, AbsentKeyLeavesStoredValue) {
    // Gives the stored user a count that the next reply does not mention.
    map(userMapping(), R"({"id": 7, "name": "Di", "follower_count": 12})");
    ASSERT_TRUE(ctx->save().ok());
    // A like's nested user carries no counts.
    auto photos =
        map(photoMapping(),
            R"({"id": 1, "likers": [{"created_at": 5, "user": {"id": 7, "name": "Dee"}}]})");
    auto user = photos[0]->relatedSet("likes")[0]->related("user");
    EXPECT_EQ(user->stringValue("name"), "Dee");
    // The name went from "Di" to "Dee", but with no "follower_count" in the nested user the 12
    // stays. A partial reply must not wipe what a fuller one brought.
    EXPECT_EQ(user->intValue("followerCount"), 12);
}

TEST_F(ObjectMapperTest, LikesOfDifferentPhotosInTheSameSecondStayApart) {
    // User and time are equal in both likes. Only the photo id taken from the parent sets (1, 7,
    // 5) and (2, 7, 5) apart.
    map(photoMapping(), R"([{"id": 1, "likers": [{"created_at": 5, "user": {"id": 7}}]},
                            {"id": 2, "likers": [{"created_at": 5, "user": {"id": 7}}]}])");
    EXPECT_EQ(count("Like"), 2u);
}

TEST_F(ObjectMapperTest, ConnectionKeepsListOrderAndSkipsUnknownValues) {
    // Stored in neither id order nor the order of the feed below, so the result can only follow
    // the feed's list.
    map(photoMapping(), R"([{"id": 9}, {"id": 3}, {"id": 5}])");
    auto feeds = map(EntityMapping("Feed")
                         .identifiedBy({"feedId"})
                         .attribute("feed_id", "feedId")
                         .attribute("ids", "photoIds")
                         .connect("photos", "photoIds", "photoId"),
                     R"({"feed_id": "f", "ids": [5, 42, 3]})");
    // 5 and 3 are linked in list order. No photo 42 exists, so it is passed over without an error,
    // and photo 9 is not in the list.
    EXPECT_EQ(ids(feeds[0]->relatedSet("photos"), "photoId"), (std::vector<std::int64_t>{5, 3}));
}

TEST_F(ObjectMapperTest, NestedListReplacesRelationshipAndCanDeleteDropped) {
    // Has no identity on purpose: every mapping inserts new friendships, so the ones from an
    // earlier reply really are dropped.
    auto friendship = EntityMapping("Friendship")
                          .attribute("is_follow", "isFollow")
                          .attribute("user.id", "friendedUserId")
                          .nested("user", "friendedUser", userMapping());
    struct Case {
        const char* name;
        bool deleteDropped;
        // Friendships left after the same reply is mapped twice. Each mapping inserts two: 2 + 2 =
        // 4 if dropped ones are kept, 2 if the first pair is deleted.
        std::size_t stored;
    };
    for (const Case& c : {Case{"kept", false, 4}, Case{"deleted", true, 2}}) {
        SCOPED_TRACE(c.name);
        // A store for each case, so the second count does not include the friendships of the
        // first.
        open(c.name);
        auto search = EntityMapping("User")
                          .identifiedBy({"userId"})
                          .attribute("id", "userId")
                          .nested("users", "friending", friendship, c.deleteDropped);
        const char* reply = R"({"id": 1, "users": [{"is_follow": true, "user": {"id": 2}},
                                                   {"is_follow": false, "user": {"id": 3}}]})";
        map(search, reply);
        auto users = map(search, reply);
        // The relationship holds just the newest two either way; the flag decides only what
        // happens to the objects that left it.
        EXPECT_EQ(users[0]->relatedCount("friending"), 2u);
        EXPECT_EQ(count("Friendship"), c.stored);
        EXPECT_TRUE(ctx->save().ok());
    }
}

TEST_F(ObjectMapperTest, DeleteOrphansRemovesWhatThePageNoLongerHolds) {
    // User 7 owns photos 1 and 2, user 8 owns 3.
    map(photoMapping(), R"([{"id": 1, "user": {"id": 7}}, {"id": 2, "user": {"id": 7}},
                            {"id": 3, "user": {"id": 8}}])");
    auto page = map(photoMapping(), R"([{"id": 2, "user": {"id": 7}}])");
    // The request sets the range in which objects may be deleted. It selects photos 1 and 2, the
    // page holds 2, so 1 goes. Photo 3 is missing from the page too, but lies outside the request
    // and stays.
    ASSERT_TRUE(mapper
                    ->deleteOrphans(
                        store::FetchRequest("Photo").where(store::Predicate::eq("userId", 7)), page)
                    .ok());
    ASSERT_TRUE(ctx->save().ok());
    auto left = ctx->fetch(store::FetchRequest("Photo").sortedBy("photoId"));
    ASSERT_TRUE(left.ok());
    EXPECT_EQ(ids(*left, "photoId"), (std::vector<std::int64_t>{2, 3}));
}

TEST_F(ObjectMapperTest, ResponseDescriptorsSelectMappingByUrlMethodAndStatus) {
    auto photo = std::make_shared<const EntityMapping>(photoMapping());
    // Applies to any method, to this pattern under this base URL and to status 200 to 299, and
    // maps what lies under "payload".
    mapper->addResponseDescriptor(
        {photo, store::MethodAny, "object/:photoId", "payload", 200, 299, "https://s/api/v2/"});
    // Has no mapping, yet still matches and leaves an entry under its empty key path.
    mapper->addResponseDescriptor(
        {nullptr, store::MethodAny, "object/:photoId", "", 200, 299, "https://s/api/v2/"});
    auto reply = json(R"({"status": 0, "payload": {"id": 4}})");

    // Both descriptors match and each adds its result under its own key path. The query "?x=1"
    // plays no part in the match.
    auto mapped =
        mapper->mapResponse(store::MethodGet, "https://s/api/v2/object/4?x=1", 200, reply);
    ASSERT_TRUE(mapped.ok()) << mapped.error().description();
    EXPECT_EQ(mapped->first("payload")->intValue("photoId"), 4);
    EXPECT_TRUE(mapped->objects.count(""));

    struct Case {
        const char* name;
        store::Method method;
        const char* url;
        int status;
    };
    // Each case breaks one condition: the base URL, the number of path segments, or the status
    // range. A reply that no descriptor fits is an error.
    for (const Case& c :
         {Case{"other server", store::MethodGet, "https://x/api/v2/object/4", 200},
          Case{"other shape", store::MethodGet, "https://s/api/v2/object/4/likers", 200},
          Case{"failed status", store::MethodGet, "https://s/api/v2/object/4", 500}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(mapper->mapResponse(c.method, c.url, c.status, reply).ok());
    }
}

TEST_F(ObjectMapperTest, StoredIdentitiesAreFoundFromAFreshContext) {
    map(feedMapping(), kFeedPage);
    ASSERT_TRUE(ctx->save().ok());
    // A new context holds no objects: the identities come from the store's rows.
    auto db = ctx->store();
    ctx = store::Context::create(db);
    // The old mapper worked on the context that was just replaced.
    mapper = std::make_unique<store::ObjectMapper>(ctx);
    map(feedMapping(), kFeedPage);
    // Holds only if attributes and links read from the rows compare equal to the reply, including
    // likes with their three-part identity.
    EXPECT_FALSE(ctx->hasChanges());
    EXPECT_EQ(count("Photo"), 2u);
    EXPECT_EQ(count("Like"), 2u);
    EXPECT_EQ(count("User"), 3u);
}

TEST_F(ObjectMapperTest, AFailedMappingLeavesTheContextAsItWas) {
    map(userMapping(), R"({"id": 7, "name": "Di"})");
    ASSERT_TRUE(ctx->save().ok());
    // A failed mapping has to undo its own changes and nothing else, so this object must survive
    // it.
    auto before = ctx->insert("User");  // an unsaved change made before the mapping
    ASSERT_TRUE(before->set("userId", 99).ok());
    // The photo, its user and image are mapped before the broken connection fails.
    auto broken = photoMapping().connect("nowhere", "userId");
    auto mapped = mapper->map(broken, json(R"({"id": 1, "user": {"id": 7, "name": "Dee"},
                                              "files": [{"url": "http://i/1.jpg"}]})"));
    ASSERT_FALSE(mapped.ok());
    // The photo and image inserted on the way are gone again; the earlier insert is still pending.
    EXPECT_EQ(ctx->insertedObjects(), std::vector<ObjectPtr>{before});
    EXPECT_TRUE(ctx->updatedObjects().empty());
    auto users = ctx->fetch(store::FetchRequest("User").where(store::Predicate::eq("userId", 7)));
    ASSERT_TRUE(users.ok() && users->size() == 1);
    // User 7 had been renamed to "Dee" and linked to photo 1 before the failure, and both changes
    // are taken back.
    EXPECT_EQ(users->front()->stringValue("name"), "Di");
    EXPECT_EQ(users->front()->relatedCount("photos"), 0u);
    ASSERT_TRUE(ctx->save().ok());
    EXPECT_EQ(count("Photo"), 0u);
    EXPECT_EQ(count("Image"), 0u);
    // The save wrote only the earlier insert: users 7 and 99.
    EXPECT_EQ(count("User"), 2u);
}

TEST_F(ObjectMapperTest, DescriptorsKeepListPositionsAndDeleteOrphans) {
    auto user = std::make_shared<const EntityMapping>(
        EntityMapping("User").identifiedBy({"userId"}).attribute("id", "userId"));
    store::ResponseDescriptor list;
    list.mapping = user;
    list.pathPattern = "users";
    list.keyPath = "payload";
    // Each user's index in the reply is written here. followerCount merely serves as an integer
    // attribute to hold it.
    list.positionAttribute = "followerCount";
    // All users are candidates for deletion, so after a reply the store holds exactly the listed
    // ones.
    list.orphans = store::FetchRequest("User");
    mapper->addResponseDescriptor(list);
    struct Case {
        const char* name;
        const char* reply;
        std::vector<std::int64_t> stored;     // by userId
        std::vector<std::int64_t> positions;  // of the stored users
        std::vector<std::int64_t> deleted;
    };
    // The cases run in order on one store, each starting from what the last one saved. In the
    // second, 5 gets position 0 and 3 gets position 1, which reads {1, 0} by userId, and 4 is
    // deleted. A reply without "payload" says nothing about the list and deletes nobody; an empty
    // list says there are no users and deletes them all.
    const Case cases[] = {
        {"first list",
         R"({"payload": [{"id": 3}, {"id": 4}, {"id": 5}]})",
         {3, 4, 5},
         {0, 1, 2},
         {}},
        {"4 dropped, 5 moved up", R"({"payload": [{"id": 5}, {"id": 3}]})", {3, 5}, {1, 0}, {4}},
        {"no list in the reply", R"({"status": 3})", {3, 5}, {1, 0}, {}},
        {"an empty list", R"({"payload": []})", {}, {}, {3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mapped = mapper->mapResponse(store::MethodGet, "users", 200, json(c.reply));
        ASSERT_TRUE(mapped.ok()) << mapped.error().description();
        EXPECT_EQ(ids(mapped->deleted, "userId"), c.deleted);
        // Makes the result the stored state that the next case starts from.
        ASSERT_TRUE(ctx->save().ok());
        auto users = ctx->fetch(store::FetchRequest("User").sortedBy("userId"));
        ASSERT_TRUE(users.ok());
        EXPECT_EQ(ids(*users, "userId"), c.stored);
        EXPECT_EQ(ids(*users, "followerCount"), c.positions);
    }
}

TEST_F(ObjectMapperTest, AReplyMapsOntoATargetObject) {
    auto feed = std::make_shared<const EntityMapping>(feedMapping());
    store::ResponseDescriptor page;
    page.mapping = feed;
    page.pathPattern = "feed/top_day";
    page.keyPath = "payload";
    mapper->addResponseDescriptor(page);
    auto target = ctx->insert("Feed");
    // Differs from the reply's "feed/top_day", so a lookup by identity would not find this object
    // and would insert a second feed.
    ASSERT_TRUE(target->set("feedId", "feed/top_day?count=2").ok());
    // Puts the feed page under "payload", where the descriptor looks for it.
    std::string reply = std::string(R"({"payload": )") + kFeedPage + "}";
    auto mapped = mapper->mapResponse(store::MethodGet, "feed/top_day?count=2", 200,
                                      json(reply.c_str()), target);
    ASSERT_TRUE(mapped.ok()) << mapped.error().description();
    EXPECT_EQ(mapped->first("payload"), target);
    // The reply's own "feed_id" maps onto the target like any attribute.
    EXPECT_EQ(target->stringValue("feedId"), "feed/top_day");
    // The target took the place of the lookup, so it is still the only feed.
    EXPECT_EQ(count("Feed"), 1u);
    EXPECT_EQ(target->relatedCount("photos"), 2u);
}

// Indexes leave a model's shape alone: a store of the same shape gets a newly declared one when
// it opens.
TEST_F(ObjectMapperTest, AnIdentityIndexDeclaredLaterIsMadeOnOpening) {
    map(userMapping(), R"({"id": 7})");
    ASSERT_TRUE(ctx->save().ok());
    // Read now, because the context is released before the store is opened again.
    std::string path = ctx->store()->path();
    // Looks into the database file through its own SQLite connection and counts indexes of that
    // name. It gives -1 when the query yields no row, which matches neither expectation.
    auto indexes = [&] {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'Z_I_User_userId'",
                           -1, &st, nullptr);
        int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    };
    EXPECT_EQ(indexes(), 0);
    // Lets go of the mapper and the context before the same file is opened with the changed model.
    mapper.reset();
    ctx.reset();
    auto opened = store::Store::open(socialModel(true), path);
    ASSERT_TRUE(opened.ok()) << opened.error().description();
    EXPECT_EQ(indexes(), 1);
}

TEST(PathPatterns, BuildFillsAndEncodesPlaceholders) {
    struct Case {
        const char* pattern;
        base::Dictionary params;
        const char* expected;  // null: an error
    };
    // A value must stay within its segment, so "/" becomes %2F and "?" becomes %3F, while dots are
    // left alone. A missing or empty value is an error, since it would leave a hole in the path.
    // Parameters that the pattern does not name are ignored.
    const Case cases[] = {
        {"user/:userId/info", {{"userId", 42}}, "user/42/info"},
        {"object/:photoId/comment/:commentId/delete",
         {{"photoId", "7"}, {"commentId", 9}},
         "object/7/comment/9/delete"},
        {"user/:userId/info",
         {{"userId", "../device/register?x"}},
         "user/..%2Fdevice%2Fregister%3Fx/info"},
        {"user/:userId/info", {}, nullptr},
        {"user/:userId/info", {{"userId", ""}}, nullptr},
        {"user/info", {{"userId", 1}}, "user/info"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        auto built = store::paths::build(c.pattern, c.params);
        // A null expectation stands for an error and must not reach the comparison below.
        if (!c.expected) {
            EXPECT_FALSE(built.ok());
            continue;
        }
        ASSERT_TRUE(built.ok());
        EXPECT_EQ(*built, c.expected);
    }
}

TEST(PathPatterns, MatchComparesSegments) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    // The query is cut off before comparing. A placeholder takes exactly one segment that is not
    // empty, so "user//info" and "user/info" both fail. Fixed segments must be equal in full:
    // "infos" is not "info".
    const Case cases[] = {
        {"user/:userId/info", "user/42/info", true},
        {"user/:userId/info", "user/42/info?fields=all", true},
        {"user/:userId/info", "user//info", false},
        {"user/:userId/info", "user/info", false},
        {"user/info", "user/info", true},
        {"user/info", "user/infos", false},
        {"object/upload", "object/upload?object_type=photo", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.path);
        EXPECT_EQ(store::paths::matches(c.pattern, c.path), c.matches);
    }
    base::Dictionary captured;
    ASSERT_TRUE(store::paths::matches("object/:photoId/comment/:commentId",
                                      "object/5/comment/a%20b", &captured));
    // Captured values are text even when they look like numbers, and they are decoded: "a%20b"
    // gives "a b".
    EXPECT_EQ(captured["photoId"], base::Value("5"));
    EXPECT_EQ(captured["commentId"], base::Value("a b"));
}

TEST(KeyPaths, DescendThroughListsAndTellAbsentApart) {
    auto reply = json(R"({"users": [{"created_at": 1}, {"x": 0}, {"created_at": 3}],
                          "object_counts": {"photo": 4}, "empty": null})");
    struct Case {
        const char* keyPath;
        const char* expected;  // null: absent
    };
    // The second user has no "created_at" and is skipped, leaving [1, 3] without a gap. A key that
    // holds null is found and gives null, while a key that is not there gives no value at all.
    const Case cases[] = {
        {"users.created_at", "[1, 3]"},   {"object_counts.photo", "4"},
        {"object_counts.video", nullptr}, {"empty", "null"},
        {"missing.deeper", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyPath);
        // The list [1, 3] does not stand in the reply as such, and the result is only a pointer.
        // Keep storage alive for as long as v is used.
        base::Value storage;
        const base::Value* v = store::valueAtKeyPath(reply, c.keyPath, storage);
        if (!c.expected) {
            EXPECT_EQ(v, nullptr);
            continue;
        }
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*v, json(c.expected));
    }
}

TEST_F(ObjectMapperTest, RequestMappingLeavesOutAbsentValues) {
    auto user = ctx->insert("User");
    ASSERT_TRUE(user->set("name", "Ann").ok());
    // The names run the other way from EntityMapping: the object's attribute first, then the
    // parameter. followerCount was never set, so "followers" is left out instead of being sent as
    // null.
    auto params = store::RequestMapping()
                      .attribute("name")
                      .attribute("followerCount", "followers")
                      .parameters(*user);
    EXPECT_EQ(base::Value(params), json(R"({"name": "Ann"})"));
}

TEST(Routes, NamedRoutesBuildTheirPaths) {
    store::RouteSet routes;
    routes.add({"UserInfo", "user/:userId/info", store::MethodGet});
    // Adding a route under a name already taken replaces the first one, so one route is left, with
    // the new method and path.
    routes.add({"UserInfo", "user/:userId/about", store::MethodPost});
    ASSERT_NE(routes.routeNamed("UserInfo"), nullptr);
    EXPECT_EQ(routes.routeNamed("UserInfo")->method, store::MethodPost);
    EXPECT_EQ(routes.routes().size(), 1u);
    auto path = routes.pathForRoute("UserInfo", {{"userId", 3}});
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(*path, "user/3/about");
    // An unknown name is an error and not an empty path.
    EXPECT_FALSE(routes.pathForRoute("Nope", {}).ok());
    EXPECT_STREQ(store::methodName(store::MethodDelete), "DELETE");
    EXPECT_EQ(store::methodFromName("PATCH"), store::MethodPatch);
}

}  // namespace
