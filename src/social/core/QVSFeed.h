#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/store/EntityObject.h"

// One cached page of one feed, identified by its request path and query.
class QVSFeed : public store::EntityObject {
  public:
    static constexpr const char* kEntityName = "QVSFeed";
    using EntityObject::EntityObject;
    using Completion = std::function<void(const std::optional<base::Error>&, const QVSFeed&)>;

    std::string feedId() const { return getString("feedId"); }
    bool hasMorePhotos() const { return getBool("hasMorePhotos"); }
    // The page's photos in server order (photoIds), the rest after them.
    std::vector<store::ObjectPtr> sortedPhotos() const;

    // The path followed by "?" and the parameters form-encoded in key order.
    static std::string feedIdWithPath(const std::string& path, const base::Dictionary& params);
    static QVSFeed feedWithId(const std::string& feedId);

    // Loads a page: the page object is made or updated only when the server accepted. Signed
    // out, the completion gets 401 and nothing is sent.
    static void loadFeedWithPath(const std::string& path, const base::Dictionary& params,
                                 Completion completion);

    // Feed types: 0 the user's feed, 1 week top, 2 month top, 3 nearby, 4 new people, 5 random,
    // 7 day top. The path of a type; none for a type without one.
    static std::optional<std::string> pathPatternForFeed(int type);
    // "object_type", "bundle_id", "gender" (gender 1 "M", other non-zero "F"), "count" when not
    // 0, "from_id" when a cursor is given.
    static base::Dictionary feedParamsWithGender(int gender, int photosCount,
                                                 const std::optional<std::string>& fromId);
    // Loads one page of a feed type; a type without a path fails (609).
    static void loadFeedWithType(int type, int gender, const std::optional<std::string>& fromId,
                                 int photosCount,
                                 std::function<void(const std::optional<base::Error>&)> completion);
    // The stored page the same load makes; empty when none.
    static QVSFeed feedWithType(int type, int gender, const std::optional<std::string>& fromId,
                                int photosCount);
};
