#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/store/EntityMapping.h"
#include "platform/store/EntityObject.h"

// One cross-promotion offer (screen) of the device's ads marketplace, with its three pictures
// in the Caches folder: o<offerId>_i, _p and _l, each with its URL's extension.
class QVSAppOffer : public store::EntityObject {
  public:
    static constexpr const char* kEntityName = "QVSAppOffer";
    static constexpr const char* kRouteOffer = "QVSAppOfferRouteOffer";
    static constexpr const char* kRouteOffers = "QVSAppOfferRouteOffers";
    // The most offers taken from one reply; the rest are dropped with a log line.
    static constexpr std::size_t kMaxOffersPerReply = 500;

    using EntityObject::EntityObject;
    using Completion = std::function<void(const std::optional<base::Error>&)>;

    int64_t offerId() const { return getInt("offerId"); }
    int64_t order() const { return getInt("order"); }
    base::Value version() const { return get("version"); }
    std::string iconUrl() const { return getString("iconUrl"); }
    std::string portraitUrl() const { return getString("portraitUrl"); }
    std::string landscapeUrl() const { return getString("landscapeUrl"); }
    std::string targetUrl() const { return getString("targetUrl"); }
    std::string title() const { return getString("title"); }
    std::string text() const { return getString("text"); }

    static store::EntityMapping mapping();
    // The two GET routes of offers; once per process is enough, again is harmless.
    static void registerMapping();

    // Maps the marketplace's screens into the store: known offers updated, new ones inserted,
    // those the reply lacks deleted with their pictures; `order` follows the reply. An offer
    // whose version changed loses its pictures. Errors go to the social alerts too.
    static void getAppOffersWithMarketplaceId(int64_t marketplaceId, const base::Value& version,
                                              Completion completion);
    // Every stored offer by `order`.
    static std::vector<QVSAppOffer> offers();
    // Tells the ads server that the offer was opened (signed-in device only).
    void trackOpen() const;

    // Picture names; none without a URL or when the URL's extension is not plain.
    std::optional<std::string> iconImageName() const { return imageName("i", iconUrl()); }
    std::optional<std::string> portraitImageName() const { return imageName("p", portraitUrl()); }
    std::optional<std::string> landscapeImageName() const { return imageName("l", landscapeUrl()); }
    static std::optional<std::string> contentPath(const std::optional<std::string>& name);

    // ok: a new file arrived. A name or URL missing, or a readable image already there: (false,
    // none) and nothing is downloaded.
    using DownloadCompletion = std::function<void(bool ok, const std::optional<base::Error>&)>;
    static void downloadImageWithName(const std::optional<std::string>& name,
                                      const std::string& url, DownloadCompletion completion);
    // The pictures of every stored offer; allOk unless a download failed. A call while one runs
    // does nothing (its completion never runs).
    static void downloadAllResourcesWithCompletion(std::function<void(bool allOk)> completion);
    static bool isDownloading();

    void deleteResources() const;

  private:
    std::optional<std::string> imageName(const char* kind, const std::string& url) const;
};
