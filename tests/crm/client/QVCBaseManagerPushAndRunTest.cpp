/*
 * Checks the manager's push handling, run counting and its event, counter and attribute calls
 * against a recording push service and the shared CRM client. Calls go into the default manager
 * and are observed on the far side: in the service's list of calls, in the client's queued
 * operations and events, or in the messages a fake server received. The recording service is
 * installed as the shared one before the manager is fetched. Tests of version-dependent names
 * first write a small package and make it the main bundle.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "CrmFakeServer.h"
#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCRM.h"
#include "crm/client/QVCTrackEventRequest.h"
#include "platform/base/Bundle.h"
#include "platform/svc/PushService.h"
#include "platform/svc/RecordingPushService.h"
#include "platform/ui/Application.h"

namespace {

// Works on the process-wide default manager, not on a private one. The exact lists expected below,
// such as two operations after one run, take for granted that each test starts with fresh shared
// objects.
class Manager : public ::testing::Test {
  protected:
    void SetUp() override {
        push = std::make_shared<svc::RecordingPushService>();
        svc::PushService::setShared(push);
        manager = QVCBaseManager::defaultManager();
    }
    // A package whose short version is the given one.
    static void useVersion(const std::string& version) {
        // Relies on CORVANA_HOME being set, as the package is written below that directory. A
        // later call overwrites Info.json and installs a new Bundle object.
        const auto dir = std::filesystem::path(std::getenv("CORVANA_HOME")) / "Package.app";
        std::filesystem::create_directories(dir);
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete before the Bundle is made.
        std::ofstream(dir / "Info.json")
            << R"({"CFBundleIdentifier": "t", "CFBundleShortVersionString": ")" << version << "\"}";
        base::Bundle::setMain(std::make_shared<base::Bundle>(dir.string()));
    }
    std::shared_ptr<svc::RecordingPushService> push;
    std::shared_ptr<QVCBaseManager> manager;
};

TEST_F(Manager, PushServiceGetsTheCodeAndTheManagerAsDelegate) {
    manager->initializePushServiceWithAppCode("E42B0-7A3C8");
    EXPECT_EQ(push->appCode(), "E42B0-7A3C8");
    // The cast makes both sides pointers to the delegate base, which may lie at another address
    // within the manager than the manager itself.
    EXPECT_EQ(push->delegate().get(), static_cast<svc::PushServiceDelegate*>(manager.get()));
}

TEST_F(Manager, ReceivedPushClearsTheBadgeAndAnswersWhatThePushServiceAnswers) {
    auto& app = ui::Application::shared();
    const auto payload =
        base::Value::dictionary({{"aps", base::Value::dictionary({{"badge", 2}})}});
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        // Set again in each pass so that the clearing can be seen. The badge of 2 in the payload
        // does not end up on the icon either.
        app.setApplicationIconBadgeNumber(5);
        push->setScriptedAnswer(answer);
        EXPECT_EQ(manager->handleRemotePushReceived(payload), answer);
        EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
    }
    // Launch options with no push in them: the service declines, the badge is still cleared.
    push->setScriptedAnswer(std::nullopt);
    app.setApplicationIconBadgeNumber(1);
    EXPECT_FALSE(manager->handleRemotePushReceived(base::Value()));
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
    // Two pushes from the loop and the launch options make three: the service is asked even when
    // there is no push to find.
    EXPECT_EQ(push->calls("handlePushReceived").size(), 3u);
}

TEST_F(Manager, AppOpenAndRegistrationReachThePushService) {
    manager->sendAppOpen();
    manager->handleRemotePushRegistration({1, 2, 3});
    EXPECT_EQ(manager->pushToken(), (base::Data{1, 2, 3}));
    EXPECT_EQ(push->deviceToken(), (base::Data{1, 2, 3}));

    // A failure drops the token that was registered just before, and the service hears of it as a
    // call of its own.
    manager->handleRemotePushRegistrationFailure(base::Error("NSCocoaErrorDomain", 3010));
    EXPECT_TRUE(manager->pushToken().empty());
    EXPECT_EQ(push->callNames(), (std::vector<std::string>{"sendAppOpen", "handlePushRegistration",
                                                           "handlePushRegistrationFailure"}));
}

TEST_F(Manager, RunRaisesBothRunAttributesThenProcessesTheLaunchCheckpoint) {
    useVersion("2.10.1");
    manager->processRun();
    using Op = QVCBaseManager::CounterOperation;
    // Dots turn into dashes, so version 2.10.1 counts under runs_2-10-1. That counter comes before
    // the total, and each goes up by 1.
    EXPECT_EQ(manager->counterOperations(), (std::vector<Op>{{"runs_2-10-1", 1.0}, {"runs", 1.0}}));
    EXPECT_EQ(manager->processedCheckpoints(), (std::vector<std::string>{"app_launched"}));

    manager->processRun();
    // The second run adds to the same two counters, 1 + 1 = 2, and processes the launch checkpoint
    // again.
    EXPECT_DOUBLE_EQ(manager->doubleCounters().at("runs"), 2.0);
    EXPECT_DOUBLE_EQ(manager->doubleCounters().at("runs_2-10-1"), 2.0);
    EXPECT_EQ(manager->processedCheckpoints().size(), 2u);
}

TEST_F(Manager, RunAttributeFollowsThePackagedVersion) {
    useVersion("1.0");
    EXPECT_EQ(QVCBaseManager::runsForVersionAttribute(), "runs_1-0");
    // Swapping the bundle between calls shows that the name follows the current one and is not
    // kept from the first call. A version without dots goes in unchanged.
    useVersion("3");
    EXPECT_EQ(QVCBaseManager::runsForVersionAttribute(), "runs_3");
}

TEST_F(Manager, StoreIdIsAPlainSetting) {
    EXPECT_EQ(manager->appStoreId(), "");
    manager->setAppStoreId("1029384756");
    EXPECT_EQ(QVCBaseManager::defaultManager()->appStoreId(), "1029384756");
}

}  // namespace

TEST_F(Manager, EventsAndRunCountersReachTheClientQueues) {
    useVersion("2.10.1");
    manager->setupWithAppId("0123456789abcdef01234567");
    manager->processRun();
    manager->trackEvent(100, std::string("s1"), {{"screen", "home"}});
    auto crm = QVCRM::sharedInstance();
    EXPECT_EQ(crm->appId(), "0123456789abcdef01234567");
    auto operations = crm->operations();
    // Stops the test before the indexing below if the run did not queue its two counters and the
    // schemes.
    ASSERT_EQ(operations.size(), 3u);
    EXPECT_EQ(operations[0].attribute->name, "runs_2-10-1");
    EXPECT_EQ(operations[0].type, QVCUserAttributeOperation::kAdd);
    EXPECT_EQ(operations[0].attribute->doubleValue, 1.0);
    EXPECT_EQ(operations[1].attribute->name, "runs");
    // Then the installed schemes: none here, still reported.
    EXPECT_EQ(operations[2].attribute->name, "schemes");
    EXPECT_EQ(operations[2].attribute->stringValue, "");
    ASSERT_EQ(crm->events().size(), 1u);
    EXPECT_EQ(crm->events()[0]->eventId(), 100u);
    EXPECT_EQ(crm->events()[0]->params().at(0).valueText(), "home");

    // The one-parameter form.
    manager->trackEventSettingIdNameValue(101, std::nullopt, "count", base::Value(3));
    ASSERT_EQ(crm->events().size(), 2u);
    EXPECT_EQ(crm->events()[1]->eventId(), 101u);
    EXPECT_FALSE(crm->events()[1]->settingId());
    ASSERT_EQ(crm->events()[1]->params().size(), 1u);
    EXPECT_EQ(crm->events()[1]->params()[0].name, "count");
    EXPECT_EQ(crm->events()[1]->params()[0].valueText(), "3");
}

TEST_F(Manager, CounterAndAttributeCallsQueueOneOperationEach) {
    // With no amount given the counter goes up by 1, and that 1 is queued as an integer, unlike
    // the run counters, which are doubles.
    manager->increaseLongCounter("a");
    manager->increaseCounterDoubleValue("b", 2.5);
    manager->increaseCounterLongValue("c", 7);
    manager->addStringValue("push-9", "clicked_pushes");
    manager->setStringValue("de", "lang");
    manager->setLongValue(3, "level");
    manager->setDoubleValue(0.5, "ratio");
    // One queued operation. Each row sets one of the three values, and comparing all three shows
    // that the value went into the field of its own type and left the others unset.
    struct Expected {
        std::uint32_t type;
        const char* name;
        std::optional<std::string> text;
        std::optional<std::int64_t> integer;
        std::optional<double> real;
    };
    const Expected expected[] = {
        {QVCUserAttributeOperation::kAdd, "a", std::nullopt, 1, std::nullopt},
        {QVCUserAttributeOperation::kAdd, "b", std::nullopt, std::nullopt, 2.5},
        {QVCUserAttributeOperation::kAdd, "c", std::nullopt, 7, std::nullopt},
        {QVCUserAttributeOperation::kAdd, "clicked_pushes", "push-9", std::nullopt, std::nullopt},
        {QVCUserAttributeOperation::kSet, "lang", "de", std::nullopt, std::nullopt},
        {QVCUserAttributeOperation::kSet, "level", std::nullopt, 3, std::nullopt},
        {QVCUserAttributeOperation::kSet, "ratio", std::nullopt, std::nullopt, 0.5},
    };
    auto operations = QVCRM::sharedInstance()->operations();
    // The loop indexes expected by the position in operations, so the sizes must agree first.
    ASSERT_EQ(operations.size(), std::size(expected));
    for (std::size_t i = 0; i < operations.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(operations[i].type, expected[i].type);
        EXPECT_EQ(operations[i].attribute->name, expected[i].name);
        EXPECT_EQ(operations[i].attribute->stringValue, expected[i].text);
        EXPECT_EQ(operations[i].attribute->longValue, expected[i].integer);
        EXPECT_EQ(operations[i].attribute->doubleValue, expected[i].real);
    }
}

TEST_F(Manager, LanguageChangeUpdatesTheCrmUserOnlyWhenNew) {
    crmtest::FakeCrmServer server;
    auto crm = QVCRM::sharedInstance();
    // Dispatcher and session are set before the language changes, so the one message to arrive is
    // the profile update itself.
    crm->setDispatcher(server.wire.dispatcher);
    crm->setSessionId("session-0");
    manager->updateUserLanguage("de");
    server.settle();
    ASSERT_EQ(server.received.size(), 1u);
    EXPECT_EQ(server.received[0].action(), 1000012u);
    auto update =
        crmtest::FakeCrmServer::payloadOf<crmtest::api::UpdateProfileRequest>(server.received[0]);
    EXPECT_EQ(update.user().language(), "de");
    EXPECT_TRUE(update.has_platform());
    // Neither the language already stored nor an absent one sends anything: the count stays at 1
    // and the user keeps de.
    manager->updateUserLanguage("de");
    manager->updateUserLanguage(std::nullopt);
    server.settle();
    EXPECT_EQ(server.received.size(), 1u);
    EXPECT_EQ(crm->user().language, "de");
}
