/*
 * Turns an offer into a rate prompt and reports what happens in it. rate() fills a fresh prompt in
 * layers, fixed values first, then the container's texts, then the offer's url, and hands it a
 * logger that holds the offer. Each logging override runs the base's version first, then tracks a
 * CRM event through the default manager under the offer's setting id.
 */
#include "crm/client/QVCRateOffer.h"

#include <algorithm>

#include "crm/client/QVCBaseManager.h"
#include "platform/base/Bundle.h"

void QVCRateOffer::updateFromDictionary(const base::Value& value) {
    QVCOffer::updateFromDictionary(value);
    // Anything but a dictionary keeps the earlier url_; a dictionary whose "url" is absent or not
    // a string clears it.
    if (!value.isDictionary()) return;
    const base::Value* url = value.find("url");
    url_ = url && url->getString() ? std::optional(*url->getString()) : std::nullopt;
}

namespace {
// The manager's id wins over the shared prompt's; empty when neither has one.
std::string storeIdentifier() {
    std::string storeId = QVCBaseManager::defaultManager()->appStoreId();
    if (storeId.empty()) storeId = QVRate::sharedInstance()->appStoreID();
    return storeId;
}
}  // namespace

bool QVCRateOffer::canBeShown() const {
    return url_ || !storeIdentifier().empty();
}

std::shared_ptr<QVRate> QVCRateOffer::rate() {
    const std::string storeId = storeIdentifier();
    if (!url_ && storeId.empty()) return nullptr;
    auto prompt = std::make_shared<QVRate>();
    prompt->setAppStoreID(storeId);
    // Set ahead of the container's values, so that its own forceToAppStore, when present, replaces
    // this one.
    prompt->setForceToAppStore(true);
    prompt->setShouldReplaceEUtoUSA(true);
    // shared_from_this() needs the offer to be owned by a shared_ptr already; the logger then
    // shares that ownership.
    prompt->setLogger(std::make_shared<QVCRateLogger>(
        std::dynamic_pointer_cast<QVCRateOffer>(shared_from_this())));
    auto box = container();
    if (box && box->title()) prompt->setTitle(*box->title());
    // The cast also gives null for no container; one of another type has supplied its title alone.
    if (auto texts = std::dynamic_pointer_cast<QVCRateContainer>(box)) {
        if (texts->text()) prompt->setMessage(*texts->text());
        if (texts->appStoreRateRequestTitle())
            prompt->setAppStoreRateRequestTitle(*texts->appStoreRateRequestTitle());
        if (texts->appStoreRateRequestText())
            prompt->setAppStoreRateRequestText(*texts->appStoreRateRequestText());
        if (texts->appStoreRateRequestYesTitle())
            prompt->setAppStoreRateRequestYesTitle(*texts->appStoreRateRequestYesTitle());
        if (texts->appStoreRateRequestNoTitle())
            prompt->setAppStoreRateRequestNoTitle(*texts->appStoreRateRequestNoTitle());
        if (texts->forceToAppStore()) prompt->setForceToAppStore(*texts->forceToAppStore());
    }
    if (url_) prompt->setForceRateUrl(*url_);
    return prompt;
}

std::string QVCRateLogger::versionAttribute(const std::string& prefix) {
    std::string version;
    if (auto bundle = base::Bundle::main())
        version = bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue();
    // With "rated_" as prefix, version "4.12.1" gives "rated_4-12-1"; without a main bundle the
    // prefix stands alone.
    std::replace(version.begin(), version.end(), '.', '-');
    return prefix + version;
}

std::optional<std::string> QVCRateLogger::settingId() const {
    // Without an offer, or with an empty id, events are still tracked, just with no setting id.
    if (!offer_ || offer_->settingId().empty()) return std::nullopt;
    return offer_->settingId();
}

void QVCRateLogger::logAppStoreRateRequestWithResult(bool yes) {
    QVRateLogger::logAppStoreRateRequestWithResult(yes);
    QVCBaseManager::defaultManager()->trackEventWithParams(kAppStoreRequestEvent, settingId(),
                                                           {{"result", yes}});
}

void QVCRateLogger::logStarRateWithValue(std::uint64_t stars) {
    QVRateLogger::logStarRateWithValue(stars);
    QVCBaseManager::defaultManager()->trackEventWithParams(kStarRateEvent, settingId(),
                                                           {{"value", stars}});
}

void QVCRateLogger::logFeedbackFormWithResult(bool sent) {
    QVRateLogger::logFeedbackFormWithResult(sent);
    auto manager = QVCBaseManager::defaultManager();
    manager->trackEventWithParams(kFeedbackFormEvent, settingId(), {{"result", sent}});
    manager->setDoubleValue(1.0, versionAttribute("rate_complaint_"));
}

void QVCRateLogger::logAppStoreRateClickWithUrl(const std::string& url) {
    QVRateLogger::logAppStoreRateClickWithUrl(url);
    // The offer's own click tracking comes in addition to the event below.
    if (offer_) offer_->trackClickWithUrl(url);
    auto manager = QVCBaseManager::defaultManager();
    manager->trackEventWithParams(kAppStoreClickEvent, settingId(), {});
    manager->setDoubleValue(1.0, versionAttribute("rated_"));
}
