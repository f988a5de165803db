#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/store/EntityObject.h"
#include "platform/svc/LocationServices.h"

// One cached page of one feed, identified by its request path and query.
//
// Feed types: 0 the user's feed, 1 week top, 2 month top, 3 nearby, 4 new people, 5 random,
// 7 day top, 8 one user's photos. Callers page through a feed by passing the `fromId` of the
// last photo of the previous page, read the page back (`feedWithType`, `userPhotosFromId`),
// append its `sortedPhotos` and stop when `hasMorePhotos` is false.
class QVSFeed : public store::EntityObject {
  public:
    static constexpr const char* kEntityName = "QVSFeed";
    static constexpr int kNearbyFeedType = 3;
    static constexpr int kUserPhotosFeedType = 8;

    using EntityObject::EntityObject;
    using Completion = std::function<void(const std::optional<base::Error>&, const QVSFeed&)>;
    using ErrorCompletion = std::function<void(const std::optional<base::Error>&)>;

    std::string feedId() const { return getString("feedId"); }
    bool hasMorePhotos() const { return getBool("hasMorePhotos"); }
    // The page's photos in display order: those listed in `photoIds` by their place there,
    // before the others, which go newest first; without a list, newest first.
    std::vector<store::ObjectPtr> sortedPhotos() const;

    // The path (its placeholders filled from `object`, unescaped) followed by "?" and the
    // parameters form-encoded in key order, case ignored.
    static std::string feedIdWithPath(const std::string& path, const base::Dictionary& params);
    static std::string feedIdWithPath(const std::string& path, const base::Dictionary& object,
                                      const base::Dictionary& params);
    static QVSFeed feedWithId(const std::string& feedId);
    static QVSFeed feedWithPath(const std::string& path, const base::Dictionary& object,
                                const base::Dictionary& params);

    // Loads a page with the route of `path` (placeholders filled from `object`); `location`
    // adds "lng" and "lat" to the request, not to the page's id. The page is made or updated
    // only when the server accepted. Signed out, only the random and week-top feeds load; the
    // others get 401 and nothing is sent.
    static void getFeedWithPath(const std::string& path, const std::string& routeName,
                                const base::Dictionary& object, const base::Dictionary& params,
                                const std::optional<svc::Location>& location,
                                Completion completion);
    // The same for a feed path without placeholders; a path no feed route has fails (609).
    static void loadFeedWithPath(const std::string& path, const base::Dictionary& params,
                                 Completion completion);

    // The route name and path of a type; none for a type without one.
    static std::optional<std::string> routeNameForFeed(int type);
    static std::optional<std::string> pathPatternForFeed(int type);
    // "object_type", "bundle_id", "gender" (gender 1 "M", other non-zero "F"), "count" when not
    // 0, "from_id" when a cursor is given.
    static base::Dictionary feedParamsWithGender(int gender, int photosCount,
                                                 const std::optional<std::string>& fromId);
    // Loads one page of a feed type; a type without a route fails (609). A first page of the
    // nearby feed keeps the app manager's location for its later pages.
    static void loadFeedWithType(int type, int gender, const std::optional<std::string>& fromId,
                                 int photosCount, ErrorCompletion completion);
    // The stored page the same load makes; empty when none.
    static QVSFeed feedWithType(int type, int gender, const std::optional<std::string>& fromId,
                                int photosCount);

    // One page of a user's photos. Its reply also drops every stored photo that is in no page
    // and no notification.
    static void getPhotosForUser(std::int64_t userId, const std::optional<std::string>& fromId,
                                 int photosCount, ErrorCompletion completion);
    static QVSFeed userPhotosFromId(const std::optional<std::string>& fromId,
                                    std::optional<std::int64_t> userId, int photosCount);
    // The signed-in user's photos ("object_type" and the cursor only).
    static void getCurrentUserPhotosFromId(const std::optional<std::string>& fromId,
                                           ErrorCompletion completion);

    // The location the nearby feed's pages send: taken at each first page.
    static std::optional<svc::Location> nearbyLocation();
};
