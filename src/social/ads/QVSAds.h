#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/StoreProductViewController.h"

// Posted on the main loop after every successful messages pass, no object, no user info.
constexpr const char* kQVSAdsMessagesDidUpdate = "QVSAdsMessagesDidUpdate";

// The ads marketplace: the device's cross-promotion offers (fetched when the marketplace's id or
// version changes) and the server messages (refreshed at every launch and every push that names
// one). After each refresh it shows at most one message: the one the last push named, else the
// first launch message whose conditions hold. Network work waits for a device id. It also opens
// what an ad leads to: tracker and ads-server links are followed one redirect at a time, a
// store page opens inside the application, anything else goes to the system.
class QVSAds : public ui::AlertViewDelegate,
               public ui::StoreProductViewControllerDelegate,
               public std::enable_shared_from_this<QVSAds> {
  public:
    static constexpr const char* kMarketplaceDefaultsKey = "QVSAdsMarketplace";
    static constexpr int kMaxRedirectHops = 10;
    static constexpr double kHopTimeout = 15.0;

    static std::shared_ptr<QVSAds> ads();
    // Forgets the shared marketplace; for tests.
    static void resetAds();

    // Once per launch: allows a launch message again, flags both refreshes and runs the chain
    // on the main loop.
    void processAppLaunch();
    // The custom data of a push: "u" holding the JSON text of an object with a numeric "mid"
    // names a message, which is refreshed and then shown (a "push"-type message opens its target
    // URL instead). False, and nothing changes, for anything else.
    bool processRemoteNotification(const base::Value& userInfo);
    // The message id push data names, if any.
    static std::optional<std::int64_t> messageIdFromPushData(const base::Value& userInfo);

    // Reasons of the host to hold the launch message back.
    void addBlockingProcess(const base::Value& process);
    void removeBlockingProcess(const base::Value& process);
    const std::vector<base::Value>& blockingProcesses() const { return blockingProcesses_; }

    bool disablePresentingDuringThisLaunch() const { return disablePresenting_; }
    void setDisablePresentingDuringThisLaunch(bool on) { disablePresenting_ = on; }
    const std::optional<std::int64_t>& pushMessageId() const { return pushMessageId_; }
    const base::Value& marketPlaceId() const { return marketPlaceId_; }
    const base::Value& marketPlaceVersion() const { return marketPlaceVersion_; }
    bool shouldUpdateMessages() const { return shouldUpdateMessages_; }
    bool shouldUpdateAppOffers() const { return shouldUpdateAppOffers_; }
    int appLaunchCount() const { return appLaunchCount_; }

    // The update chain: with a device id, the flagged marketplace check and messages pass.
    void chain();
    void updateMessagesWithCompletion(std::function<void(const std::optional<base::Error>&)>);
    void updateAppOffers();
    void presentLastLaunchMessage();
    void processPushMessageWithCompletion(std::function<void(bool presented)> completion);
    void saveToUserDefaults();

    // What an ad leads to.
    void handleTargetURL(const std::string& url);
    void openAppPageIfPossibleWithURL(const std::string& url);
    // The store item id of a store application page URL, or none.
    static std::optional<std::string> storeItemIdentifier(const std::string& url);
    // Click-tracker links, followed like the ads servers' own links.
    static bool isTrackerURL(const std::string& url);

    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
    void productViewControllerDidFinish(
        const std::shared_ptr<ui::StoreProductViewController>& controller) override;

    QVSAds() = default;

  private:
    void init();
    void deviceDidAuthorize();
    void resolve(const std::string& url, int hops);

    bool disablePresenting_ = false;
    bool messagesUpdating_ = false;  // the busy flag of the messages pass
    std::optional<std::int64_t> pushMessageId_;
    base::Value marketPlaceId_;
    base::Value marketPlaceVersion_;
    std::vector<base::Value> blockingProcesses_;
    bool shouldUpdateMessages_ = false;
    bool shouldUpdateAppOffers_ = false;
    int appLaunchCount_ = 0;
    base::Subscription deviceAuthorized_;
};
