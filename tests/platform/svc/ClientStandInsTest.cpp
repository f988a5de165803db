/*
 * Checks the recording services for Facebook, push and crash reports: what they answer, what state
 * they keep and which calls they write down. A test drives a service through its interface, then
 * reads back the recorded calls by name, argument or order. Some tests make their own instance;
 * others use the shared one, and those comparing its whole call list need nothing recorded on it
 * earlier. The push tests also install a delegate and run the main loop, to tell what is delivered
 * at once from what waits.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/base/RunLoop.h"
#include "platform/svc/CrashReportService.h"
#include "platform/svc/FacebookAppEvents.h"
#include "platform/svc/FacebookSession.h"
#include "platform/svc/FacebookSettings.h"
#include "platform/svc/PushService.h"
#include "platform/svc/RecordingCrashReportService.h"
#include "platform/svc/RecordingFacebookAppEvents.h"
#include "platform/svc/RecordingFacebookSession.h"
#include "platform/svc/RecordingPushService.h"

namespace {

// The scheme is "fb" followed by the application id, so the id must be set before any URL is
// offered. It is compared whole and without regard to case: one digit more or one fewer than the
// id is refused, which a prefix comparison would miss in the first case.
TEST(FacebookSession, TakesOnlyUrlsOfItsOwnScheme) {
    svc::FacebookSettings::setDefaultAppID("4817203395");
    auto session = std::make_shared<svc::RecordingFacebookSession>();
    struct Case {
        const char* url;
        bool taken;
    };
    for (const Case& c :
         {Case{"fb4817203395://authorize#access_token=x", true},
          Case{"FB4817203395://authorize", true}, Case{"fb4817203395:", true},
          Case{"fb48172033950://authorize", false},  // another application
          Case{"fb481720339://authorize", false}, Case{"corvana://workout/3", false},
          Case{"https://fb4817203395.example/", false},
          Case{"fb4817203395", false},  // no scheme at all
          Case{"", false}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(session->handleOpenURL(c.url), c.taken);
    }
    // One record for each of the nine URLs, so refused ones are recorded as well; the answer given
    // is kept in "handled".
    auto calls = session->calls("handleOpenURL");
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[0].args["url"].stringValue(), "fb4817203395://authorize#access_token=x");
    EXPECT_TRUE(calls[0].args["handled"].boolValue());
}

// Without an id the scheme would shrink to "fb", so the first URL checks that this bare form is
// refused; the second checks that an id is not simply accepted from the URL.
TEST(FacebookSession, TakesNothingWithoutAnApplicationId) {
    auto session = std::make_shared<svc::RecordingFacebookSession>();
    EXPECT_FALSE(session->handleOpenURL("fb://authorize"));
    EXPECT_FALSE(session->handleOpenURL("fb123://authorize"));
}

TEST(FacebookSession, SharedSessionRecordsActivationAndClose) {
    auto session = svc::FacebookSession::activeSession();
    EXPECT_EQ(session, svc::FacebookSession::activeSession());
    session->handleDidBecomeActive();
    session->close();
    // Only the recording class has the call list, so the shared session is cast to it; the cast
    // gives null for any other class, and the assertion then stops the test before it is used.
    auto recording = std::dynamic_pointer_cast<svc::RecordingFacebookSession>(session);
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->callNames(), (std::vector<std::string>{"handleDidBecomeActive", "close"}));
    EXPECT_TRUE(recording->isClosed());

    auto installed = std::make_shared<svc::RecordingFacebookSession>();
    svc::FacebookSession::setActiveSession(installed);
    EXPECT_EQ(svc::FacebookSession::activeSession(), installed);
    // Null takes the installed session out of use again. The check asks only that it is no longer
    // the active one, not which session follows it.
    svc::FacebookSession::setActiveSession(nullptr);
    EXPECT_NE(svc::FacebookSession::activeSession(), installed);
}

TEST(FacebookSettings, KeepsIdAndTokenUntilReset) {
    svc::FacebookSettings::setDefaultAppID("123");
    svc::FacebookSettings::setClientToken("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(svc::FacebookSettings::defaultAppID(), "123");
    EXPECT_EQ(svc::FacebookSettings::clientToken(), "0123456789abcdef0123456789abcdef");
    svc::FacebookSettings::reset();
    EXPECT_EQ(svc::FacebookSettings::defaultAppID(), "");
    EXPECT_EQ(svc::FacebookSettings::clientToken(), "");
}

// The second activation must appear as an entry of its own after the event: repeated calls are
// neither merged nor grouped by name.
TEST(FacebookAppEvents, ActivationIsRecordedInOrderWithEvents) {
    auto events = std::dynamic_pointer_cast<svc::RecordingFacebookAppEvents>(
        svc::FacebookAppEvents::shared());
    ASSERT_TRUE(events);
    events->activateApp();
    events->logEvent(svc::FacebookAppEvents::kEventNameCompletedRegistration, {});
    events->activateApp();
    EXPECT_EQ(events->callNames(),
              (std::vector<std::string>{"activateApp", "logEvent", "activateApp"}));
}

// A push is known by its "aps" member, either at the top level or inside the launch options under
// the remote notification key. Launch options for a URL, a null value and the bare text "aps" are
// all refused.
TEST(PushService, AnswersForPushPayloadsAndLaunchOptionsHoldingOne) {
    auto push = std::make_shared<svc::RecordingPushService>();
    const auto payload =
        base::Value::dictionary({{"aps", base::Value::dictionary({{"badge", 3}})}});
    struct Case {
        const char* name;
        base::Value value;
        bool handled;
    };
    const std::vector<Case> cases = {
        {"push", payload, true},
        {"launch options with a push",
         base::Value::dictionary(
             {{svc::RecordingPushService::kLaunchOptionsRemoteNotificationKey, payload}}),
         true},
        {"launch options without a push",
         base::Value::dictionary({{"UIApplicationLaunchOptionsURLKey", "corvana://x"}}), false},
        {"none", base::Value(), false},
        {"not a dictionary", base::Value("aps"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(push->handlePushReceived(c.value), c.handled);
    }
    // A scripted answer outranks the payload both ways: true takes even a null value, false
    // refuses a real push. Setting nullopt returns the decision to the payload, which is why the
    // last call is taken again.
    push->setScriptedAnswer(true);
    EXPECT_TRUE(push->handlePushReceived(base::Value()));
    push->setScriptedAnswer(false);
    EXPECT_FALSE(push->handlePushReceived(payload));
    push->setScriptedAnswer(std::nullopt);
    EXPECT_TRUE(push->handlePushReceived(payload));
}

TEST(PushService, RecordsRegistrationAndForgetsTheTokenOnFailure) {
    auto push = std::make_shared<svc::RecordingPushService>();
    auto delegate = std::make_shared<svc::PushServiceDelegate>();
    push->initializeWithAppCode("E42B0-7A3C8");
    push->setDelegate(delegate);
    // The token is recorded as lower-case hex, two digits a byte, so 0x0a keeps its leading zero
    // and the three bytes read "0aff10".
    push->handlePushRegistration({0x0a, 0xff, 0x10});
    EXPECT_EQ(push->appCode(), "E42B0-7A3C8");
    EXPECT_EQ(push->delegate(), delegate);
    EXPECT_EQ(push->deviceToken(), (base::Data{0x0a, 0xff, 0x10}));
    EXPECT_EQ(push->calls("handlePushRegistration").at(0).args["token"].stringValue(), "0aff10");

    // A failure must clear the token from the earlier success, so the order of the two calls
    // matters here.
    push->handlePushRegistrationFailure(base::Error("NSCocoaErrorDomain", 3010));
    EXPECT_TRUE(push->deviceToken().empty());
    auto failure = push->calls("handlePushRegistrationFailure").at(0).args;
    EXPECT_EQ(failure["domain"].stringValue(), "NSCocoaErrorDomain");
    EXPECT_EQ(failure["code"].intValue(), 3010);
}

// Hears what the push service tells its delegate.
struct PushListener : svc::PushServiceDelegate {
    // Both callbacks append to this one list, so it also shows the order in which they came.
    std::vector<std::string> heard;
    void onDidRegisterForRemoteNotifications(const std::string& token) override {
        heard.push_back("registered " + token);
    }
    // Calls back into the service while it is still delivering. A null payload has no custom data,
    // so the text is empty and the entry reads "push |" or "launch |"; the bar marks where that
    // text ends.
    void onPushReceived(svc::PushService& service, const base::Value&, bool onStart) override {
        heard.push_back(std::string(onStart ? "launch " : "push ") +
                        service.customData(base::Value()).value_or("") + "|");
    }
};

TEST(PushService, TakenPushesReachTheDelegateAndRegistrationOnTheNextTurn) {
    auto push = std::make_shared<svc::RecordingPushService>();
    auto listener = std::make_shared<PushListener>();
    push->setDelegate(listener);
    const auto payload = base::Value::dictionary({{"aps", base::Value::dictionary({})}});
    EXPECT_TRUE(push->handlePushReceived(payload));
    EXPECT_TRUE(push->handlePushReceived(base::Value::dictionary(
        {{svc::RecordingPushService::kLaunchOptionsRemoteNotificationKey, payload}})));
    // No "aps" member: the push is refused, and the delegate must not hear of it either.
    EXPECT_FALSE(push->handlePushReceived(base::Value::dictionary({{"alert", "x"}})));
    push->handlePushRegistration({0x0a, 0xff});
    // Both taken pushes were heard during their calls, the wrapped one as a launch. The
    // registration is still missing, since it waits for the main loop to run.
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"push |", "launch |"}));
    base::RunLoop::main().runPending();
    EXPECT_EQ(listener->heard.back(), "registered 0aff");
}

// Text is handed over unchanged and an object is written as compact JSON, so both forms give
// {"l":1}. A number or a missing member gives nullopt rather than empty text.
TEST(PushService, CustomDataIsTheCustomMemberAsText) {
    svc::RecordingPushService push;
    struct Case {
        const char* name;
        base::Value custom;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"text", base::Value("{\"l\":1}"), std::string("{\"l\":1}")},
        {"object", base::Value::dictionary({{"l", 1}}), std::string("{\"l\":1}")},
        {"number", base::Value(3), std::nullopt},
        {"none", base::Value(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto payload = base::Value::dictionary({{"aps", base::Value::dictionary({})}});
        // This replaces the payload instead of adding to it, so the custom data must be found
        // without an "aps" member.
        if (!c.custom.isNull()) payload = base::Value::dictionary({{"custom", c.custom}});
        EXPECT_EQ(push.customData(payload), c.text);
    }
    push.setTags(base::Value::dictionary({{"version", "1.0"}}));
    // The customData calls made in the loop leave no record; only setTags does.
    EXPECT_EQ(push.callNames(), std::vector<std::string>{"setTags"});
}

TEST(CrashReportService, KeepsConfigurationWithoutRecordingTheIdentifier) {
    auto service = std::dynamic_pointer_cast<svc::RecordingCrashReportService>(
        svc::CrashReportService::shared());
    ASSERT_TRUE(service);
    // These are the values before any configuration, so the shared service must not have been
    // touched earlier in the process.
    EXPECT_FALSE(service->isStarted());
    EXPECT_TRUE(service->updateChecksEnabled());
    const std::string id = "c0a9f1e4b7d20c53a8f6e1b94d07c2a5";
    service->configureWithIdentifier(id);
    service->setSendsCrashReportsAutomatically(true);
    service->setUpdateChecksEnabled(false);
    service->setFeedbackOptions({false, false, false});
    service->start();

    EXPECT_EQ(service->identifier(), id);
    EXPECT_TRUE(service->sendsCrashReportsAutomatically());
    EXPECT_FALSE(service->updateChecksEnabled());
    EXPECT_EQ(service->feedbackOptions(),
              (svc::CrashReportService::FeedbackOptions{false, false, false}));
    EXPECT_TRUE(service->isStarted());
    EXPECT_EQ(service->callNames().back(), "start");
    // The service gives the identifier back through identifier(), yet it must not show up in the
    // recorded arguments of any call, configureWithIdentifier included. Searching the printed form
    // of the arguments finds it under whatever name it was stored.
    for (const auto& call : service->calls())
        EXPECT_EQ(call.args.description().find(id), std::string::npos) << call;
}

}  // namespace
