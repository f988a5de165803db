#include "social/core/QVSFeed.h"

#include <algorithm>

#include "platform/base/Bundle.h"
#include "platform/net/HttpRequest.h"
#include "platform/store/Context.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSErrors.h"
#include "social/core/QVSMappings.h"
#include "social/core/QVSObjectRequest.h"

namespace {

std::string paramText(const base::Value& v) {
    if (const auto* s = v.getString()) return *s;
    if (auto i = v.getInteger()) return std::to_string(*i);
    return v.description();
}

// Feeds anyone may read, signed in or not.
bool isPublicFeed(const std::string& path) {
    return path == "feed/random" || path == "feed/top_week";
}

}  // namespace

std::vector<store::ObjectPtr> QVSFeed::sortedPhotos() const {
    if (!object()) return {};
    auto photos = object()->relatedSet("photos");
    base::Value ids = get("photoIds");
    const base::Array* order = ids.getArray();
    if (!order || order->empty()) return photos;
    auto rank = [&](const store::ObjectPtr& p) {
        auto at = std::find(order->begin(), order->end(), p->value("photoId"));
        return at == order->end() ? order->size() : std::size_t(at - order->begin());
    };
    std::stable_sort(photos.begin(), photos.end(),
                     [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    return photos;
}

std::string QVSFeed::feedIdWithPath(const std::string& path, const base::Dictionary& params) {
    if (params.empty()) return path;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [key, value] : params) pairs.emplace_back(key, paramText(value));
    return path + "?" + net::HttpRequest::formEncode(pairs);
}

QVSFeed QVSFeed::feedWithId(const std::string& feedId) {
    auto context = QVSCoreData::socialDefaultContext();
    if (!context) return QVSFeed();
    auto found = context->fetch(
        store::FetchRequest(kEntityName).where(store::Predicate::eq("feedId", feedId)).limitTo(1));
    return found.ok() && !found->empty() ? QVSFeed(found->front()) : QVSFeed();
}

void QVSFeed::loadFeedWithPath(const std::string& path, const base::Dictionary& params,
                               Completion completion) {
    if (!isPublicFeed(path) && !QVSAppManager::manager()->isUserAuthorized()) {
        completion(QVSErrorWithType(QVSErrorNoCredentials), QVSFeed());
        return;
    }
    std::string feedId = feedIdWithPath(path, params);
    QVSObjectRequest::send("GET", path, base::Value(params), true,
                           [feedId, completion = std::move(completion)](
                               const std::optional<base::Error>& error, const store::MappingResult&,
                               const base::Value& reply) {
                               std::optional<base::Error> failure =
                                   error ? error : QVSObjectRequest::processMappingResult(reply);
                               if (error) QVSAppManager::manager()->proccessError(*error);
                               if (failure) {
                                   completion(failure, QVSFeed());
                                   return;
                               }
                               auto context = QVSCoreData::socialDefaultContext();
                               QVSFeed page = feedWithId(feedId);
                               if (!page) {
                                   page = QVSFeed(context->insert(kEntityName));
                                   page.put("feedId", feedId);
                               }
                               auto mapped = QVSCoreData::objectMapper()->mapInto(
                                   page.object(), QVSMappings::feedMapping(), reply["payload"]);
                               if (mapped.ok()) mapped = context->save();
                               if (!mapped.ok()) {
                                   completion(mapped.error(), QVSFeed());
                                   return;
                               }
                               completion(std::nullopt, page);
                           });
}

std::optional<std::string> QVSFeed::pathPatternForFeed(int type) {
    switch (type) {
        case 0:
            return "user/feed";
        case 1:
            return "feed/top_week";
        case 2:
            return "feed/top_month";
        case 3:
            return "feed/nearby";
        case 4:
            return "feed/new_people";
        case 5:
            return "feed/random";
        case 7:
            return "feed/top_day";
        default:
            return std::nullopt;
    }
}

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
                               int photosCount,
                               std::function<void(const std::optional<base::Error>&)> completion) {
    auto path = pathPatternForFeed(type);
    if (!path) {
        if (completion) completion(QVSErrorWithType(QVSErrorNoStatus));
        return;
    }
    loadFeedWithPath(*path, feedParamsWithGender(gender, photosCount, fromId),
                     [completion = std::move(completion)](const std::optional<base::Error>& error,
                                                          const QVSFeed&) {
                         if (completion) completion(error);
                     });
}

QVSFeed QVSFeed::feedWithType(int type, int gender, const std::optional<std::string>& fromId,
                              int photosCount) {
    auto path = pathPatternForFeed(type);
    if (!path) return QVSFeed();
    return feedWithId(feedIdWithPath(*path, feedParamsWithGender(gender, photosCount, fromId)));
}
