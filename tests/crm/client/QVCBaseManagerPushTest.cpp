/*
 * Follows a push through the manager: registration and its failure, the notification types a
 * setting asks for, and the custom data that comes with a message. A manager subclass notes what
 * is passed to the social, ads and offer hooks, a recording service stands in for the push
 * provider, and a fake server answers the CRM client. Profile updates and settings requests travel
 * only when the server settles, so the tests look both before and after that to pin down the
 * order. The last tests exercise the parser of the custom data and its link filter alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CrmFakeServer.h"
#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCPushData.h"
#include "crm/client/QVCRM.h"
#include "crm/client/QVCTrackEventRequest.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/svc/PushService.h"
#include "platform/svc/RecordingPushService.h"
#include "platform/ui/Application.h"

using namespace crmtest;

namespace {

// Action numbers by which the tests count and pick out received messages, and by which script()
// chooses the request that gets a prepared reply.
constexpr std::uint32_t kPushUpdateProfile = 1000012;
constexpr std::uint32_t kPushOffers = 1000013;

// Records what the manager hands to the layers above it.
class HookedManager : public QVCBaseManager {
  public:
    // One line for each hook call, in order. Tests compare the whole list, so an extra or
    // misplaced call fails them.
    std::vector<std::string> hooks;

  protected:
    // Notes the token as hex and does not call the base, so {0x0a, 0xff} reads social 0aff. An
    // absent token reads social none.
    void updateSocialPushToken(const std::optional<base::Data>& token) override {
        hooks.push_back("social " + (token ? base::text::hexEncode(*token) : "none"));
    }
    void processAdsRemoteNotification(const base::Value& data) override {
        // The data is written out as JSON again with its keys in sorted order, so l comes before
        // trackable_token in the expected text even if the push had them the other way round.
        hooks.push_back("ads " + base::toJson(data));
    }
    void processPushOffer(const std::string& settingId) override {
        hooks.push_back("offer " + settingId);
        // Unlike the other two hooks this one goes on to the base, since tests also read
        // processedPushOffers.
        QVCBaseManager::processPushOffer(settingId);
    }
};

// Uses a manager of its own, installed as the default, together with the shared CRM client
// connected to the fake server. Tests may replace push and manager midway to play a new start of
// the program.
class ManagerPush : public ::testing::Test {
  protected:
    // The push service is installed before the manager, and the client is connected before the
    // manager is given its app code, so nothing is sent towards a real server.
    void SetUp() override {
        push = std::make_shared<svc::RecordingPushService>();
        svc::PushService::setShared(push);
        manager = std::make_shared<HookedManager>();
        QVCBaseManager::setDefaultManager(manager);
        connect();
        manager->initializePushServiceWithAppCode("E42B0-7A3C8");
    }
    // Lets outstanding exchanges finish while the server and the other members still exist.
    void TearDown() override { server.settle(); }

    // The shared client talks to the fake server with a session of its own.
    void connect() {
        crm = QVCRM::sharedInstance();
        crm->setDispatcher(server.wire.dispatcher);
        crm->setSessionId("session-1");
    }
    // The push tokens of the profile updates received so far, oldest first. Other actions are
    // skipped, so an empty list means that no profile update arrived.
    std::vector<std::string> profileTokens() const {
        std::vector<std::string> out;
        for (const auto& m : server.received) {
            if (m.action() != kPushUpdateProfile) continue;
            out.push_back(
                FakeCrmServer::payloadOf<api::UpdateProfileRequest>(m).platform().push_token());
        }
        return out;
    }
    std::size_t countOf(std::uint32_t action) const {
        std::size_t n = 0;
        // The comparison yields 0 or 1, so the sum is the number of messages with that action.
        for (const auto& m : server.received) n += m.action() == action;
        return n;
    }
    // The queued attribute operations as "name=value".
    std::vector<std::string> attributes() const {
        std::vector<std::string> out;
        for (const auto& op : crm->operations()) {
            const auto& a = *op.attribute;
            // Text is preferred to an integer; an operation with neither, such as one with a
            // double, shows as a question mark.
            std::string value = a.stringValue ? *a.stringValue
                                : a.longValue ? std::to_string(*a.longValue)
                                              : "?";
            out.push_back(a.name.value_or("") + "=" + value);
        }
        return out;
    }
    // A push as the system delivers it, with the custom data text.
    void receive(const std::string& customData) {
        // The custom data goes in as a string and not as a nested dictionary, which is what lets
        // the tests send text that is not JSON at all.
        auto payload = base::Value::dictionary(
            {{"aps", base::Value::dictionary({{"alert", "Hi"}})}, {"custom", customData}});
        EXPECT_TRUE(manager->handleRemotePushReceived(payload));
    }

    FakeCrmServer server;
    std::shared_ptr<QVCRM> crm;
    std::shared_ptr<svc::RecordingPushService> push;
    std::shared_ptr<HookedManager> manager;
};

TEST_F(ManagerPush, TokenReachesPushServiceCrmAndSocialAndTheSameTokenLaterSendsNothing) {
    manager->handleRemotePushRegistration({0x0a, 0xff});
    server.settle();
    EXPECT_EQ(push->deviceToken(), (base::Data{0x0a, 0xff}));
    EXPECT_EQ(profileTokens(), (std::vector<std::string>{"0aff"}));
    EXPECT_EQ(manager->hooks, (std::vector<std::string>{"social 0aff"}));
    base::RunLoop::main().runPending();  // the platform record is written

    // The next start: the stored token is the same.
    base::resetSharedObjects();
    server.received.clear();
    push = std::make_shared<svc::RecordingPushService>();
    svc::PushService::setShared(push);
    manager = std::make_shared<HookedManager>();
    QVCBaseManager::setDefaultManager(manager);
    // The new shared client has neither dispatcher nor session yet, so it is connected once more
    // before the token is registered.
    connect();
    manager->handleRemotePushRegistration({0x0a, 0xff});
    server.settle();
    EXPECT_TRUE(profileTokens().empty());
    // The social client is told at every start; it compares for itself.
    EXPECT_EQ(manager->hooks, (std::vector<std::string>{"social 0aff"}));

    // A different token in the same run is sent, so the silence above came from the token being
    // equal and not from a lost connection.
    manager->handleRemotePushRegistration({0x01});
    server.settle();
    EXPECT_EQ(profileTokens(), (std::vector<std::string>{"01"}));
}

TEST_F(ManagerPush, RegistrationFailureClearsAStoredTokenOnly) {
    // Here stored is the token held before the failure, and sent lists the tokens in the profile
    // updates it causes. An empty stored token counts as none; a real one is withdrawn by sending
    // an empty token.
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"no token stored", std::nullopt, {}},
        {"empty token stored", std::string(), {}},
        {"token stored", std::string("0aff"), {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.received.clear();
        manager->hooks.clear();
        crm->platform().setPushToken(c.stored);
        manager->handleRemotePushRegistrationFailure(base::Error("NSCocoaErrorDomain", 3010));
        server.settle();
        EXPECT_EQ(profileTokens(), c.sent);
        EXPECT_EQ(manager->hooks, (std::vector<std::string>{"social none"}));
        EXPECT_TRUE(manager->pushToken().empty());
        if (c.stored) {
            EXPECT_EQ(crm->platform().pushToken(), std::string());
        }
    }
}

TEST_F(ManagerPush, RegisteredServiceGetsTheSharedDeviceIdThenTheVersionAsTwoTagUpdates) {
    manager->handleRemotePushRegistration({1, 2});
    EXPECT_TRUE(push->calls("setTags").empty());  // the service answers later
    server.settle();
    const auto tags = push->calls("setTags");
    // Two separate calls, not one with both tags: the first carries the device id, which must not
    // be empty, and the second the version.
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_TRUE(tags[0].args.find("tags")->contains("openudid"));
    EXPECT_FALSE(tags[0].args.find("tags")->find("openudid")->stringValue().empty());
    EXPECT_TRUE(tags[1].args.find("tags")->contains("version"));
}

TEST_F(ManagerPush, NotificationsSettingRegistersItsTypesOnceAndReportsThem) {
    auto& app = ui::Application::shared();
    // The types are bits: badge is 1, sound is 2 and alert is 4, as the table in the next test
    // bears out, so alert with sound makes 6.
    auto record = std::make_shared<QVCSetting>(
        "n1", base::Value::dictionary({{"types", base::Value::array({"alert", "sound"})}}));
    manager->updateNotificationsWithSettings({record});
    EXPECT_EQ(manager->requiredNotificationTypes(), 6u);
    EXPECT_EQ(app.currentUserNotificationTypes(), 6u);
    EXPECT_TRUE(app.isRegisteredForRemoteNotifications());
    // Reported before the user answered: nothing enabled yet.
    EXPECT_EQ(attributes(), (std::vector<std::string>{"notifications_types="}));

    // The same record again changes nothing; the run reports what the user allowed.
    app.unregisterForRemoteNotifications();
    manager->updateNotificationsWithSettings({record});
    EXPECT_FALSE(app.isRegisteredForRemoteNotifications());
    manager->updateCurrentNotificationSettings();
    EXPECT_EQ(attributes(),
              (std::vector<std::string>{"notifications_types=", "notifications_types=alert sound",
                                        "notifications_state=7"}));
}

TEST_F(ManagerPush, ReportedTypesAndStateFollowWhatTheUserAllowed) {
    // Here required is what the setting asks for and allowed what the user grants. The report
    // names the types in both: 5 and 1 share 1, so badge. With nothing required nothing is
    // reported, and with nothing granted the types are empty and no state follows.
    struct Case {
        const char* name;
        unsigned required;
        unsigned allowed;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {"nothing required", 0, 7, {}},
        {"badges enabled, badges and alerts required",
         5,
         1,
         {"notifications_types=badge", "notifications_state=7"}},
        {"sounds enabled, sounds and alerts required",
         6,
         2,
         {"notifications_types=sound", "notifications_state=7"}},
        {"all enabled", 7, 7, {"notifications_types=alert badge sound", "notifications_state=7"}},
        {"user refused", 6, 0, {"notifications_types="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& app = ui::Application::shared();
        app.setNotificationPermissionAnswer(c.allowed);
        // Asking for everything makes the application take up the scripted answer, so the current
        // types equal c.allowed.
        app.registerUserNotificationSettings(7);
        // A new manager carries over no required types from the case before. The client is still
        // the same, so its queue keeps growing, and only the part after before belongs to this
        // case.
        manager = std::make_shared<HookedManager>();
        const auto before = attributes().size();
        manager->updateRequiredNotificationTypes(c.required);
        manager->updateCurrentNotificationSettings();
        const auto all = attributes();
        const std::vector<std::string> reported(all.begin() + before, all.end());
        // Reported at the change and again when asked.
        auto twice = c.reported;
        // The expected list is doubled because updateRequiredNotificationTypes and
        // updateCurrentNotificationSettings each report once. An empty list stays empty.
        twice.insert(twice.end(), c.reported.begin(), c.reported.end());
        EXPECT_EQ(reported, twice);
    }
}

TEST_F(ManagerPush, CustomDataActsOnEachKey) {
    // The custom text of one push and its effects: the hooks called, the addresses opened and, if
    // there is one, the token of the tracked event. Text that is not a JSON object must have no
    // effect.
    struct Case {
        const char* name;
        std::string customData;
        std::vector<std::string> hooks;
        std::vector<std::string> opened;
        std::optional<std::string> eventToken;
    };
    const Case cases[] = {
        {"token and link",
         R"({"trackable_token":"t-1","l":"https://example.com/page"})",
         {R"(ads {"l":"https://example.com/page","trackable_token":"t-1"})"},
         {"https://example.com/page"},
         "t-1"},
        {"setting id without a push id shows at once",
         R"({"setting_id":"s9"})",
         {R"(ads {"setting_id":"s9"})", "offer s9"},
         {},
         std::nullopt},
        {"store link",
         R"({"l":"itms-apps://itunes.apple.com/app/id1234567"})",
         {R"(ads {"l":"itms-apps://itunes.apple.com/app/id1234567"})"},
         {"itms-apps://itunes.apple.com/app/id1234567"},
         std::nullopt},
        {"other schemes are not opened",
         R"({"l":"file:///etc/passwd"})",
         {R"(ads {"l":"file:///etc/passwd"})"},
         {},
         std::nullopt},
        {"not an object", R"(["l","https://example.com"])", {}, {}, std::nullopt},
        {"not JSON", "l=https://example.com", {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager->hooks.clear();
        auto& app = ui::Application::shared();
        // Opened addresses and tracked events pile up over the cases, so their sizes are noted and
        // only what comes after them is compared.
        const auto openedBefore = app.openedURLs().size();
        const auto eventsBefore = manager->trackedEvents().size();
        receive(c.customData);
        base::RunLoop::main().runPending();
        EXPECT_EQ(manager->hooks, c.hooks);
        std::vector<std::string> opened(app.openedURLs().begin() + openedBefore,
                                        app.openedURLs().end());
        EXPECT_EQ(opened, c.opened);
        // A trackable token adds exactly one event and its absence adds none. This has to hold
        // before back() is read.
        ASSERT_EQ(manager->trackedEvents().size(), eventsBefore + (c.eventToken ? 1 : 0));
        if (c.eventToken) {
            const auto event = manager->trackedEvents().back();
            EXPECT_EQ(event.eventId, 11u);
            EXPECT_EQ(event.token, c.eventToken);
            EXPECT_FALSE(event.settingId);
            // The same token must also be on the event queued in the client, not just in the
            // manager's own list.
            EXPECT_EQ(crm->events().back()->token(), c.eventToken);
        }
        EXPECT_TRUE(attributes().empty());  // no click without a push id
    }
}

TEST_F(ManagerPush, PushIdShowsTheOfferOnlyAfterTheClickWasStoredAndTheSettingsCame) {
    // The reply is scripted before the push arrives, so the update carrying the click fails with a
    // 500 and the click stays unstored.
    server.script(kPushUpdateProfile, ScriptedReply::answer(500));
    receive(R"({"crm_push_id":"p-7","setting_id":"s9","trackable_token":"t"})");
    // The event is tracked at once, the offer waits.
    EXPECT_EQ(manager->trackedEvents().size(), 1u);
    EXPECT_EQ(attributes(), (std::vector<std::string>{"clicked_pushes=p-7"}));
    server.settle();
    EXPECT_TRUE(manager->processedPushOffers().empty());
    EXPECT_EQ(countOf(kPushOffers), 0u);  // the click was not stored yet

    // A later flush stores it: then the settings, then the offer.
    manager->increaseLongCounter("n");
    // The new counter sets off another flush, which takes the waiting click along. This time it is
    // stored, which releases one settings request and then the offer.
    server.settle();
    EXPECT_EQ(countOf(kPushOffers), 1u);
    EXPECT_EQ(manager->processedPushOffers(), (std::vector<std::string>{"s9"}));
}

TEST_F(ManagerPush, FailedSettingsReplyDropsThePushOffer) {
    // Here the click is stored and the settings request fails instead. The request was made once,
    // yet the offer is not shown from older settings.
    server.script(kPushOffers, ScriptedReply::answer(500));
    receive(R"({"crm_push_id":7,"setting_id":"s9"})");
    server.settle();
    EXPECT_EQ(countOf(kPushOffers), 1u);
    EXPECT_TRUE(manager->processedPushOffers().empty());
    EXPECT_EQ(attributes(), std::vector<std::string>{});  // sent
}

TEST_F(ManagerPush, LaunchOptionsWithAPushActOnItAndWithoutNothingHappens) {
    receive(R"({"setting_id":"s1"})");
    // Clears the lines of the s1 push, so the list at the end holds the s2 push alone and shows
    // that the empty options added nothing.
    manager->hooks.clear();
    // In launch options the push lies one level deeper, under the service's key, and has to be
    // unwrapped before its custom text is read.
    auto options = base::Value::dictionary(
        {{svc::RecordingPushService::kLaunchOptionsRemoteNotificationKey,
          base::Value::dictionary(
              {{"aps", base::Value::dictionary({})}, {"custom", R"({"setting_id":"s2"})"}})}});
    EXPECT_TRUE(manager->handleRemotePushReceived(options));
    EXPECT_FALSE(manager->handleRemotePushReceived(base::Value::dictionary({})));
    EXPECT_EQ(manager->hooks, (std::vector<std::string>{R"(ads {"setting_id":"s2"})", "offer s2"}));
}

TEST(QVCPushDataTest, ReadsTheKeysItKnows) {
    auto data = QVCPushData::parse(
        R"({"crm_push_id":12,"trackable_token":"t","setting_id":"s","l":"","itunes":true,"u":{}})");
    ASSERT_TRUE(data);
    // A numeric push id is turned into text, 12 into the string 12, so both ways of sending it are
    // accepted.
    EXPECT_EQ(data->crmPushId, "12");
    EXPECT_EQ(data->trackableToken, "t");
    EXPECT_EQ(data->settingId, "s");
    EXPECT_FALSE(data->link);  // empty is none
    EXPECT_TRUE(data->itunes);
    // Keys the parser has no field for stay reachable through the object.
    EXPECT_TRUE(data->object.contains("u"));

    // A value of the wrong type leaves its own field unset, and the rest still parses. Only text
    // that is broken or not an object, as in the list below, gives no result at all.
    auto odd = QVCPushData::parse(R"({"crm_push_id":null,"trackable_token":5,"l":["x"]})");
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->crmPushId);
    EXPECT_FALSE(odd->trackableToken);
    EXPECT_FALSE(odd->link);
    EXPECT_FALSE(odd->itunes);
    for (const char* text : {"", "null", "\"x\"", "[1]", "{"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(QVCPushData::parse(text));
    }
}

TEST(QVCPushDataTest, OpensOnlyWebAndStoreLinks) {
    // One address and whether it may be opened. The scheme decides and its case does not matter,
    // so HTTPS passes, while file, javascript, tel and app schemes are turned down, as is text
    // without a scheme.
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"http://a.example/", true},
        {"HTTPS://a.example/", true},
        {"itms://itunes.apple.com", true},
        {"itms-apps://itunes.apple.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"fb123://authorize", false},
        {"tel:123", false},
        {"no scheme", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(QVCPushData::isAllowedLink(c.url), c.allowed);
    }
}

}  // namespace
