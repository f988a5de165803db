#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/client/QVCAppSetting.h"
#include "crm/client/QVCCloudSetting.h"
#include "crm/client/QVCFoodSetting.h"
#include "crm/client/QVCPlatform.h"
#include "crm/client/QVCSetting.h"
#include "crm/client/QVCSettingHandler.h"
#include "crm/client/QVCSocialSetting.h"
#include "crm/client/QVCUserAttributeOperation.h"
#include "platform/base/Error.h"
#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/svc/PushService.h"

class QVCContainer;
class QVCOffer;
class QVCRateOffer;
class QVRate;

constexpr const char* QVCSettingsDidUpdateNotification = "QVCSettingsDidUpdateNotification";

// What the manager reads of the social client when it posts its authorization and location
// notifications. The social client lives above this library: the application gives the manager
// a reader (setSocialStateReader).
struct QVCSocialState {
    static constexpr int kDeviceAuthorized = 2;
    static constexpr const char* kDeviceDidAuthorize = "QVSDeviceDidAuthorize";
    static constexpr const char* kUserDidAuthorize = "QVSUserDidAuthorize";
    static constexpr const char* kLocationDidUpdate = "QVSLocationDidUpdate";

    int deviceState = 0;
    bool hasSession = false;
    std::optional<std::string> deviceId;
    bool isUserAuthorized = false;
    std::optional<std::int64_t> userId;
    std::optional<std::string> facebookId;
    std::optional<std::string> email;
    std::optional<std::string> name;
    std::optional<std::string> firstname;
    std::optional<std::string> lastname;
    std::optional<std::string> gender;
    std::optional<double> birthday;  // seconds since 1970
    std::optional<QVCLocation> location;
};

// The CRM manager: the settings pass and its handlers, events, counters and checkpoints.
// The setting records are the CRM client's; events and counters go to its persistent queues,
// which are what the manager shows of them (what is still unsent); checkpoints are kept while
// they wait for their operations' send and the settings reply.
class QVCBaseManager : public std::enable_shared_from_this<QVCBaseManager>,
                       public svc::PushServiceDelegate {
  public:
    // The checkpoint every run processes.
    static constexpr const char* kAppLaunchedCheckpoint = "app_launched";
    static constexpr const char* kUserDidAuthorizeCheckpoint = "user_did_authorize";
    static constexpr const char* kMainScreenOpenedCheckpoint = "main_screen_opened";
    static constexpr const char* kWorkoutFinishedCheckpoint = "workout_finished";
    static constexpr const char* kRunsAttribute = "runs";

    struct TrackedEvent {
        unsigned eventId = 0;
        std::optional<std::string> settingId;
        double time = 0;
        std::map<std::string, std::string> params;
        std::optional<std::string> token;
    };

    // One queued "add" operation on a double-valued user attribute.
    struct CounterOperation {
        std::string name;
        double value = 0;
        bool operator==(const CounterOperation&) const = default;
    };

    // Makes Library/"QVCRM" and registers the container and offer kinds.
    QVCBaseManager();
    ~QVCBaseManager() override = default;

    // The one manager; made on first use as a QVCBaseManager. A subclass's own defaultManager
    // installs itself when it is asked first.
    static std::shared_ptr<QVCBaseManager> defaultManager();
    // The manager if one was made or set; never makes one.
    static std::shared_ptr<QVCBaseManager> existingManager();
    static void setDefaultManager(std::shared_ptr<QVCBaseManager> manager);
    // Forgets the shared manager; for tests.
    static void resetDefaultManager();

    // The application id to the client, the user's language, "USD", the handlers, a pass over
    // the settings the client holds; then the social authorization observers (by the
    // application, which sees the social client: observeSocialAuthorization).
    void setupWithAppId(const std::string& appId);
    // The manager's thirteen handlers, replacing any before; a subclass appends its own after.
    virtual void setupSettingHandlers();
    std::vector<std::shared_ptr<QVCSettingHandler>>& settingHandlers() { return handlers_; }
    // The processing pass: every handler over the client's settings, then the apps list and the
    // mini dashboard; posts QVCAppsDidUpdateNotification (when there are apps) and
    // QVCSettingsDidUpdateNotification on a later loop turn, unless the custom tags changed:
    // then the settings are requested again instead (at most kMaxTagRerequests times in a row).
    void processSettings();
    // Requests the settings with the parameters below and runs the pass on the reply; the
    // completion hears true after the pass, or false when the request failed.
    void updateSettingsWithCompletion(const std::function<void(bool)>& completion = {});
    // "lang", "idiom", "model", "currency", then every custom tag over them.
    base::Dictionary settingsRequestParameters() const;

    // The CRM client's setting records keyed by setting id.
    std::map<std::string, QVCSettingPtr> settings() const;
    void setSettings(std::map<std::string, QVCSettingPtr> settings);
    std::vector<QVCSettingPtr> settingRecords() const;

    // Effects of the handlers.
    virtual void updateContainersWithSettings(const std::vector<QVCSettingPtr>& records);
    virtual void updateOffersWithSettings(const std::vector<QVCSettingPtr>& records);
    void updateAppsWithSettings(const std::vector<QVCSettingPtr>& records);
    void updateRedirectsWithSettings(const std::vector<QVCSettingPtr>& records);
    void updateNotificationsWithSettings(const std::vector<QVCSettingPtr>& records);
    // "alert" 4, "badge" 1, "sound" 2; other names add nothing.
    static unsigned notificationTypes(const base::Value& names);
    void updateRequiredNotificationTypes(unsigned types);
    // Which of `schemes` can be opened, as one text separated by blanks, into the attribute
    // "schemes" (also when empty).
    void updateUserSchemes();
    void updateUserCurrency(const std::optional<std::string>& currency);

    const std::vector<std::string>& containerTypes() const { return containerTypes_; }
    const std::vector<std::string>& offerTypes() const { return offerTypes_; }
    const std::map<std::string, std::shared_ptr<QVCAppSetting>>& appsBySettingId() const {
        return appsBySettingId_;
    }
    const std::vector<std::shared_ptr<QVCAppSetting>>& apps() const { return apps_; }
    const std::optional<std::vector<std::string>>& appSettingIds() const { return appSettingIds_; }
    const base::Value& appButtons() const { return appButtons_; }
    const std::vector<std::string>& redirectPatterns() const { return redirectPatterns_; }
    const std::optional<std::vector<std::string>>& schemes() const { return schemes_; }
    const base::Dictionary& customTags() const { return customTags_; }
    const base::Value& miniDashboardEnabled() const { return miniDashboardEnabled_; }
    const std::optional<std::string>& miniDashboardAppId() const { return miniDashboardAppId_; }
    const std::shared_ptr<QVCAppSetting>& miniDashboardApp() const { return miniDashboardApp_; }
    const std::shared_ptr<QVCCloudSetting>& cloudSettings() const { return cloudSettings_; }
    const std::shared_ptr<QVCFoodSetting>& foodSettings() const { return foodSettings_; }
    const std::shared_ptr<QVCSocialSetting>& socialSettings() const { return socialSettings_; }
    unsigned requiredNotificationTypes() const { return requiredNotificationTypes_; }
    const std::optional<std::string>& currency() const { return currency_; }
    // How many settings requests the manager has made.
    std::size_t settingsRequestCount() const { return settingsRequests_; }

    static constexpr int kMaxTagRerequests = 2;

    void trackEvent(unsigned eventId, const std::optional<std::string>& settingId,
                    const std::map<std::string, std::string>& params = {},
                    const std::optional<std::string>& token = std::nullopt);
    // An event with exactly one parameter (trackEvent:settingId:name:value:, keywords joined:
    // a braced list would not tell it from the parameters form).
    void trackEventSettingIdNameValue(unsigned eventId, const std::optional<std::string>& settingId,
                                      const std::string& name, base::Value value);
    void increaseDoubleCounter(const std::string& counterName);
    // Counters and user attributes: each queues one attribute operation on the CRM client.
    void increaseLongCounter(const std::string& counterName);
    void increaseCounterDoubleValue(const std::string& counterName, double value);
    void increaseCounterLongValue(const std::string& counterName, std::int64_t value);
    void addStringValue(const std::string& value, const std::string& list);
    void setStringValue(const std::string& value, const std::string& name);
    void setLongValue(std::int64_t value, const std::string& name);
    void setDoubleValue(double value, const std::string& name);
    // The social client's state, read when its notifications arrive.
    using SocialStateReader = std::function<QVCSocialState()>;
    static void setSocialStateReader(SocialStateReader reader);
    // QVSDeviceDidAuthorize: an authorized social device signs the CRM device up or logs it in.
    void deviceDidAuthorize();
    // QVSUserDidAuthorize: the CRM user sign-up (with the profile copy) or login, then the
    // checkpoint "user_did_authorize".
    void userDidAuthorize();
    // QVSLocationDidUpdate: the location into the CRM platform record and a profile update.
    void locationDidUpdate();
    // Copies the social profile into the CRM user record; one profile update when it changed.
    void checkUserSession();
    const std::optional<std::string>& facebookId() const { return facebookId_; }
    void setFacebookId(std::optional<std::string> id) { facebookId_ = std::move(id); }

    // A new, present language becomes the CRM user's and is sent in a profile update.
    void updateUserLanguage(const std::optional<std::string>& language);
    // The offer kinds a checkpoint shows, in this order.
    static const std::vector<std::string>& checkpointOfferTypes();
    // A checkpoint with the offer kinds of checkpointOfferTypes(), after the operations are
    // queued and sent; the chosen offer is shown.
    void processCheckpoint(const std::string& checkpoint,
                           std::vector<QVCUserAttributeOperation> operations = {});

    using OfferCompletion = std::function<void(const std::shared_ptr<QVCOffer>& offer)>;
    // Queues the operations; after their next successful send the settings are requested, and
    // after a successful reply the best offer of the checkpoint (none for any type when
    // `allowedOfferTypes` is absent) goes to the completion. A failed settings request
    // completes with none. No checkpoint: none at once.
    void processCheckpoint(const std::optional<std::string>& checkpoint,
                           std::vector<QVCUserAttributeOperation> operations,
                           const std::optional<std::vector<std::string>>& allowedOfferTypes,
                           OfferCompletion completion);
    // The settings request and the selection alone.
    void processCheckpoint(const std::string& checkpoint,
                           const std::optional<std::vector<std::string>>& allowedOfferTypes,
                           OfferCompletion completion);
    // The operations to the CRM client; the completion runs after their next successful send.
    void performOperations(std::vector<QVCUserAttributeOperation> operations,
                           std::function<void()> completion = {});
    // Among the checkpoint offers of the table that can be shown, not presented, of the
    // checkpoint and of an allowed type: the first one of the highest priority above 0.
    std::shared_ptr<QVCOffer> selectOffer(
        const std::string& checkpoint,
        const std::optional<std::vector<std::string>>& allowedOfferTypes) const;
    // Shows the offer by its kind; the offer is marked presented once a view is on screen.
    virtual void processOffer(const std::shared_ptr<QVCOffer>& offer);
    std::shared_ptr<QVCContainer> containerSettingWithId(const std::string& settingId) const;
    std::shared_ptr<QVCOffer> offerSettingWithId(const std::string& settingId) const;
    const std::map<std::string, std::shared_ptr<QVCContainer>>& containersBySettingId() const {
        return containersBySettingId_;
    }
    const std::map<std::string, std::shared_ptr<QVCOffer>>& offersBySettingId() const {
        return offersBySettingId_;
    }
    // The rate offer without a checkpoint, for the side menu.
    const std::shared_ptr<QVCRateOffer>& menuRateOffer() const { return menuRateOffer_; }
    // The container kinds and the ten offer kinds in their registries, in their fixed order.
    static void registerSettingKinds();
    // Library/"QVCRM": the offers' presented markers.
    const std::optional<std::string>& logDirectory() const { return logDirectory_; }
    // An event whose parameters are values (texts or numbers).
    void trackEventWithParams(unsigned eventId, const std::optional<std::string>& settingId,
                              const base::Dictionary& params);

    // Store identifier used when store pages are opened.
    void setAppStoreId(const std::string& appStoreId) { appStoreId_ = appStoreId; }
    const std::string& appStoreId() const { return appStoreId_; }

    // Push glue (svc::PushService::shared()). Initializes the service with the code, no
    // application name, and makes this manager its delegate.
    void initializePushServiceWithAppCode(const std::string& appCode);
    // A push's user info, or the launch options: clears the application badge and answers what
    // the push service answers.
    bool handleRemotePushReceived(const base::Value& userInfo);
    void sendAppOpen();
    // The token goes to the push service, to the CRM platform record and to the social client.
    void handleRemotePushRegistration(const base::Data& deviceToken);
    // Tells the push service, clears the social and CRM tokens and logs the failure.
    void handleRemotePushRegistrationFailure(const base::Error& error);
    const base::Data& pushToken() const { return pushToken_; }

    static constexpr const char* kPushCheckpoint = "push";
    static constexpr const char* kClickedPushesAttribute = "clicked_pushes";
    static constexpr const char* kNotificationsTypesAttribute = "notifications_types";
    static constexpr const char* kNotificationsStateAttribute = "notifications_state";
    static constexpr unsigned kNotificationsEnabledState = 7;
    static constexpr unsigned kTrackableTokenEventId = 11;
    static constexpr int kPushLogContext = 1502;

    // The CRM platform record's push token: the bytes as lower-case hexadecimal; none clears a
    // stored one. A profile update goes out only when the text changed.
    void updatePushToken(const std::optional<base::Data>& token);
    // Registers the required types with the system, unless none are required.
    void registerRequiredNotificationTypes();
    void registerNotificationTypes(unsigned types);
    void registerForRemoteNotifications();
    void unregisterForRemoteNotifications();
    // Reports the enabled types ("notifications_types") and, when a required one is among
    // them, the state 7; nothing while no types are required.
    void updateCurrentNotificationSettings();
    void updateNotificationState(unsigned state);
    bool requiredNotificationTypesEnabled() const;

    // The push service's callbacks: the device tags after registration, and a received push.
    void onDidRegisterForRemoteNotifications(const std::string& token) override;
    void onPushReceived(svc::PushService& service, const base::Value& push, bool onStart) override;
    // A push's custom data: to the ads marketplace, then the click, offer, event and link.
    void processPushCustomData(const std::string& text);
    // The setting ids whose push offer step ran, in order.
    const std::vector<std::string>& processedPushOffers() const { return pushOffers_; }

    // One run of the application: adds 1 to "runs_<short version, dots as '-'>" and then to
    // "runs", and processes the checkpoint "app_launched".
    void processRun();
    // "runs_" and the main bundle's short version with every "." replaced by "-".
    static std::string runsForVersionAttribute();

    const std::string& appId() const { return appId_; }
    // The events the CRM client has not sent yet, oldest first.
    std::vector<TrackedEvent> trackedEvents() const;
    // Sum of the unsent "add" operations of double values per counter.
    std::map<std::string, double> doubleCounters() const;
    // The checkpoints still waiting for their operations' send and the settings reply.
    const std::vector<std::string>& processedCheckpoints() const { return checkpoints_; }
    // The unsent "add" operations of double values, in order.
    std::vector<CounterOperation> counterOperations() const;

  protected:
    // The layers above: the social client's push token, the ads marketplace's share of a push,
    // and showing the push offer of a setting id.
    virtual void updateSocialPushToken(const std::optional<base::Data>& /*token*/) {}
    virtual void processAdsRemoteNotification(const base::Value& /*customData*/) {}
    virtual void processPushOffer(const std::string& settingId);

  private:
    // Banner kinds; nothing for other offers.
    void processBannerOffer(const std::shared_ptr<QVCOffer>& offer);
    void requestSettings(std::function<void(bool)> completion);
    // The apps notice only when the list of applications changed in the pass.
    void postSettingsNotifications(bool announceApps);
    // The applications listed now, by setting id and record.
    std::vector<std::pair<std::string, base::Value>> appsShown() const;

    std::string appId_;
    std::vector<std::shared_ptr<QVCSettingHandler>> handlers_;
    std::vector<std::string> containerTypes_{"alert", "page", "banner", "qvrate"};
    std::vector<std::string> offerTypes_{
        "page_offer",      "alert_offer",         "banner_offer",     "rate_offer",
        "healthkit_offer", "notifications_offer", "push_alert_offer", "push_banner_offer",
        "push_rate_offer", "push_healthkit_offer"};
    std::map<std::string, std::shared_ptr<QVCAppSetting>> appsBySettingId_;
    std::map<std::string, std::shared_ptr<QVCContainer>> containersBySettingId_;
    std::map<std::string, std::shared_ptr<QVCOffer>> offersBySettingId_;
    std::shared_ptr<QVCRateOffer> menuRateOffer_;
    std::optional<std::string> logDirectory_;
    std::shared_ptr<QVRate> currentRatePrompt_;
    std::vector<std::shared_ptr<QVCAppSetting>> apps_;
    // The list as the last announced pass left it, while a pass (and its tag re-requests) runs.
    std::optional<std::vector<std::pair<std::string, base::Value>>> appsBeforePass_;
    std::optional<std::vector<std::string>> appSettingIds_;
    base::Value appButtons_;
    std::vector<std::string> redirectPatterns_;
    std::optional<std::vector<std::string>> schemes_;
    base::Dictionary customTags_;
    base::Value miniDashboardEnabled_;
    std::optional<std::string> miniDashboardAppId_;
    std::shared_ptr<QVCAppSetting> miniDashboardApp_;
    std::shared_ptr<QVCCloudSetting> cloudSettings_;
    std::shared_ptr<QVCFoodSetting> foodSettings_;
    std::shared_ptr<QVCSocialSetting> socialSettings_;
    unsigned requiredNotificationTypes_ = 0;
    std::optional<std::string> currency_;
    std::optional<std::string> facebookId_;
    int tagRerequests_ = 0;
    std::size_t settingsRequests_ = 0;
    std::vector<std::string> checkpoints_;
    std::string appStoreId_;
    base::Data pushToken_;
    std::vector<std::string> pushOffers_;

    base::Subscription deviceObserver_;
    base::Subscription userObserver_;
    base::Subscription locationObserver_;
};
