/*
 * Keeps the social entities in one store and maps the servers' replies into it. One shared state
 * holds the context, the mapper and the routes that wait for it. The store opens when the context
 * is first asked for; the mapper is built over it at the first setup or objectMapper call, from
 * the route tables and whatever was registered meanwhile. Later routes go straight into the
 * mapper. Opening, registering and saving belong on the main thread, as nothing here locks the
 * state.
 */
#include "social/core/QVSCoreData.h"

#include <sys/stat.h>

#include <optional>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/store/Store.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSMappings.h"

namespace {

using store::AttributeType;
using store::DeleteRule;

// A route added by a host or a library class, kept until the mapper is made.
struct AddedRoute {
    std::string name;
    unsigned pathType;
    // Where in the reply the mapping starts; empty takes the whole reply.
    std::string keyPath;
    // Held by value: the route may wait long after the registering call has returned, when the
    // caller's mapping can be gone.
    store::EntityMapping mapping;
    QVSCoreData::ListOptions options;
};

// A context without a mapper is a normal stage, when screens have read the store but nothing was
// requested yet. A mapper without a context does not occur, because makeSocialMapper needs the
// context to build it.
struct State {
    std::shared_ptr<store::Context> context;
    std::shared_ptr<store::ObjectMapper> mapper;
    std::vector<AddedRoute> pendingRoutes;
    // Set before the attempt and whatever its result, so that a failed opening is not repeated on
    // each access.
    bool storeTried = false;
};

// The static inside the function is made at the first call, so the order in which source files
// initialise their statics does not matter.
State& state() {
    static base::SharedSlot<State> slot;
    return *slot.get();
}

// A route and the mapping of its reply's "payload".
struct RouteEntry {
    const char* name;
    unsigned pathType;
    store::Method method;
    // A function instead of a mapping keeps the table plain data: the mapping is built only when
    // addRoute reads the row. Null means that the route has a status record and no payload.
    store::EntityMapping (*mapping)();
    // The objects that the reply did not map and this fetch finds are deleted.
    std::optional<store::FetchRequest> (*orphans)() = nullptr;
};

// Photos in no feed page and no notification: a page of a user's photos drops them, so that the
// store does not keep every photo ever shown.
std::optional<store::FetchRequest> orphanPhotos() {
    using store::Predicate;
    // Both counts must be 0. A photo with no feed but one notification stays, because the
    // notification still leads to it.
    return store::FetchRequest("QVSPhoto")
        .where(Predicate::count("feeds", Predicate::Op::Equal, 0) &&
               Predicate::count("notifications", Predicate::Op::Equal, 0));
}

// The rows hold path types, not paths; addRoute asks the HTTP client for the pattern. The
// register, login and update rows use the same mapping as GetCurrentUserInfo, so their replies
// store the current user just as a plain fetch does. Only GetUserPhotos names an orphan fetch; the
// other rows leave it null and ask for no deletion.
const RouteEntry kRoutes[] = {
    {"GetPhoto", QVSPathObject, store::MethodGet, &QVSMappings::photoMapping},
    {"GetPhotoLikers", QVSPathObjectLikers, store::MethodGet, &QVSMappings::photoLikesMapping},
    {"GetPhotoComments", QVSPathObjectComments, store::MethodGet, &QVSMappings::photoMapping},
    {"RegisterUser", QVSPathUserRegister, store::MethodPost, &QVSMappings::currentUserInfoMapping},
    {"LoginWithEmail", QVSPathUserLogin, store::MethodPost, &QVSMappings::currentUserInfoMapping},
    {"LoginWithFacebook", QVSPathUserLoginFacebook, store::MethodPost,
     &QVSMappings::currentUserInfoMapping},
    {"GetUserInfo", QVSPathUserInfo, store::MethodGet, &QVSMappings::userInfoMapping},
    {"GetCurrentUserInfo", QVSPathCurrentUserInfo, store::MethodGet,
     &QVSMappings::currentUserInfoMapping},
    {"UpdateCurrentUserInfo", QVSPathCurrentUserInfoUpdate, store::MethodPost,
     &QVSMappings::currentUserInfoMapping},
    {"GetUserFollowers", QVSPathUserFollowers, store::MethodGet,
     &QVSMappings::userFollowersMapping},
    {"GetUserFollowing", QVSPathUserFollowing, store::MethodGet,
     &QVSMappings::userFollowingMapping},
    {"GetUserFacebookFriends", QVSPathUserFacebookFriends, store::MethodGet,
     &QVSMappings::userFacebookFriendingMapping},
    {"SearchUsers", QVSPathUserSearch, store::MethodPost, &QVSMappings::userSearchMapping},
    {"GetNotifications", QVSPathUserNotifications, store::MethodGet,
     &QVSMappings::userNotificationsMapping},
    // Feed pages map onto the page object of their request (QVSFeed).
    {"GetCurrentUserPhotos", QVSPathCurrentUserObjects, store::MethodGet,
     &QVSMappings::feedMapping},
    {"GetCurrentUserFeed", QVSPathUserFeed, store::MethodGet, &QVSMappings::feedMapping},
    {"GetDayTop", QVSPathFeedTopDay, store::MethodGet, &QVSMappings::feedMapping},
    {"GetWeekTop", QVSPathFeedTopWeek, store::MethodGet, &QVSMappings::feedMapping},
    {"GetMonthTop", QVSPathFeedTopMonth, store::MethodGet, &QVSMappings::feedMapping},
    {"GetNearByTop", QVSPathFeedNearby, store::MethodGet, &QVSMappings::feedMapping},
    {"GetNewPeople", QVSPathFeedNewPeople, store::MethodGet, &QVSMappings::feedMapping},
    {"GetRandom", QVSPathFeedRandom, store::MethodGet, &QVSMappings::feedMapping},
    {"GetUserPhotos", QVSPathUserObjects, store::MethodGet, &QVSMappings::feedMapping,
     &orphanPhotos},
};

// Routes without a mapped payload: only the reply's status record counts.
const RouteEntry kStatusRoutes[] = {
    {"PostComplaint", QVSPathComplaint, store::MethodPost, nullptr},
    {"PostFollow", QVSPathUserFollow, store::MethodPost, nullptr},
    {"PostUnfollow", QVSPathUserUnfollow, store::MethodPost, nullptr},
    {"DeletePhoto", QVSPathObjectDelete, store::MethodPost, nullptr},
    {"PostLike", QVSPathObjectLike, store::MethodPost, nullptr},
    {"PostUnlike", QVSPathObjectUnlike, store::MethodPost, nullptr},
    {"PostComment", QVSPathObjectComment, store::MethodPost, nullptr},
    {"DeleteComment", QVSPathObjectCommentDelete, store::MethodPost, nullptr},
    {"ChangePassword", QVSPathUserPassword, store::MethodPost, nullptr},
    {"ChangeEmail", QVSPathUserEmail, store::MethodPost, nullptr},
    {"ResetPassword", QVSPathUserPasswordReset, store::MethodPost, nullptr},
};

// Adds the named route of a path type and the descriptors of its reply: the mapping (when one
// is given) at `keyPath`, then the reply's status record.
void addRoute(store::ObjectMapper& mapper, const QVSHTTPClient& client, const std::string& name,
              unsigned pathType, store::Method method, unsigned replyMethods,
              const store::EntityMapping* mapping, const std::string& keyPath,
              const std::string& positionAttribute = {},
              std::optional<store::FetchRequest> orphans = std::nullopt) {
    // The route and its descriptors share this one pattern, so a request made by name and the
    // reply to it are matched by the same path. For QVSPathUserInfo that is "user/:userId/info".
    std::string path = client.pathPatthernWithType(pathType).value_or("");
    mapper.routes().add({name, path, method});
    store::ResponseDescriptor status;
    status.methods = replyMethods;
    status.pathPattern = path;
    // Asked for each path, because the client chooses the base URL by path and not once for the
    // whole mapper.
    status.baseURL = client.baseURLForPath(path);
    if (mapping) {
        // Copied while `status` is still whole, so that methods, pattern and base URL agree in
        // both descriptors. `status` itself is moved away only at the end, and must stay free of
        // the payload's mapping and key path.
        store::ResponseDescriptor payload = status;
        // The descriptor needs a copy of its own: `mapping` can point to a local of the calling
        // overload, which ends before the first reply arrives.
        payload.mapping = std::make_shared<const store::EntityMapping>(*mapping);
        payload.keyPath = keyPath;
        payload.positionAttribute = positionAttribute;
        payload.orphans = std::move(orphans);
        mapper.addResponseDescriptor(std::move(payload));
    }
    mapper.addResponseDescriptor(std::move(status));
}

// Adds a table row. Its descriptors accept replies to any method, so a POST to a path that a GET
// row covers is handled by that row's descriptors; PostUserInfo relies on this.
void addRoute(store::ObjectMapper& mapper, const QVSHTTPClient& client, const RouteEntry& entry) {
    // Keeps the built mapping alive until the call below has copied it. For a status route it
    // stays empty, the pointer passed on is null and only the status descriptor is added.
    std::optional<store::EntityMapping> mapping;
    if (entry.mapping) mapping = entry.mapping();
    addRoute(mapper, client, entry.name, entry.pathType, entry.method, store::MethodAny,
             mapping ? &*mapping : nullptr, "payload", {},
             entry.orphans ? entry.orphans() : std::nullopt);
}

// Adds a registered route. Unlike a table row it is bound to GET for the request and the reply, so
// it does not map what a POST to the same path returns.
void addRoute(store::ObjectMapper& mapper, const QVSHTTPClient& client, const AddedRoute& route) {
    std::optional<store::FetchRequest> orphans;
    // This fetch has no condition and covers the whole entity: if objects 1, 2 and 3 are stored
    // and the list brings 1 and 2, object 3 is deleted. It therefore suits an entity filled by one
    // list; two lists sharing an entity would delete each other's objects.
    if (route.options.deleteOrphans) orphans = store::FetchRequest(route.mapping.entity());
    addRoute(mapper, client, route.name, route.pathType, store::MethodGet, store::MethodGet,
             &route.mapping, route.keyPath, route.options.positionAttribute, std::move(orphans));
}

}  // namespace

store::Model QVSCoreData::model() {
    // Each relation is declared on both of its entities, and the third argument names the
    // counterpart on the other side, so a relation is added or renamed in two places. indexed()
    // belongs to the attribute just before it. The entity classes read attributes by these names,
    // as QVSComment does with "commentId", so a rename has to reach them too.
    store::Model m;
    // Two links to the same entity differ by role. If user 1 follows user 2, a single QVSFollowing
    // record has `user` 1 and `followedUser` 2; it appears in `following` of user 1 and in
    // `followers` of user 2. `friending` and `friended` split QVSFriendship in the same way.
    m.entity("QVSUser")
        .attribute("age", AttributeType::Integer32)
        .attribute("birthday", AttributeType::Double)
        .attribute("email", AttributeType::String)
        .indexed()
        .attribute("followerCount", AttributeType::Integer64)
        .attribute("followerIds", AttributeType::Transformable)
        .attribute("followingCount", AttributeType::Integer64)
        .attribute("followingIds", AttributeType::Transformable)
        .attribute("friendingIds", AttributeType::Transformable)
        .attribute("gender", AttributeType::String)
        .attribute("isFollow", AttributeType::Boolean)
        .attribute("location", AttributeType::String)
        .attribute("name", AttributeType::String)
        .attribute("notificationIds", AttributeType::Transformable)
        .attribute("photoCount", AttributeType::Integer64)
        .attribute("pictureUrl", AttributeType::String)
        .attribute("userId", AttributeType::Integer64)
        .indexed()
        .toMany("comments", "QVSComment", "user")
        .toMany("complaints", "QVSComplaint", "user")
        .toMany("followers", "QVSFollowing", "followedUser")
        .toMany("following", "QVSFollowing", "user")
        .toMany("friended", "QVSFriendship", "friendedUser")
        .toMany("friending", "QVSFriendship", "user")
        .toMany("likes", "QVSLike", "user")
        .toMany("notifications", "QVSNotification", "user")
        .toMany("photos", "QVSPhoto", "user")
        .toMany("userNotifications", "QVSNotification", "targetUser");
    // `feeds` is to-many on both sides, so one photo can be in several pages at once. Its count
    // and that of `notifications` are what orphanPhotos tests, so both relations must keep their
    // names. The links to feeds, user and notifications have no Cascade: those objects do not
    // belong to the photo.
    m.entity("QVSPhoto")
        .attribute("blockHeight", AttributeType::Double)
        .attribute("bundleId", AttributeType::String)
        .attribute("commentCount", AttributeType::Integer64)
        .attribute("commentIds", AttributeType::Transformable)
        .attribute("createdAt", AttributeType::Double)
        .attribute("fromId", AttributeType::String)
        .attribute("hasLiked", AttributeType::Boolean)
        .attribute("hasMoreComments", AttributeType::Boolean)
        .attribute("hasMoreLikes", AttributeType::Boolean)
        .attribute("imageIds", AttributeType::Transformable)
        .attribute("lat", AttributeType::Double)
        .attribute("likeCount", AttributeType::Integer64)
        .attribute("likeIds", AttributeType::Transformable)
        .attribute("lon", AttributeType::Double)
        .attribute("photoId", AttributeType::Integer64)
        .indexed()
        .attribute("userId", AttributeType::Integer64)
        .indexed()
        // A photo's comments, likes and image files go with it.
        .toMany("comments", "QVSComment", "photo", DeleteRule::Cascade)
        .toMany("feeds", "QVSFeed", "photos")
        .toMany("images", "QVSImage", "photo", DeleteRule::Cascade)
        .toMany("likes", "QVSLike", "photo", DeleteRule::Cascade)
        .toOne("user", "QVSUser", "photos")
        .toMany("notifications", "QVSNotification", "photo");
    m.entity("QVSImage")
        .attribute("height", AttributeType::Integer32)
        .attribute("type", AttributeType::Integer32)
        .attribute("url", AttributeType::String)
        .indexed()
        .attribute("width", AttributeType::Integer32)
        .toOne("photo", "QVSPhoto", "images");
    m.entity("QVSComment")
        .attribute("blockHeight", AttributeType::Double)
        .attribute("commentId", AttributeType::Integer64)
        .indexed()
        .attribute("createdAt", AttributeType::Double)
        .attribute("text", AttributeType::String)
        .attribute("userId", AttributeType::Integer64)
        .toOne("photo", "QVSPhoto", "comments")
        .toOne("user", "QVSUser", "comments")
        .toMany("notifications", "QVSNotification", "comment");
    // Likes and follow records repeat the user action's attributes: each `user` needs its own
    // inverse. `photoId` (likes) and `followedUserId` / `userId` (follows) tell the owners apart.
    m.entity("QVSLike")
        .attribute("createdAt", AttributeType::Double)
        .indexed()
        .attribute("isFollow", AttributeType::Boolean)
        .attribute("userId", AttributeType::Integer64)
        .attribute("photoId", AttributeType::Integer64)
        .toOne("user", "QVSUser", "likes")
        .toOne("photo", "QVSPhoto", "likes");
    m.entity("QVSFollowing")
        .attribute("createdAt", AttributeType::Double)
        .indexed()
        .attribute("isFollow", AttributeType::Boolean)
        .attribute("userId", AttributeType::Integer64)
        .attribute("followedUserId", AttributeType::Integer64)
        .toOne("user", "QVSUser", "following")
        .toOne("followedUser", "QVSUser", "followers");
    m.entity("QVSFriendship")
        .attribute("facebookId", AttributeType::String)
        .indexed()
        .attribute("friendedUserId", AttributeType::Integer64)
        .attribute("userId", AttributeType::Integer64)
        .attribute("isFollow", AttributeType::Boolean)
        .toOne("friendedUser", "QVSUser", "friended")
        .toOne("user", "QVSUser", "friending");
    // The page object that the feed routes map onto. Putting a photo into `photos` also fills the
    // photo's `feeds`, which keeps it out of orphanPhotos.
    m.entity("QVSFeed")
        .attribute("feedId", AttributeType::String)
        .indexed()
        .attribute("hasMorePhotos", AttributeType::Boolean)
        .attribute("photoIds", AttributeType::Transformable)
        .toMany("photos", "QVSPhoto", "feeds");
    // Has two links to QVSUser, `user` and `targetUser`, each with its own inverse:
    // `notifications` and `userNotifications`. The link to a photo protects that photo from the
    // orphan deletion even when no feed page holds it.
    m.entity("QVSNotification")
        .attribute("commentId", AttributeType::Integer64)
        .attribute("createdAt", AttributeType::Double)
        .indexed()
        .attribute("isOld", AttributeType::Boolean)
        .attribute("photoId", AttributeType::Integer64)
        .attribute("text", AttributeType::String)
        .attribute("type", AttributeType::String)
        .attribute("userId", AttributeType::Integer64)
        .attribute("targetUserId", AttributeType::Integer64)
        .toOne("comment", "QVSComment", "notifications")
        .toOne("photo", "QVSPhoto", "notifications")
        .toOne("targetUser", "QVSUser", "userNotifications")
        .toOne("user", "QVSUser", "notifications");
    // `value` is a photo id or a user id depending on `type`, so it cannot be a relation, and a
    // marker does not need the reported object to be in the store. `user` is the one who was
    // current when the marker was made.
    m.entity("QVSComplaint")
        .attribute("type", AttributeType::Integer32)
        .attribute("value", AttributeType::Integer64)
        .toOne("user", "QVSUser", "complaints");
    // This entity and QVSMessage have no relations: they share the file with the social entities,
    // but no deletion there cascades to them.
    m.entity("QVSAppOffer")
        .attribute("flags", AttributeType::Integer64)
        .attribute("iconUrl", AttributeType::String)
        .attribute("isHighlighted", AttributeType::Boolean)
        .attribute("isPresented", AttributeType::Boolean)
        .attribute("landscapeUrl", AttributeType::String)
        .attribute("language", AttributeType::String)
        .attribute("offerId", AttributeType::Integer64)
        .indexed()
        .attribute("order", AttributeType::Integer64)
        .attribute("portraitUrl", AttributeType::String)
        .attribute("targetUrl", AttributeType::String)
        .attribute("text", AttributeType::String)
        .attribute("title", AttributeType::String)
        .attribute("version", AttributeType::Integer64);
    // Times are Date attributes here, `createdAt` included, whereas the social entities keep
    // `createdAt` as a Double. Code that handles both has to read each by its own type.
    m.entity("QVSMessage")
        .attribute("buttonNoTitle", AttributeType::String)
        .attribute("buttonYesTitle", AttributeType::String)
        .attribute("contentUrl", AttributeType::String)
        .attribute("expirationDate", AttributeType::Date)
        .attribute("flags", AttributeType::Integer64)
        .attribute("isHighlighted", AttributeType::Boolean)
        .attribute("isPresented", AttributeType::Boolean)
        .attribute("language", AttributeType::String)
        .attribute("messageId", AttributeType::Integer64)
        .indexed()
        .attribute("minDays", AttributeType::Integer64)
        .attribute("minRuns", AttributeType::Integer64)
        .attribute("order", AttributeType::Integer64)
        .attribute("presentAfterLaunch", AttributeType::Boolean)
        .attribute("scheduleDate", AttributeType::Date)
        .attribute("targetUrl", AttributeType::String)
        .attribute("text", AttributeType::String)
        .attribute("title", AttributeType::String)
        .attribute("type", AttributeType::String)
        .attribute("version", AttributeType::Integer64)
        .attribute("createdAt", AttributeType::Date);
    return m;
}

std::string QVSCoreData::objectStoreDirectory() {
    // The system may clear the caches folder to regain space; the store is then made anew and
    // filled by later requests.
    return base::files::cachesPath();
}

namespace {

// Earlier builds kept the store in Library/QVSocial; what it held is fetched again.
void removeEarlierSocialStore() {
    // Builds the old path with the current file name, so changing kObjectStoreFilename also
    // changes which old file is looked for.
    std::string earlier =
        base::files::join(base::files::join(base::files::libraryPath(), "QVSocial"),
                          QVSCoreData::kObjectStoreFilename);
    // SQLite can leave a write-ahead log, a shared memory file and a rollback journal beside the
    // database. The empty suffix stands for the database itself.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::string path = earlier + suffix;
        // Usually nothing is there any more. A failed removal does not hold up the opening, and
        // the next run that opens the store tries again.
        if (base::files::exists(path)) (void)base::files::remove(path);
    }
}

}  // namespace

std::string QVSCoreData::objectStorePath() {
    return base::files::join(objectStoreDirectory(), kObjectStoreFilename);
}

namespace {

// Opens the store once. A launch's first screen reads from it but sends nothing, so the mapper
// and its routes wait for the first request (makeSocialMapper).
base::Status openSocialStore() {
    BASE_DCHECK_MAIN_THREAD();
    State& s = state();
    // After the first attempt the result is to be read from the context, not from the status
    // returned here.
    if (s.storeTried) return {};
    s.storeTried = true;
    // Placed behind the flag, so it runs at most once in a run.
    removeEarlierSocialStore();
    // What it holds comes from the servers: a damaged one is set aside and fetched again, and
    // where none can be kept (another user's folder or file) this run keeps it in memory.
    auto folder = base::files::createDirectories(QVSCoreData::objectStoreDirectory());
    // A folder that cannot be made and a store that cannot be opened both end up as an error in
    // `opened`, so the one fallback below serves them both.
    auto opened = folder ? store::Store::openReplacingUnreadable(
                               std::make_shared<store::Model>(QVSCoreData::model()),
                               QVSCoreData::objectStorePath())
                         : base::Result<std::shared_ptr<store::Store>>(folder.error());
    if (!opened.ok()) {
        LOG_ERROR("social: cannot open the social store: {}; kept in memory for this run",
                  opened.error().description());
        // The memory store starts empty and is gone when the process ends, but screens and
        // requests work with it as with the file.
        opened = store::Store::open(QVSCoreData::model(), store::Store::kInMemoryPath);
    }
    // True only when the memory store failed as well. The context then stays null, and with it the
    // mapper.
    if (!opened.ok()) {
        LOG_ERROR("social: cannot open the social store: {}", opened.error().description());
        return opened.error();
    }
    s.context = store::Context::create(*opened);
    return {};
}

// The mapper of the open store with the servers' routes and those registered before it.
void makeSocialMapper() {
    State& s = state();
    // Makes repeated calls harmless and leaves the pending routes untouched while there is no
    // store to map into.
    if (s.mapper || !s.context) return;
    s.mapper = std::make_shared<store::ObjectMapper>(s.context);
    // Asked for here and not while opening the store, so reading stored objects does not involve
    // the app manager.
    auto client = QVSAppManager::manager()->httpClient();
    for (const auto& entry : kRoutes) addRoute(*s.mapper, *client, entry);
    for (const auto& entry : kStatusRoutes) addRoute(*s.mapper, *client, entry);
    // A profile by user id: its body is QVSMappings::userPostInfoMapping, its reply maps nothing
    // of its own ("user/:userId/info" replies already have their descriptors).
    s.mapper->routes().add({"PostUserInfo",
                            client->pathPatthernWithType(QVSPathUserInfo).value_or(""),
                            store::MethodPost});
    // Routes registered early follow the built-in ones, in the order of their registration.
    // Clearing the list afterwards releases their copied mappings, and from now on
    // registerRouteWithMapping adds directly.
    for (const auto& route : s.pendingRoutes) addRoute(*s.mapper, *client, route);
    s.pendingRoutes.clear();
}

}  // namespace

// The mapper step also runs after a failed opening, where it returns at once for want of a
// context. The status tells only about the opening.
base::Status QVSCoreData::setup() {
    BASE_DCHECK_MAIN_THREAD();
    auto opened = openSocialStore();
    makeSocialMapper();
    return opened;
}

// Opens the store on demand but builds no mapper. The result is null when neither the file nor the
// memory store could be opened, so callers check it, as the complaint helpers do.
std::shared_ptr<store::Context> QVSCoreData::socialDefaultContext() {
    (void)openSocialStore();  // logged when it fails
    return state().context;
}

// Asking does not open the store, unlike socialDefaultContext. It is true after a failed attempt
// too, so it does not promise a context.
bool QVSCoreData::isStoreOpen() {
    return state().storeTried;
}

// Can be called for each request: once the mapper exists, both steps of setup return early. Null
// when there is no store.
std::shared_ptr<store::ObjectMapper> QVSCoreData::objectMapper() {
    (void)setup();  // logged when it fails
    return state().mapper;
}

void QVSCoreData::registerRoutesWithMapping(std::initializer_list<MappedRoute> routes,
                                            const store::EntityMapping& mapping) {
    // The routes do not depend on one another, so one that is refused does not stop those after
    // it.
    for (const auto& route : routes) {
        auto added = registerRouteWithMapping(route.name, route.pathType, route.keyPath, mapping,
                                              route.options);
        if (!added.ok()) LOG_ERROR("social: route {} not registered", route.name);
    }
}

// What happens depends on how far the state has come. Without a mapper the route waits, even if
// the context is already open; with one it is added at once. After a failed opening it is refused,
// since no mapper will come in this run to take it.
base::Status QVSCoreData::registerRouteWithMapping(const std::string& routeName, unsigned pathType,
                                                   const std::string& keyPath,
                                                   const store::EntityMapping& mapping,
                                                   const ListOptions& options) {
    BASE_DCHECK_MAIN_THREAD();
    State& s = state();
    AddedRoute route{routeName, pathType, keyPath, mapping, options};
    if (!s.mapper) {
        // A store that could not be opened gets no mapper.
        if (s.storeTried && !s.context) return QVSErrorWithType(QVSErrorNoStatus);
        // Success here means that the route is kept; it can be used only after makeSocialMapper
        // has added it.
        s.pendingRoutes.push_back(std::move(route));
        return {};
    }
    addRoute(*s.mapper, *QVSAppManager::manager()->httpClient(), route);
    return {};
}

void QVSCoreData::socialSaveWithOptions(const std::shared_ptr<store::Context>& context,
                                        unsigned /*options*/, SaveCompletion completion) {
    BASE_DCHECK_MAIN_THREAD();
    bool saved = false;
    std::optional<base::Error> failure;
    // A null context counts as one without changes. The completion tells the outcomes apart by its
    // second argument: (false, none) had nothing to save, (false, error) failed, (true, none) was
    // written.
    if (context && context->hasChanges()) {
        auto done = context->save();
        saved = done.ok();
        if (!saved) {
            failure = done.error();
            LOG_ERROR("social: store not saved: {}", failure->description());
        }
    }
    // Posted even though the result is already known, so the caller's code after the save runs
    // before its completion. The lambda takes copies of the result because the locals are gone by
    // then.
    if (completion)
        base::postToMain(
            [completion = std::move(completion), saved, failure] { completion(saved, failure); });
}
