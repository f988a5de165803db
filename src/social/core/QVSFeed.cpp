/*
 * Loads pages of photo feeds from the server and finds them again in the local store. Request path
 * and parameters together form a page's id, and loading and reading build it with the same
 * helpers, so equal arguments lead to the same page. A load checks sign-in, resolves the route,
 * sends the request, and lets the mapper fill the page that the target callback supplies.
 * Completions report the result; the type-based and user-based loads pass on only the error, and
 * their callers read the page back afterwards.
 */
#include "social/core/QVSFeed.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <unordered_map>

#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/net/HttpRequest.h"
#include "platform/store/Context.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSObjectRequest.h"

namespace {

struct FeedRoute {
    int type;
    const char* route;
    const char* path;
};

// Rows are found by their type, not by index: type 7 sits at index 6, and type 6 has no row, so
// looking it up gives null.
const FeedRoute kFeedRoutes[] = {
    {0, "GetCurrentUserFeed", "user/feed"}, {1, "GetWeekTop", "feed/top_week"},
    {2, "GetMonthTop", "feed/top_month"},   {3, "GetNearByTop", "feed/nearby"},
    {4, "GetNewPeople", "feed/new_people"}, {5, "GetRandom", "feed/random"},
    {7, "GetDayTop", "feed/top_day"},       {8, "GetUserPhotos", "user/:userId/objects"},
};

constexpr const char* kCurrentUserPhotosRoute = "GetCurrentUserPhotos";
constexpr const char* kCurrentUserPhotosPath = "user/objects";

// The pointer leads into the static table, so it stays valid and must not be freed.
const FeedRoute* feedRoute(int type) {
    for (const auto& r : kFeedRoutes)
        if (r.type == type) return &r;
    return nullptr;
}

// This text becomes part of page ids. Changing how a value is written, such as 42 as "42", would
// make pages stored under the earlier text impossible to find.
std::string paramText(const base::Value& v) {
    if (const auto* s = v.getString()) return *s;
    if (auto i = v.getInteger()) return std::to_string(*i);
    return v.description();
}

// Feeds anyone may read, signed in or not.
bool isPublicRoute(const std::string& route) {
    return route == "GetRandom" || route == "GetWeekTop";
}

std::string lower(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for negative char values other than
    // EOF, which non-ASCII bytes can be.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The path with each ":name" segment replaced by the object's value, as it is.
std::string fillPath(const std::string& path, const base::Dictionary& object) {
    std::string out;
    std::size_t start = 0;
    // The last segment ends at path.size(), which puts start one past it and stops the loop; "<="
    // also lets the empty segment after a trailing slash through. With userId 42,
    // "user/:userId/objects" becomes "user/42/objects". A placeholder without a value in the
    // object stays as written.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string segment = path.substr(start, end - start);
        if (segment.size() > 1 && segment[0] == ':') {
            auto found = object.find(segment.substr(1));
            if (found != object.end()) segment = paramText(found->second);
        }
        out += segment;
        if (end < path.size()) out += '/';
        start = end + 1;
    }
    return out;
}

// The position of each listed photo id.
std::unordered_map<std::int64_t, std::size_t> positions(const base::Array& ids) {
    std::unordered_map<std::int64_t, std::size_t> out;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const base::Value& id = ids[i];
        std::optional<std::int64_t> n = id.getInteger();
        // Numbers that don't read as integers are cut toward zero, so 12.0 still matches photo 12.
        if (!n && id.isNumber()) n = std::int64_t(id.doubleValue());
        if (!n && id.isString()) {
            const std::string& text = *id.getString();
            // At most 18 digits pass, and the largest such number fits in 64 bits, so stoll can't
            // overflow and throw.
            if (!text.empty() && std::all_of(text.begin(), text.end(), ::isdigit) &&
                text.size() < 19)
                n = std::stoll(text);
        }
        // emplace keeps the first place of a repeated id: [7, 9, 7] gives 7 at 0 and 9 at 1.
        // Unreadable ids are skipped and leave a gap, which is harmless because only the order of
        // places counts.
        if (n) out.emplace(*n, i);
    }
    return out;
}

// Returns a reference to the kept value, so assigning through it changes what later calls see.
std::optional<svc::Location>& keptNearbyLocation() {
    static base::SharedSlot<std::optional<svc::Location>> slot;
    return *slot.get();
}

// Reuses the stored page with this id or inserts a new one, so reloading updates a page instead of
// duplicating it. `made` is set only on an insertion and is never cleared here. The result is
// empty when there is no context or the insertion fails.
QVSFeed pageForReply(const std::string& feedId, bool& made) {
    QVSFeed page = QVSFeed::feedWithId(feedId);
    if (page) return page;
    auto context = QVSCoreData::socialDefaultContext();
    if (!context) return page;
    auto object = context->insert(QVSFeed::kEntityName);
    if (object) {
        (void)object->set("feedId", feedId);
        made = true;
    }
    return QVSFeed(object);
}

}  // namespace

std::vector<store::ObjectPtr> QVSFeed::sortedPhotos() const {
    if (!object()) return {};
    auto photos = object()->relatedSet("photos");
    base::Value ids = get("photoIds");
    const base::Array* order = ids.getArray();
    auto newerFirst = [](const store::ObjectPtr& a, const store::ObjectPtr& b) {
        return a->doubleValue("createdAt") > b->doubleValue("createdAt");
    };
    if (!order || order->empty()) {
        // Stable, so photos with equal times keep the order in which the relation returned them.
        std::stable_sort(photos.begin(), photos.end(), newerFirst);
        return photos;
    }
    auto listed = positions(*order);
    // Sort keys are read once per photo here, so the comparison doesn't go back to the store
    // objects.
    struct Ranked {
        store::ObjectPtr photo;
        std::optional<std::size_t> position;
        double createdAt;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(photos.size());
    for (auto& p : photos) {
        auto at = listed.find(p->intValue("photoId"));
        ranked.push_back({p, at == listed.end() ? std::nullopt : std::optional(at->second),
                          p->doubleValue("createdAt")});
    }
    // With photoIds [30, 10] and photos 10, 20 and 30, the result is 30, 10, 20: 30 and 10 have
    // places 0 and 1, and 20 has none, so it goes last however new it is. Creation time decides
    // only between two unlisted photos.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.position && b.position) return *a.position < *b.position;
        if (a.position || b.position) return a.position.has_value();
        return a.createdAt > b.createdAt;
    });
    for (std::size_t i = 0; i < ranked.size(); ++i) photos[i] = std::move(ranked[i].photo);
    return photos;
}

std::string QVSFeed::feedIdWithPath(const std::string& path, const base::Dictionary& params) {
    return feedIdWithPath(path, {}, params);
}

std::string QVSFeed::feedIdWithPath(const std::string& path, const base::Dictionary& object,
                                    const base::Dictionary& params) {
    std::string filled = fillPath(path, object);
    // Without parameters the id is the bare path, with no trailing "?".
    if (params.empty()) return filled;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [key, value] : params) pairs.emplace_back(key, paramText(value));
    // Sorting makes the id independent of the dictionary's own order: "object_type" = "photo" and
    // "count" = 20 on "feed/random" give "feed/random?count=20&object_type=photo".
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return lower(a.first) < lower(b.first); });
    return filled + "?" + net::HttpRequest::formEncode(pairs);
}

QVSFeed QVSFeed::feedWithId(const std::string& feedId) {
    auto context = QVSCoreData::socialDefaultContext();
    if (!context) return QVSFeed();
    // A failed fetch and a missing page both come back as an empty feed, so callers can't tell
    // them apart.
    auto found = context->fetch(
        store::FetchRequest(kEntityName).where(store::Predicate::eq("feedId", feedId)).limitTo(1));
    return found.ok() && !found->empty() ? QVSFeed(found->front()) : QVSFeed();
}

QVSFeed QVSFeed::feedWithPath(const std::string& path, const base::Dictionary& object,
                              const base::Dictionary& params) {
    return feedWithId(feedIdWithPath(path, object, params));
}

void QVSFeed::getFeedWithPath(const std::string& path, const std::string& routeName,
                              const base::Dictionary& object, const base::Dictionary& params,
                              const std::optional<svc::Location>& location, Completion completion) {
    BASE_DCHECK_MAIN_THREAD();
    // The choice rests on the route name, not the path. This failure and the route failure below
    // call the completion before the method returns.
    if (!isPublicRoute(routeName) && !QVSAppManager::manager()->isUserAuthorized()) {
        if (completion) completion(QVSErrorWithType(QVSErrorNoCredentials), QVSFeed());
        return;
    }
    auto mapper = QVSCoreData::objectMapper();
    const store::Route* route = mapper ? mapper->routes().routeNamed(routeName) : nullptr;
    // The request path comes from the mapper's router, while the page id below is filled
    // separately by fillPath. A missing mapper or unknown route becomes an error here instead of a
    // null dereference.
    auto filled = route ? mapper->routes().pathForRoute(routeName, object)
                        : base::Result<std::string>(QVSErrorWithType(QVSErrorNoStatus));
    if (!filled.ok()) {
        LOG_ERROR("error: {}", filled.error().description());
        if (completion) completion(filled.error(), QVSFeed());
        return;
    }
    // Taken from the parameters before the location is added. That is why feedWithType can find a
    // nearby page without knowing the coordinates it was requested with.
    std::string feedId = feedIdWithPath(path, object, params);
    base::Dictionary request = params;
    if (location) {
        request["lng"] = location->longitude;
        request["lat"] = location->latitude;
    }
    // Shared by the two callbacks below: the target sets it when it inserts a page, and the
    // completion reads it to know whether there is a page to remove.
    auto made = std::make_shared<bool>(false);
    auto target = [feedId, made](const base::Value& reply) -> store::ObjectPtr {
        // A refused reply leaves no page behind.
        if (QVSObjectRequest::processMappingResult(reply)) return nullptr;
        return pageForReply(feedId, *made).object();
    };
    QVSObjectRequest::send(
        "GET", *filled, base::Value(request), true,
        [feedId, made, completion = std::move(completion)](const std::optional<base::Error>& error,
                                                           const store::MappingResult&,
                                                           const base::Value& reply) {
            // A request error takes precedence; without one, the reply's own status may still turn
            // the load into a failure.
            std::optional<base::Error> failure =
                error ? error : QVSObjectRequest::processMappingResult(reply);
            // Only request errors go to the app manager from here. A refusal found in the reply's
            // status goes just to the completion.
            if (error) {
                LOG_ERROR("error: {}", error->description());
                QVSAppManager::manager()->proccessError(*error);
            }
            // Looked up by id again rather than captured from the target, which may not have run
            // or may have returned null. On failure, the clean-up below removes only a page this
            // request inserted, so one that was already stored survives a failed reload.
            QVSFeed page = feedWithId(feedId);
            if (failure) {
                // A page made for a reply that then failed is not kept.
                if (*made && page && page.object()->isInserted())
                    page.object()->context()->deleteObject(page.object());
                if (completion) completion(failure, QVSFeed());
                return;
            }
            if (completion) completion(std::nullopt, page);
        },
        std::move(target));
}

void QVSFeed::loadFeedWithPath(const std::string& path, const base::Dictionary& params,
                               Completion completion) {
    // Paths must match a row exactly. The completion is moved only in a branch that returns, so it
    // is still intact when the search goes on.
    for (const auto& r : kFeedRoutes)
        if (path == r.path)
            return getFeedWithPath(path, r.route, {}, params, {}, std::move(completion));
    // This path belongs to no feed type, so the table doesn't hold it.
    if (path == kCurrentUserPhotosPath)
        return getFeedWithPath(path, kCurrentUserPhotosRoute, {}, params, {},
                               std::move(completion));
    if (completion) completion(QVSErrorWithType(QVSErrorNoStatus), QVSFeed());
}

std::optional<std::string> QVSFeed::routeNameForFeed(int type) {
    const FeedRoute* r = feedRoute(type);
    return r ? std::optional<std::string>(r->route) : std::nullopt;
}

std::optional<std::string> QVSFeed::pathPatternForFeed(int type) {
    const FeedRoute* r = feedRoute(type);
    return r ? std::optional<std::string>(r->path) : std::nullopt;
}

// These parameters are both request and page id, so a page is found again only with the same
// gender, count and cursor. An empty cursor differs from none: it still adds "from_id" and so
// names another page.
base::Dictionary QVSFeed::feedParamsWithGender(int gender, int photosCount,
                                               const std::optional<std::string>& fromId) {
    base::Dictionary params;
    params["object_type"] = "photo";
    if (auto bundle = base::Bundle::main()) params["bundle_id"] = bundle->bundleIdentifier();
    if (gender != 0) params["gender"] = gender == 1 ? "M" : "F";
    if (photosCount != 0) params["count"] = std::int64_t(photosCount);
    if (fromId) params["from_id"] = *fromId;
    return params;
}

void QVSFeed::loadFeedWithType(int type, int gender, const std::optional<std::string>& fromId,
                               int photosCount, ErrorCompletion completion) {
    BASE_DCHECK_MAIN_THREAD();
    const FeedRoute* r = feedRoute(type);
    if (!r) {
        if (completion) completion(QVSErrorWithType(QVSErrorNoStatus));
        return;
    }
    std::optional<svc::Location> location;
    if (type == kNearbyFeedType) {
        // Only a first page, one with no cursor or an empty one, takes a new location. Later pages
        // reuse it, so paging continues from the same point even if the device moves. If the
        // manager has no location, the kept one is cleared and the request carries no coordinates.
        if (!fromId || fromId->empty()) keptNearbyLocation() = QVSAppManager::manager()->location();
        location = keptNearbyLocation();
    }
    getFeedWithPath(r->path, r->route, {}, feedParamsWithGender(gender, photosCount, fromId),
                    location,
                    [completion = std::move(completion)](const std::optional<base::Error>& error,
                                                         const QVSFeed&) {
                        if (completion) completion(error);
                    });
}

// Must build its path and parameters just as loadFeedWithType does, or the stored page won't be
// found.
QVSFeed QVSFeed::feedWithType(int type, int gender, const std::optional<std::string>& fromId,
                              int photosCount) {
    const FeedRoute* r = feedRoute(type);
    if (!r) return QVSFeed();
    return feedWithPath(r->path, {}, feedParamsWithGender(gender, photosCount, fromId));
}

void QVSFeed::getPhotosForUser(std::int64_t userId, const std::optional<std::string>& fromId,
                               int photosCount, ErrorCompletion completion) {
    // Used without a null check, because the table has a row for this type. Removing that row
    // would crash here and in userPhotosFromId.
    const FeedRoute* r = feedRoute(kUserPhotosFeedType);
    getFeedWithPath(r->path, r->route, {{"userId", userId}},
                    feedParamsWithGender(0, photosCount, fromId), {},
                    [completion = std::move(completion)](const std::optional<base::Error>& error,
                                                         const QVSFeed&) {
                        if (completion) completion(error);
                    });
}

QVSFeed QVSFeed::userPhotosFromId(const std::optional<std::string>& fromId,
                                  std::optional<std::int64_t> userId, int photosCount) {
    base::Dictionary object;
    // Without a user id, ":userId" stays in the page id as literal text, so the lookup doesn't
    // match pages loaded for a particular user.
    if (userId) object["userId"] = *userId;
    return feedWithPath(feedRoute(kUserPhotosFeedType)->path, object,
                        feedParamsWithGender(0, photosCount, fromId));
}

void QVSFeed::getCurrentUserPhotosFromId(const std::optional<std::string>& fromId,
                                         ErrorCompletion completion) {
    // Smaller than the set feedParamsWithGender builds, so the first page's id is
    // "user/objects?object_type=photo". Reading it back takes feedWithPath with these same
    // parameters.
    base::Dictionary params{{"object_type", "photo"}};
    if (fromId) params["from_id"] = *fromId;
    getFeedWithPath(kCurrentUserPhotosPath, kCurrentUserPhotosRoute, {}, params, {},
                    [completion = std::move(completion)](const std::optional<base::Error>& error,
                                                         const QVSFeed&) {
                        if (completion) completion(error);
                    });
}

std::optional<svc::Location> QVSFeed::nearbyLocation() {
    return keptNearbyLocation();
}
