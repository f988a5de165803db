// libFuzzer target: what the ads server and its content host send. Offer and message lists
// mapped into the social model, push data naming a message, a downloaded page rendered with its
// target URL and read as text, and the URLs that name picture files and store pages. Run by
// scripts/fuzz; its corpus is replayed by ctest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/fuzz/FuzzQuiet.h"
#include "platform/store/Context.h"
#include "platform/store/ObjectMapper.h"
#include "platform/store/Store.h"
#include "social/ads/QVSAds.h"
#include "social/ads/QVSAdsResource.h"
#include "social/ads/QVSAppOffer.h"
#include "social/ads/QVSBannerView.h"
#include "social/ads/QVSMessage.h"
#include "social/core/QVSCoreData.h"

namespace {

struct Fixture {
    Fixture() {
        (void)base::RunLoop::main();
        std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                           "/social_ads_fuzz.sqlite";
        (void)store::Store::destroyFiles(path);
        auto opened = store::Store::open(QVSCoreData::model(), path);
        if (!opened.ok()) std::abort();
        context = store::Context::create(*opened);
        mapper = std::make_unique<store::ObjectMapper>(context);
        for (auto [pattern, keyPath, mapping] :
             {std::tuple{"message", "payload.messages", QVSMessage::mapping()},
              std::tuple{"message/:messageId", "payload.message", QVSMessage::mapping()},
              std::tuple{"marketplace/:marketplaceId/screens", "payload.screens",
                         QVSAppOffer::mapping()}}) {
            store::ResponseDescriptor d;
            d.mapping = std::make_shared<const store::EntityMapping>(mapping);
            d.pathPattern = pattern;
            d.keyPath = keyPath;
            mapper->addResponseDescriptor(std::move(d));
        }
    }
    std::shared_ptr<store::Context> context;
    std::unique_ptr<store::ObjectMapper> mapper;
};

void readObjects(const std::shared_ptr<store::Context>& context) {
    auto messages = context->fetch(store::FetchRequest(QVSMessage::kEntityName));
    if (messages.ok())
        for (const auto& o : *messages) {
            QVSMessage m(o);
            (void)m.contentFilename();
            (void)m.isRich();
        }
    auto offers = context->fetch(store::FetchRequest(QVSAppOffer::kEntityName));
    if (offers.ok())
        for (const auto& o : *offers) {
            QVSAppOffer offer(o);
            (void)offer.iconImageName();
            (void)offer.portraitImageName();
            (void)offer.landscapeImageName();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    static Fixture fixture;
    std::string text(reinterpret_cast<const char*>(data), size);

    (void)QVSBannerView::renderPage(text, "https://t.test/?a=<b>&c");
    (void)QVSAdsResource::urlPathExtension(text);
    (void)QVSAdsResource::urlHost(text);
    (void)QVSAdsResource::contentPath(text);
    (void)QVSAds::storeItemIdentifier(text);
    (void)QVSAds::isTrackerURL(text);

    auto json = base::parseJson(text);
    if (!json.ok()) return 0;
    (void)QVSAds::messageIdFromPushData(*json);
    (void)QVSAds::messageIdFromPushData(base::Value(base::Dictionary{{"u", text}}));
    for (const char* path : {"message", "message/3", "marketplace/1/screens"})
        (void)fixture.mapper->mapResponse(store::MethodGet, path, 200, *json);
    readObjects(fixture.context);
    // Every other input starts from an empty store, so both fresh and repeated mapping run.
    if (size % 2)
        (void)fixture.context->save();
    else
        fixture.context->rollback();
    return 0;
}
