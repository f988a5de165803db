#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "crm/client/QVCBaseSetting.h"
#include "crm/client/QVCContainer.h"
#include "platform/base/Value.h"

// Offers chosen at a named checkpoint.
class QVCCheckpointOffer {
  public:
    virtual ~QVCCheckpointOffer() = default;
    virtual const std::optional<std::string>& checkpoint() const = 0;
    virtual void setCheckpoint(std::optional<std::string> checkpoint) = 0;
};

// Offers a push selects by setting id.
class QVCPushOffer {
  public:
    virtual ~QVCPushOffer() = default;
};

// An offer: a setting that shows the content of a container at a checkpoint or for a push,
// and records its presentation (a marker file Library/QVCRM/<setting id>.log, events 101 and 6,
// "viewed_offers") and its followed links (events 102 and 7, "clicked_offers"). Main thread.
class QVCOffer : public QVCBaseSetting, public std::enable_shared_from_this<QVCOffer> {
  public:
    static constexpr unsigned kPresentedEvent = 101;
    static constexpr unsigned kPresentedTrackEvent = 6;
    static constexpr unsigned kClickedEvent = 102;
    static constexpr unsigned kClickedTrackEvent = 7;
    static constexpr const char* kViewedOffersAttribute = "viewed_offers";
    static constexpr const char* kClickedOffersAttribute = "clicked_offers";

    using Factory = std::function<std::shared_ptr<QVCOffer>(const QVCSetting&)>;
    using ContentCompletion = QVCContainer::ContentCompletion;

    // The registry of offer kinds by type.
    static Factory classWithType(const std::string& type);
    template <class T>
    static void registerOfferType(const std::string& type) {
        registerFactory(type, [](const QVCSetting& record) -> std::shared_ptr<QVCOffer> {
            return QVCBaseSetting::setting<T>(record);
        });
    }
    static void unregisterOfferType(const std::string& type);
    // An offer of the kind registered for the record's type; none when there is no such kind.
    static std::shared_ptr<QVCOffer> setting(const QVCSetting& record);

    void updateFromDictionary(const base::Value& value) override;

    // The manager's container under `containerId`.
    std::shared_ptr<QVCContainer> container() const;
    void getContentWithCompletion(ContentCompletion completion);
    void getContentWithContainer(const std::shared_ptr<QVCContainer>& container,
                                 ContentCompletion completion);
    // The content script's parameters: the offer's whole value.
    base::Dictionary params() const;

    std::optional<std::string> logFilePath() const;
    bool isPresented() const;
    // The marker file, event 101, "viewed_offers", event 6.
    virtual void markPresented();
    // The click records, then the link opens through the URL handler.
    void handleUrl(const std::optional<std::string>& url);
    // Event 102 with "param" (the link's "offer_track_param") and "app_id" ("offer_app_id"),
    // "clicked_offers", event 7.
    void trackClickWithUrl(const std::optional<std::string>& url);
    // Whether this kind shows anything; kinds that cannot are passed over at checkpoints.
    virtual bool canBeShown() const { return true; }

    std::int32_t priority() const { return priority_; }
    const std::optional<std::string>& type() const { return type_; }
    const base::Value& iTunesEnabled() const { return iTunesEnabled_; }
    const std::optional<std::string>& containerId() const { return containerId_; }

  protected:
    // The tracking parameter as the events carry it: the text, or the number 0.
    base::Value trackParamValue() const;

  private:
    static void registerFactory(const std::string& type, Factory factory);

    std::int32_t priority_ = 0;
    std::optional<std::string> type_;
    base::Value iTunesEnabled_;
    std::optional<std::string> containerId_;
};

// The base of the offers that show container content.
class QVCContentOffer : public QVCOffer {};

// A checkpoint kind of `Base`: reads "checkpoint" after the base's keys.
template <class Base>
class QVCCheckpointOfferOf : public Base, public QVCCheckpointOffer {
  public:
    void updateFromDictionary(const base::Value& value) override {
        Base::updateFromDictionary(value);
        if (!value.isDictionary()) return;
        const base::Value* checkpoint = value.find("checkpoint");
        checkpoint_ = checkpoint && checkpoint->getString()
                          ? std::optional(*checkpoint->getString())
                          : std::nullopt;
    }
    const std::optional<std::string>& checkpoint() const override { return checkpoint_; }
    void setCheckpoint(std::optional<std::string> checkpoint) override {
        checkpoint_ = std::move(checkpoint);
    }

  private:
    std::optional<std::string> checkpoint_;
};

// A push kind of `Base`.
template <class Base>
class QVCPushOfferOf : public Base, public QVCPushOffer {};
