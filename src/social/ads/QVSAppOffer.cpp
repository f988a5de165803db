/*
 * Keeps the stored offers in step with the ads server, and their pictures in step with the offers.
 * A fetch maps the reply into the store, and its callback removes the pictures of deleted, surplus
 * or changed offers before saving. Fetching pictures is a separate pass over the stored offers
 * that skips files which already decode, so removing a changed offer's pictures is what makes the
 * next pass load them again. One shared flag keeps two passes from overlapping.
 */
#include "social/ads/QVSAppOffer.h"

#include <map>
#include <memory>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/gfx/Image.h"
#include "platform/store/Context.h"
#include "social/ads/QVSAdsResource.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSDeviceParams.h"
#include "social/core/QVSObjectRequest.h"

namespace {

// The busy flag of the downloads; back to false on every reset.
base::SharedValue<bool> downloading{false};

// Empty when there is no session; trackOpen then sends nothing.
std::string deviceId() {
    auto session = QVSAppManager::manager()->session();
    return session ? session->deviceId : std::string();
}

// A missing context or a failed fetch gives an empty list, so callers cannot tell either from a
// store without offers.
std::vector<store::ObjectPtr> storedOffers() {
    auto context = QVSCoreData::socialDefaultContext();
    if (!context) return {};
    auto found =
        context->fetch(store::FetchRequest(QVSAppOffer::kEntityName).sortedBy("order", true));
    return found.ok() ? *found : std::vector<store::ObjectPtr>{};
}

}  // namespace

// offerId, read from the reply's "id", decides whether an item updates a stored offer or becomes a
// new one. The reply's "description" is stored as text.
store::EntityMapping QVSAppOffer::mapping() {
    return store::EntityMapping(kEntityName)
        .identifiedBy({"offerId"})
        .attribute("id", "offerId")
        .attribute("icon_url", "iconUrl")
        .attribute("portrait_url", "portraitUrl")
        .attribute("landscape_url", "landscapeUrl")
        .attribute("target_url", "targetUrl")
        .attribute("description", "text")
        .attribute("version")
        .attribute("title");
}

// Only the list route has an "order" entry, as a single offer has no position in a list.
void QVSAppOffer::registerMapping() {
    QVSCoreData::registerRoutesWithMapping(
        {{kRouteOffer, QVSPathScreen, "payload.screen"},
         {kRouteOffers, QVSPathMarketplaceScreens, "payload.screens", {"order", true}}},
        mapping());
}

void QVSAppOffer::getAppOffersWithMarketplaceId(int64_t marketplaceId, const base::Value& version,
                                                Completion completion) {
    BASE_DCHECK_MAIN_THREAD();
    auto mapper = QVSCoreData::objectMapper();
    // Without a mapper an error stands in for the path, so both failures leave through the same
    // check below.
    auto path =
        mapper ? mapper->routes().pathForRoute(kRouteOffers, {{"marketplaceId", marketplaceId}})
               : base::Result<std::string>(base::Error("ads", 0, {}));
    if (!path.ok()) {
        if (completion) completion(path.error());
        return;
    }
    base::Dictionary params{{"device_id", deviceId()}};
    if (!version.isNull()) params["version"] = version;
    // Added last, so a device parameter with the same key replaces the value set above.
    for (auto& [key, value] : QVSDeviceParams::paramsWithTypes(0xC0)) params[key] = value;

    // The versions before the reply: a changed version drops the old pictures.
    std::map<int64_t, base::Value> versions;
    // Values are copied by id because the mapping updates the stored offers; read after the reply,
    // they would already hold the new versions.
    for (const auto& o : storedOffers()) versions[o->intValue("offerId")] = o->value("version");

    QVSObjectRequest::send(
        "GET", *path, base::Value(params), true,
        [versions, completion](const std::optional<base::Error>& error,
                               const store::MappingResult& result, const base::Value& reply) {
            // Offers the reply no longer lists were deleted by the mapping.
            for (const auto& o : result.deleted) QVSAppOffer(o).deleteResources();
            // A request error takes precedence; otherwise the reply itself is checked, since a
            // request that went through can still carry an error.
            std::optional<base::Error> failure =
                error ? error : QVSObjectRequest::processMappingResult(reply);
            if (failure) {
                LOG_ERROR("error: {}", failure->description());
                QVSAppManager::manager()->proccessError(*failure);
                if (completion) completion(failure);
                return;
            }
            auto mapped = result.at("payload.screens");
            if (mapped.size() > kMaxOffersPerReply) {
                LOG_WARNING("ads: {} offers of the reply dropped; {} taken",
                            mapped.size() - kMaxOffersPerReply, kMaxOffersPerReply);
                // With 503 mapped offers the last three go. Their pictures are removed first
                // because the file names are built from the object's fields.
                for (auto extra = mapped.begin() + kMaxOffersPerReply; extra != mapped.end();
                     ++extra) {
                    QVSAppOffer(*extra).deleteResources();
                    (*extra)->context()->deleteObject(*extra);
                }
                // Keeps the deleted objects out of the version check below.
                mapped.resize(kMaxOffersPerReply);
            }
            for (const auto& o : mapped) {
                auto before = versions.find(o->intValue("offerId"));
                // An offer new to the store has no earlier version and is skipped. Stored version
                // 3 against 4 in the reply removes the pictures.
                if (before != versions.end() && before->second != o->value("version"))
                    QVSAppOffer(o).deleteResources();
            }
            auto saved = QVSCoreData::socialDefaultContext()->save();
            if (!saved.ok()) LOG_ERROR("error: {}", saved.error().description());
            if (completion)
                completion(saved.ok() ? std::nullopt : std::optional<base::Error>(saved.error()));
        });
}

std::vector<QVSAppOffer> QVSAppOffer::offers() {
    return wrap<QVSAppOffer>(storedOffers());
}

void QVSAppOffer::trackOpen() const {
    BASE_DCHECK_MAIN_THREAD();
    std::string device = deviceId();
    auto mapper = QVSCoreData::objectMapper();
    if (device.empty() || !mapper) return;
    auto path = mapper->routes().pathForRoute(kRouteOffer, {{"screenId", offerId()}});
    if (!path.ok()) return;
    base::Dictionary params{{"device_id", device}};
    if (!version().isNull()) params["version"] = version();
    for (auto& [key, value] : QVSDeviceParams::paramsWithTypes(0xC1)) params[key] = value;
    // The reply is ignored: a failed report is neither logged nor retried.
    QVSObjectRequest::send(
        "GET", *path, base::Value(params), true,
        [](const std::optional<base::Error>&, const store::MappingResult&, const base::Value&) {});
}

std::optional<std::string> QVSAppOffer::imageName(const char* kind, const std::string& url) const {
    if (url.empty()) return std::nullopt;
    auto ext = QVSAdsResource::urlPathExtension(url);
    if (!ext) return std::nullopt;
    // Offer 12 with kind "i" and a URL ending in ".png" gives "o12_i.png". The id and kind keep
    // the pictures of all offers apart in the one folder.
    return std::string("o").append(std::to_string(offerId())) + "_" + kind + "." + *ext;
}

std::optional<std::string> QVSAppOffer::contentPath(const std::optional<std::string>& name) {
    return QVSAdsResource::contentPath(name);
}

void QVSAppOffer::downloadImageWithName(const std::optional<std::string>& name,
                                        const std::string& url, DownloadCompletion completion) {
    auto path = contentPath(name);
    // False without an error means there was nothing to do, which the pass over all offers does
    // not count as a failure.
    if (!path || url.empty()) {
        completion(false, std::nullopt);
        return;
    }
    // The file must also decode, so a damaged picture is downloaded again and replaced instead of
    // blocking its name for good.
    if (base::files::exists(*path) && gfx::Image::fromFileDecoded(*path)) {
        completion(false, std::nullopt);
        return;
    }
    QVSAdsResource::download(url, *name, QVSAdsResource::kMaxPictureBytes,
                             [completion](bool ok, const std::optional<base::Error>& error) {
                                 if (error)
                                     LOG_ERROR("QVSAppOffer download error: {}",
                                               error->description());
                                 completion(ok, error);
                             });
}

void QVSAppOffer::downloadAllResourcesWithCompletion(std::function<void(bool)> completion) {
    BASE_DCHECK_MAIN_THREAD();
    if (downloading) return;
    // If the download queue is reset during a pass, the remaining callbacks never run; the flag's
    // own reset is then what allows another pass.
    downloading = true;
    auto offers = storedOffers();
    if (offers.empty()) {
        // Cleared before the completion, so that the completion can start a new pass.
        downloading = false;
        if (completion) completion(true);
        return;
    }
    struct Progress {
        std::size_t done = 0, total = 0;
        bool allOk = true;
        std::function<void(bool)> completion;
    };
    auto progress = std::make_shared<Progress>();
    // Set before the first download because skipped pictures call back at once. Two offers make 6;
    // counting up along the way could end the pass after the first picture.
    progress->total = offers.size() * 3;
    progress->completion = std::move(completion);
    auto callback = [progress](bool, const std::optional<base::Error>& error) {
        ++progress->done;
        // Judged by the error and not by ok, which is also false for a picture that was skipped.
        if (error) progress->allOk = false;
        if (progress->done < progress->total) return;
        // Reached once, by the last callback, whichever picture that belongs to.
        downloading = false;
        if (progress->completion) progress->completion(progress->allOk);
    };
    for (const auto& o : offers) {
        QVSAppOffer offer(o);
        downloadImageWithName(offer.iconImageName(), offer.iconUrl(), callback);
        downloadImageWithName(offer.portraitImageName(), offer.portraitUrl(), callback);
        downloadImageWithName(offer.landscapeImageName(), offer.landscapeUrl(), callback);
    }
}

bool QVSAppOffer::isDownloading() {
    return downloading;
}

// Names are worked out from the offer's current id and URLs, so call this before the object is
// deleted. Pictures that do not exist are passed over.
void QVSAppOffer::deleteResources() const {
    QVSAdsResource::remove(iconImageName(), "QVSAppOffer");
    QVSAdsResource::remove(portraitImageName(), "QVSAppOffer");
    QVSAdsResource::remove(landscapeImageName(), "QVSAppOffer");
}
