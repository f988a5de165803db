#pragma once

#include <memory>
#include <optional>
#include <string>

#include "crm/client/QVCOffer.h"
#include "qv/QVRate.h"
#include "qv/QVRateLogger.h"

// An offer shown as a rate prompt of its own, configured from its "qvrate" container; its
// logger reports the prompt's outcome as CRM events and attributes.
class QVCRateOffer : public QVCOffer {
  public:
    void updateFromDictionary(const base::Value& value) override;
    // A new prompt (not the shared one), or none without a "url" and a store id.
    std::shared_ptr<QVRate> rate();
    // With a "url" or a store id, as rate() needs.
    bool canBeShown() const override;
    // The page that replaces the store's rating page.
    const std::optional<std::string>& url() const { return url_; }

  private:
    std::optional<std::string> url_;
};

class QVCRateCheckpointOffer : public QVCCheckpointOfferOf<QVCRateOffer> {};
class QVCRatePushOffer : public QVCPushOfferOf<QVCRateOffer> {};

// The rate prompt's logger: the base's records, then events 200 to 203 with the offer's
// setting id and the attributes "rated_<version>" and "rate_complaint_<version>".
class QVCRateLogger : public QVRateLogger {
  public:
    static constexpr unsigned kStarRateEvent = 200;
    static constexpr unsigned kAppStoreRequestEvent = 201;
    static constexpr unsigned kAppStoreClickEvent = 202;
    static constexpr unsigned kFeedbackFormEvent = 203;

    explicit QVCRateLogger(std::shared_ptr<QVCRateOffer> offer) : offer_(std::move(offer)) {}

    void logAppStoreRateRequestWithResult(bool yes) override;
    void logStarRateWithValue(std::uint64_t stars) override;
    void logFeedbackFormWithResult(bool sent) override;
    void logAppStoreRateClickWithUrl(const std::string& url) override;

    const std::shared_ptr<QVCRateOffer>& offer() const { return offer_; }
    // "<prefix>" and the main bundle's short version with every "." as "-".
    static std::string versionAttribute(const std::string& prefix);

  private:
    std::optional<std::string> settingId() const;

    std::shared_ptr<QVCRateOffer> offer_;
};
