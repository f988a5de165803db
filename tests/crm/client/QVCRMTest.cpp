/*
 * These tests drive the QVCRM client against a fake server and check which requests leave, in
 * which order, and what stays queued or saved. A test scripts replies by action number, calls the
 * client, lets the exchange run with settle(), then reads what the server received. Timers move
 * when the main loop is advanced, and saves happen when its pending work runs. Clients find their
 * saved state under one root directory, so a second QVCRM::create() plays the next launch, and a
 * case that needs a first launch must clear that directory beforehand.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "CrmFakeServer.h"
#include "crm/client/QVCRM.h"
#include "crm/client/QVCTrackEventRequest.h"
#include "crm/wire/CRMError.h"
#include "crm/wire/RXLog.h"
#include "platform/base/Files.h"
#include "platform/base/KeyedArchive.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "support/FileSizeLimit.h"

using namespace crmtest;

namespace {

// Action numbers as they stand in the received messages. Tests compare whole lists of them, so a
// missing, extra or reordered request fails the same check.
constexpr std::uint32_t kSignUp = 1000010;
constexpr std::uint32_t kLogin = 1000011;
constexpr std::uint32_t kUpdateProfile = 1000012;
constexpr std::uint32_t kOffers = 1000013;
constexpr std::uint32_t kTrack = 2000001;
constexpr std::uint32_t kBulk = 2000002;
constexpr std::uint32_t kPing = 0;

// All clients of the process share this loop, so moving its time on also fires the timers of
// earlier clients that are still alive.
base::RunLoop& loop() {
    return base::RunLoop::main();
}

// The server is declared before the client, so the fixture lets go of the client first, while the
// server it dispatches to still exists.
class QVCRMTest : public ::testing::Test {
  protected:
    void SetUp() override { makeClient(); }

    // Calling this again plays a restart: the new client is created from the saved files before
    // the assignment drops the fixture's reference to the old one. The server is kept, with its
    // received messages, so a test that restarts has to clear those itself.
    void makeClient() {
        crm = QVCRM::create();
        crm->setDispatcher(server.wire.dispatcher);
        crm->setAppId("0123456789abcdef01234567");
        // The half second is there to show that the fraction survives: the sign-up request has to
        // carry it in milliseconds.
        crm->setInstallTime(1700000000.5);
    }
    // Authorized as a device, with the traffic of it forgotten.
    void authorizeDevice(const std::string& id = "dev-1") {
        // An ASSERT in this helper ends the helper and not the test that called it, so a failed
        // sign-up shows up as further failures in the test.
        bool signUp = false;
        crm->authorizeWithDeviceId(id, &signUp);
        server.settle();
        ASSERT_TRUE(crm->sessionId());
        // Lists checked afterwards start at the first request after the sign-up. The session
        // numbering is not reset, so the next session the server gives is "session-2".
        server.received.clear();
    }
    void track(std::uint64_t id) { crm->trackEvent(id, std::nullopt, base::Dictionary{}); }

    FakeCrmServer server;
    std::shared_ptr<QVCRM> crm;
};

TEST_F(QVCRMTest, FirstLaunchEventWaitsForTheDeviceSignUp) {
    crm->trackEvent(100, "s1", base::Dictionary{{"page", base::Value("home")}});
    server.settle();
    EXPECT_TRUE(server.received.empty());  // nobody to speak for yet

    bool signUp = false;
    crm->authorizeWithDeviceId("dev-1", &signUp);
    EXPECT_TRUE(signUp);
    server.settle();
    // An ASSERT, because the lines below index the first two messages and would read past the end
    // if one were missing.
    ASSERT_EQ(server.actions(), (std::vector<std::uint32_t>{kSignUp, kTrack}));
    auto request = FakeCrmServer::payloadOf<api::SignUpRequest>(server.received[0]);
    EXPECT_EQ(request.login_mode(), "device");
    EXPECT_EQ(request.login(), "dev-1");
    // 1700000000.5 seconds times 1000 gives 1700000000500.
    EXPECT_EQ(request.install_time(), 1700000000500u);
    // The field has to be absent, not merely false, when there is no earlier account to upgrade.
    EXPECT_FALSE(request.has_upgrade());
    EXPECT_FALSE(server.received[0].has_session_id());
    EXPECT_EQ(server.received[1].session_id(), "session-1");
    auto event = FakeCrmServer::payloadOf<click::TrackEventRequest>(server.received[1]);
    EXPECT_EQ(event.event_id(), 100u);
    // Unlike the install time, which keeps its 500, an event's timestamp has nothing below a
    // thousand.
    EXPECT_EQ(event.timestamp() % 1000, 0u);
    EXPECT_EQ(crm->credentials().login, "dev-1");
    EXPECT_EQ(crm->credentials().customerId, "cust-1");
    EXPECT_TRUE(crm->events().empty());

    // The same device again logs in.
    crm->setSessionId(std::nullopt);
    // The session has to be cleared before this call: with one in place, the same device starts no
    // request.
    crm->authorizeWithDeviceId("dev-1", &signUp);
    // The first call left signUp true, so this also shows that the call writes false and does not
    // leave the variable alone.
    EXPECT_FALSE(signUp);
    server.settle();
    EXPECT_EQ(server.actions().back(), kLogin);
}

TEST_F(QVCRMTest, QueuedEventsGoInGroupsOfAtMostFour) {
    struct Case {
        const char* name;
        int events;
        std::vector<std::uint32_t> actions;
        // Runs parallel to the requests after the sign-up: sizes[i] is the number of events in
        // received[i + 1].
        std::vector<int> sizes;
    };
    // Five events split into 4 + 1, and the single one left goes as a plain track request, not as
    // a bulk of one. Eight split into 4 + 4, with no empty request behind them.
    const Case cases[] = {
        {"one", 1, {kSignUp, kTrack}, {1}},
        {"five", 5, {kSignUp, kBulk, kTrack}, {4, 1}},
        {"eight", 8, {kSignUp, kBulk, kBulk}, {4, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(base::files::removeAll(*QVCRM::rootDirectory()));  // a first launch each
        // Each case gets its own server, so its message list and session numbers start afresh.
        FakeCrmServer local;
        auto client = QVCRM::create();
        client->setDispatcher(local.wire.dispatcher);
        client->setAppId("app");
        for (int i = 0; i < c.events; ++i)
            client->trackEvent(std::uint64_t(i + 1), std::nullopt, base::Dictionary{});
        // The events were tracked before this call, so they have piled up in the queue and the
        // first link after the sign-up has to group them. Null is accepted for the flag.
        client->authorizeWithDeviceId("dev-" + std::string(c.name), nullptr);
        local.settle();
        EXPECT_EQ(local.actions(), c.actions);
        // Runs on across requests, so it checks order as well as grouping: with five events the
        // bulk holds 1 to 4 and the track request holds 5.
        std::uint32_t next = 1;
        // The second bound matters because the EXPECT on the action list does not stop the test,
        // so fewer messages than planned may have come.
        for (std::size_t i = 0; i < c.sizes.size() && i + 1 < local.received.size(); ++i) {
            const auto& m = local.received[i + 1];
            if (m.action() == kBulk) {
                auto bulk = FakeCrmServer::payloadOf<click::TrackEventsBulkRequest>(m);
                EXPECT_EQ(bulk.events_size(), c.sizes[i]);
                for (const auto& e : bulk.events()) EXPECT_EQ(e.event_id(), next++);
            } else {
                EXPECT_EQ(c.sizes[i], 1);
                EXPECT_EQ(FakeCrmServer::payloadOf<click::TrackEventRequest>(m).event_id(), next++);
            }
        }
        EXPECT_TRUE(client->events().empty());
    }
}

// With a session in place and no link running, an event needs no timer: the loop's time is not
// advanced here.
TEST_F(QVCRMTest, AnIdleChainSendsAnEventAtOnce) {
    authorizeDevice();
    track(1);
    server.settle();
    EXPECT_EQ(server.actions(), (std::vector<std::uint32_t>{kTrack}));
}

TEST_F(QVCRMTest, FailedSecondBulkKeepsItsEventsAndTheLaterOnes) {
    // The replies scripted for an action are used in order, so the first bulk succeeds and the
    // second fails.
    server.script(kBulk, ScriptedReply::answer(200));
    server.script(kBulk, ScriptedReply::answer(500));
    // Nine events make groups 1 to 4, 5 to 8 and 9.
    for (int i = 1; i <= 9; ++i) track(std::uint64_t(i));
    crm->authorizeWithDeviceId("dev-1", nullptr);
    server.settle();
    // No track request for event 9: a failed group ends the link, so later events do not overtake
    // the ones that have to be sent again.
    EXPECT_EQ(server.actions(), (std::vector<std::uint32_t>{kSignUp, kBulk, kBulk}));
    // Of the nine, 1 to 4 were accepted and removed. 5 to 8 failed and 9 was never tried, which
    // leaves five with 5 at the front.
    ASSERT_EQ(crm->events().size(), 5u);
    EXPECT_EQ(crm->events().front()->eventId(), 5u);
    // The next link sends them.
    track(10);
    server.settle();
    EXPECT_TRUE(crm->events().empty());
}

TEST_F(QVCRMTest, PingAfterSixtyIdleSecondsFlushesTheQueues) {
    authorizeDevice();
    track(1);  // the first link arms the timer as it ends
    server.settle();
    server.received.clear();
    // The two steps come to 59.9 + 0.2 = 60.1 seconds, so the ping has to fall between them,
    // neither early nor much late.
    loop().advance(59.9);
    server.settle();
    EXPECT_TRUE(server.received.empty());
    loop().advance(0.2);
    server.settle();
    // The ping goes out although both queues are empty, and carries the session like other
    // requests.
    ASSERT_EQ(server.actions(), (std::vector<std::uint32_t>{kPing}));
    EXPECT_EQ(server.received[0].session_id(), "session-1");
    // Re-armed after the ping's link.
    loop().advance(60.1);
    server.settle();
    EXPECT_EQ(server.actions(), (std::vector<std::uint32_t>{kPing, kPing}));
}

TEST_F(QVCRMTest, AttributeOperationsGoBeforeEventsAndCompletionsRunAfterSuccess) {
    int completions = 0;
    // The event is tracked before the operation, yet has to leave after it, so the order on the
    // wire comes from the kind of item and not from the order of the calls.
    track(1);
    crm->performUserAttributeOperations(
        {*QVCUserAttributeOperation::addOperationWithName("runs_1-0", std::int64_t(1))},
        [&] { ++completions; });
    crm->authorizeWithDeviceId("dev-1", nullptr);
    server.settle();
    EXPECT_EQ(server.actions(), (std::vector<std::uint32_t>{kSignUp, kUpdateProfile, kTrack}));
    auto update = FakeCrmServer::payloadOf<api::UpdateProfileRequest>(server.received[1]);
    ASSERT_EQ(update.operations_size(), 1);
    EXPECT_EQ(update.operations(0).attribute().name(), "runs_1-0");
    // The user's own data did not change, so the update carries the operation alone.
    EXPECT_FALSE(update.has_user());
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(crm->operations().empty());

    // A failed flush keeps the operation and the completion.
    server.script(kUpdateProfile, ScriptedReply::answer(500));
    // A session exists by now, so this call starts a link at once and meets the scripted 500.
    crm->performUserAttributeOperations(
        {*QVCUserAttributeOperation::setOperationWithNameStringValue("lang", "de")},
        [&] { ++completions; });
    server.settle();
    EXPECT_EQ(crm->operations().size(), 1u);
    EXPECT_EQ(completions, 1);
    // With no operations and no completion of its own, this call only starts another link, which
    // sends what the failed one kept. The count then rises from 1 to 2 because the kept completion
    // runs now.
    crm->performUserAttributeOperations({}, {});
    server.settle();
    EXPECT_TRUE(crm->operations().empty());
    EXPECT_EQ(completions, 2);
}

TEST_F(QVCRMTest, UserSignInUpgradesOnceThenLogsIn) {
    authorizeDevice();
    bool signUp = false, upgrade = false;
    crm->authorizeWithUserId("user-7", &signUp, &upgrade);
    EXPECT_TRUE(signUp);
    EXPECT_TRUE(upgrade);
    server.settle();
    // The device's sign-up was cleared by the helper, so this single sign-up is the user's.
    ASSERT_EQ(server.actions(), (std::vector<std::uint32_t>{kSignUp}));
    auto request = FakeCrmServer::payloadOf<api::SignUpRequest>(server.received[0]);
    EXPECT_EQ(request.login_mode(), "user");
    EXPECT_TRUE(request.upgrade());
    EXPECT_EQ(crm->credentials().loginMode, "user");

    // A device authorization never replaces the user, and the same user with the session
    // starts nothing; without it, the same user logs in.
    crm->authorizeWithDeviceId("dev-1", &signUp);
    // signUp was true after the user's sign-in, so the refused device authorization has to write
    // false.
    EXPECT_FALSE(signUp);
    server.received.clear();
    crm->authorizeWithUserId("user-7", &signUp, &upgrade);
    EXPECT_FALSE(signUp);
    EXPECT_FALSE(upgrade);
    server.settle();
    EXPECT_TRUE(server.received.empty());
    crm->setSessionId(std::nullopt);
    crm->authorizeWithUserId("user-7", &signUp, &upgrade);
    EXPECT_FALSE(signUp);
    server.settle();
    EXPECT_EQ(server.actions(), (std::vector<std::uint32_t>{kLogin}));
}

TEST_F(QVCRMTest, AUserSignInDuringTheDeviceSignUpRunsWhenItEnds) {
    track(1);  // waits for a session
    bool signUp = false, upgrade = false;
    crm->authorizeWithDeviceId("dev-1", &signUp);
    // Nothing has been settled yet, so the device sign-up is still running when the user arrives,
    // and this authorization has to wait for its end.
    crm->authorizeWithUserId("user-7", &signUp, &upgrade);
    EXPECT_TRUE(signUp);
    server.settle();
    // The event waits for both sign-ups and not just the first.
    ASSERT_EQ(server.actions(), (std::vector<std::uint32_t>{kSignUp, kSignUp, kTrack}));
    auto device = FakeCrmServer::payloadOf<api::SignUpRequest>(server.received[0]);
    EXPECT_EQ(device.login_mode(), "device");
    auto user = FakeCrmServer::payloadOf<api::SignUpRequest>(server.received[1]);
    EXPECT_EQ(user.login_mode(), "user");
    EXPECT_EQ(user.login(), "user-7");
    EXPECT_TRUE(user.upgrade());  // of the device account just made
    // The event was tracked before anyone was authorized, yet goes out under the user's session,
    // the second one the server gave.
    EXPECT_EQ(server.received[2].session_id(), "session-2");
    EXPECT_EQ(crm->credentials().loginMode, "user");
    EXPECT_EQ(crm->credentials().login, "user-7");
}

// A later launch: the stored credentials log in for the first link, and the social service's
// authorization arrives while that login runs, or once it has ended. The same login starts
// nothing more; another one goes next.
TEST_F(QVCRMTest, AnAuthorizationArrivingWithTheStoredLoginRunsOnlyWhenItDiffers) {
    struct Case {
        const char* name;
        // True when user-7 signed in on top of dev-1 before the restart, so the stored login is
        // the user's and not the device's.
        bool storedUser;
        const char* device;  // the device authorization that arrives, or none
        const char* user;    // the user authorization that arrives, or none
        bool late;           // after the stored login has ended
        std::vector<std::uint32_t> actions;
    };
    // An early authorization that differs goes between the stored login and the event, so the
    // event leaves under the new account. A late one finds the event already sent, so its sign-up
    // comes last. In the cases that name both, the device call changes nothing: it either matches
    // the stored device or meets a stored user, which a device does not replace.
    const Case cases[] = {
        {"sameDevice", false, "dev-1", nullptr, false, {kLogin, kTrack}},
        {"sameUser", true, nullptr, "user-7", false, {kLogin, kTrack}},
        {"sameUserAndItsDevice", true, "dev-1", "user-7", false, {kLogin, kTrack}},
        {"anotherDevice", false, "dev-2", nullptr, false, {kLogin, kSignUp, kTrack}},
        {"aUserSignIn", false, "dev-1", "user-7", false, {kLogin, kSignUp, kTrack}},
        {"sameDeviceLate", false, "dev-1", nullptr, true, {kLogin, kTrack}},
        {"sameUserLate", true, nullptr, "user-7", true, {kLogin, kTrack}},
        {"sameUserAndItsDeviceLate", true, "dev-1", "user-7", true, {kLogin, kTrack}},
        {"anotherDeviceLate", false, "dev-2", nullptr, true, {kLogin, kTrack, kSignUp}},
        {"aUserSignInLate", false, "dev-1", "user-7", true, {kLogin, kTrack, kSignUp}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the credentials stored by the previous case would turn the coming sign-up
        // into a login.
        ASSERT_TRUE(base::files::removeAll(*QVCRM::rootDirectory()));
        makeClient();
        authorizeDevice();
        if (c.storedUser) {
            crm->authorizeWithUserId("user-7", nullptr, nullptr);
            server.settle();
        }
        loop().runPending();  // the credentials are written

        makeClient();  // the next launch
        server.received.clear();
        // The event is what makes the new client use its stored credentials: it starts a link, and
        // the link needs a session.
        track(1);
        // Settling here lets both the login and the event finish before the authorization arrives.
        if (c.late) server.settle();
        if (c.device) crm->authorizeWithDeviceId(c.device, nullptr);
        if (c.user) crm->authorizeWithUserId(c.user, nullptr, nullptr);
        server.settle();
        EXPECT_EQ(server.actions(), c.actions);
        ASSERT_TRUE(crm->sessionId());
        EXPECT_TRUE(crm->events().empty());
        // Left out for late cases because the last request can then be the very sign-up that
        // brings the current session, which cannot carry its id.
        if (!c.late) EXPECT_EQ(server.received.back().session_id(), *crm->sessionId());
    }
}

TEST_F(QVCRMTest, A401ClearsTheSessionAndTheNextLinkWaitsForALogin) {
    authorizeDevice();
    server.script(kTrack, ScriptedReply::answer(401));
    track(1);
    server.settle();
    // The 401 costs the session but not the event, which stays queued for the next link.
    EXPECT_FALSE(crm->sessionId());
    EXPECT_EQ(crm->events().size(), 1u);
    server.received.clear();
    track(2);
    server.settle();
    ASSERT_GE(server.received.size(), 2u);
    // A login and not a sign-up, because this device already has its account.
    EXPECT_EQ(server.received[0].action(), kLogin);
    auto login = FakeCrmServer::payloadOf<api::LoginRequest>(server.received[0]);
    EXPECT_EQ(login.login(), "dev-1");
    // The event refused with the 401 and the new one make two, enough for a bulk request.
    EXPECT_EQ(server.received[1].action(), kBulk);
    EXPECT_EQ(server.received[1].session_id(), "session-2");
    EXPECT_TRUE(crm->events().empty());
}

// The failure is either an error status or a 200 without a session id, and the client has to treat
// both alike. SerializePartialAsString allows a reply whose required fields are not set.
TEST_F(QVCRMTest, FailedAuthorizationFailsTheWaitersAndIsRetriedLater) {
    struct Case {
        const char* name;
        ScriptedReply failure;
    };
    const Case cases[] = {
        {"serverError", ScriptedReply::answer(500)},
        {"noSessionId",
         ScriptedReply::answer(200, api::SignUpResponse().SerializePartialAsString())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(base::files::removeAll(*QVCRM::rootDirectory()));  // a first launch each
        FakeCrmServer local;
        auto client = QVCRM::create();
        client->setDispatcher(local.wire.dispatcher);
        client->setAppId("app");
        local.script(kSignUp, c.failure);
        bool settingsFailed = false;
        // Asked for before there is a session, so the request waits for the authorization and its
        // completion depends on how that ends.
        client->getUserSettingsWithParams(
            {}, [&](const std::optional<base::Error>& error) { settingsFailed = bool(error); });
        client->trackEvent(1, std::nullopt, base::Dictionary{});
        client->authorizeWithDeviceId("dev-9", nullptr);
        local.settle();
        EXPECT_FALSE(client->sessionId());
        EXPECT_EQ(client->sessionId().value_or("absent"), "absent");
        EXPECT_TRUE(settingsFailed);  // told, not left waiting
        // A failed authorization ends the waiting settings request with an error, but the event
        // has no caller to tell and stays queued.
        EXPECT_EQ(client->events().size(), 1u);
        EXPECT_EQ(local.actions(), (std::vector<std::uint32_t>{kSignUp}));

        // The small addition puts the clock just past the first retry, which needs no further call
        // to the client.
        loop().advance(QVCRM::kFirstRetryDelay + 0.1);
        local.settle();
        EXPECT_TRUE(client->sessionId());
        // The retry is a sign-up again, since the first never succeeded. No offers request
        // appears, because that caller has already been given its error.
        EXPECT_EQ(local.actions(), (std::vector<std::uint32_t>{kSignUp, kSignUp, kTrack}));
        EXPECT_TRUE(client->events().empty());
    }
}

TEST_F(QVCRMTest, SettingsKeepTheLaterOfTwoIdsAndOnlyTextParameters) {
    authorizeDevice();
    api::GetUserOffersResponse offers;
    auto add = [&](const char* id, const char* name) {
        auto* s = offers.add_settings();
        // An empty id leaves the field unset, which stands for a setting without an id.
        if (*id) s->set_setting_id(id);
        s->set_name(name);
        s->set_settings("{}");
        s->set_param(1);
        s->set_type("banner");
    };
    add("1", "first");
    add("1", "second");
    add("", "no id");
    add("2", "other");
    server.script(kOffers, ScriptedReply::answer(200, offers.SerializePartialAsString()));
    bool done = false;
    // Of the two parameters only "lang" holds text. The number 3 is dropped without failing the
    // request, so one parameter is sent.
    crm->getUserSettingsWithParams({{"lang", base::Value("de")}, {"count", base::Value(3)}},
                                   [&](const std::optional<base::Error>& error) { done = !error; });
    server.settle();
    EXPECT_TRUE(done);
    ASSERT_EQ(server.received.at(0).action(), kOffers);
    EXPECT_TRUE(server.received[0].compressed());
    auto request = FakeCrmServer::payloadOf<api::GetUserOffersRequest>(server.received[0]);
    ASSERT_EQ(request.params_size(), 1);
    EXPECT_EQ(request.params(0).key(), "lang");
    ASSERT_TRUE(crm->settings());
    // Four settings came in: the second "1" replaced the first, the one without an id was dropped,
    // and "2" stayed, which leaves two.
    ASSERT_EQ(crm->settings()->size(), 2u);
    EXPECT_EQ(crm->settings()->at("1")->name(), "second");
}

TEST_F(QVCRMTest, HostileSettingsRepliesAreRefusedWholeOrTakenSettingBySetting) {
    authorizeDevice();
    auto reply = [](std::vector<std::pair<std::string, std::string>> settings) {
        api::GetUserOffersResponse offers;
        for (const auto& [id, json] : settings) {
            auto* s = offers.add_settings();
            s->set_setting_id(id);
            s->set_name(id);
            s->set_settings(json);
            s->set_param(1);
            s->set_type("banner");
        }
        return offers.SerializePartialAsString();
    };
    // Returns nothing when the completion did not run in time, so a caller can tell a missing
    // answer from a refusal, which is false.
    auto ask = [&](const std::string& payload) {
        server.script(kOffers, ScriptedReply::answer(200, payload));
        std::optional<bool> ok;
        crm->getUserSettingsWithParams(
            {}, [&](const std::optional<base::Error>& error) { ok = !error; });
        // A large reply is decoded off the main thread and comes back through the loop.
        EXPECT_TRUE(loop().runUntil(
            [&] {
                // Settled on each check, so the fake exchange moves on while the loop waits for
                // the decoding.
                server.settle();
                return ok.has_value();
            },
            20));
        return ok;
    };
    std::string deepObject;
    // Nests 40000 objects, so a parser that recurses once per level without a limit could run out
    // of stack.
    for (int i = 0; i < 40000; ++i) deepObject += "{\"a\":";
    deepObject += "1" + std::string(40000, '}');
    auto taken = ask(reply({{"malformed", "{\"text\": [1, 2"},
                            {"deep", std::string(200000, '[') + std::string(200000, ']')},
                            {"deep-object", deepObject},
                            {"plain", "{\"text\": \"hello\"}"}}));
    ASSERT_TRUE(taken);
    // One unreadable setting must not cost the others: the reply as a whole counts as a success
    // and "plain" is kept.
    EXPECT_TRUE(*taken);
    ASSERT_TRUE(crm->settings());
    EXPECT_EQ(crm->settings()->count("plain"), 1u);

    // Over the reply's size limit: refused whole, an error for the caller, nothing kept.
    std::string huge = "{\"text\": \"" + std::string(2 << 20, 'x') + "\"}";
    // 2 << 20 makes a text of 2097152 characters. The small setting beside it is refused along
    // with it.
    auto refused = ask(reply({{"huge", huge}, {"plain", "{}"}}));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(*refused);
    EXPECT_EQ(crm->settings()->count("huge"), 0u);

    // No runPending() follows, so the test relies on the settings being on disk by the time the
    // post returns.
    base::NotificationCenter::defaultCenter().post(
        ui::Application::kDidEnterBackgroundNotification);
    auto again = QVCRM::create();
    ASSERT_TRUE(again->settings());
    EXPECT_EQ(again->settings()->size(), crm->settings()->size());
    EXPECT_EQ(again->settings()->count("plain"), 1u);
}

// ---- saved state

TEST_F(QVCRMTest, StateComesBackAfterARestartWithoutBackgrounding) {
    authorizeDevice();
    crm->user().nick = "ann";
    // The nick was changed through a reference, so this call tells the client that there is
    // something to save.
    crm->userOrPlatformChanged();
    server.script(kTrack, ScriptedReply::withhold());
    track(42);  // in flight, never answered
    crm->performUserAttributeOperations(
        {*QVCUserAttributeOperation::addOperationWithName("runs", std::int64_t(1))}, {});
    server.script(kUpdateProfile, ScriptedReply::withhold());
    server.settle();
    loop().runPending();  // the write of this turn's changes

    // A new process: nothing was written at backgrounding.
    auto again = QVCRM::create();
    EXPECT_EQ(again->credentials().login, "dev-1");
    EXPECT_EQ(again->user().nick, "ann");
    ASSERT_EQ(again->events().size(), 1u);
    EXPECT_EQ(again->events()[0]->eventId(), 42u);
    // The event was saved while its request was unanswered, and comes back with no tie to that
    // request.
    EXPECT_FALSE(again->events()[0]->hasCorrelationId());
    EXPECT_EQ(again->operations().size(), 1u);
    EXPECT_FALSE(again->sessionId());  // a session is never kept
    // The queue files stay until rewritten.
    EXPECT_TRUE(base::files::exists(*QVCRM::filePathForData("events")));
    loop().advance(31);  // the unanswered requests time out and let go of the client
}

TEST_F(QVCRMTest, DamagedUserFileGivesAFreshUserAndTheOthersLoad) {
    authorizeDevice();
    crm->user().nick = "ann";
    crm->platform().setPushToken("push-1");
    track(7);
    server.script(kTrack, ScriptedReply::withhold());
    base::NotificationCenter::defaultCenter().post(
        ui::Application::kDidEnterBackgroundNotification);
    // The temporary stream closes at the end of this statement, so the bad content is on disk
    // before the next client loads. It comes after the save, which would otherwise overwrite it.
    std::ofstream(*QVCRM::filePathForData("user"), std::ios::trunc) << "not an archive";

    auto again = QVCRM::create();
    EXPECT_EQ(again->user().nick, "");
    EXPECT_EQ(again->credentials().login, "dev-1");
    EXPECT_EQ(again->platform().pushToken(), "push-1");
    loop().advance(31);  // the unanswered requests time out and let go of the client
}

// A save after a change writes what changed; a piece that was damaged when loaded is written
// again by the next save, whatever it was for.
TEST_F(QVCRMTest, ADamagedPieceIsWrittenAgainByTheNextSave) {
    authorizeDevice();
    crm->user().nick = "ann";
    crm->userOrPlatformChanged();
    loop().runPending();
    const std::string user = *QVCRM::filePathForData("user");
    std::ofstream(user, std::ios::trunc) << "not an archive";

    auto again = QVCRM::create();
    EXPECT_EQ(again->user().nick, "");
    // Changes the event queue alone, so the user file can become readable again only because
    // loading it had failed.
    again->trackEvent(5, std::nullopt, base::Dictionary{});
    loop().runPending();
    EXPECT_TRUE(static_cast<bool>(base::readArchive(user)));

    auto third = QVCRM::create();
    EXPECT_EQ(third->credentials().login, "dev-1");
    ASSERT_EQ(third->events().size(), 1u);
    EXPECT_EQ(third->events()[0]->eventId(), 5u);
}

// A piece whose save failed (a disk all but full) stays unsaved: the next save writes it, whatever
// that one was for.
TEST_F(QVCRMTest, APieceWhoseSaveFailedIsWrittenByTheNextSave) {
    authorizeDevice();
    crm->user().nick = "ann";
    crm->userOrPlatformChanged();
    loop().runPending();
    {
        // The limit holds for this block alone, and the pending save has to run inside it: after
        // the closing brace the write would succeed.
        testsupport::FileSizeLimit full(1);
        crm->user().nick = "bea";
        crm->userOrPlatformChanged();
        loop().runPending();
    }
    // The failed save has to leave the earlier file whole, so a new client still reads the old
    // nick.
    EXPECT_EQ(QVCRM::create()->user().nick, "ann") << "not written yet";
    // Touches only the queue, yet the save it causes also has to write the user left over from the
    // failure.
    track(5);
    loop().runPending();
    EXPECT_EQ(QVCRM::create()->user().nick, "bea");
    server.settle();
    loop().advance(31);  // unanswered requests time out and let go of the client
}

// The CRM client's log lines.
class CrmClientLines : public base::log::Sink {
  public:
    void write(const base::log::Record& record) override {
        if (record.context == kCRMLogContext) lines.push_back(record.message);
    }
    std::vector<std::string> lines;
};

// The saved queue is the client's own file: a link in its place is neither read nor followed when
// it is replaced (by a file of the client's own mode, whatever the linked file's), a folder in its
// place is left where it is, and one larger than a queue holds is not read, as a damaged one.
TEST_F(QVCRMTest, TheSavedQueueIsReadAndWrittenOnlyAsTheClientsOwnFile) {
    namespace fs = std::filesystem;
    const std::string queue = *QVCRM::filePathForData("events");
    const std::string elsewhere = base::files::join(base::files::tmpPath(), "elsewhere.bin");
    // Leaves a valid queue file with that many events. The client is never authorized, so nothing
    // is sent and all of them are saved.
    auto savedWith = [&](std::size_t events) {
        ASSERT_TRUE(base::files::removeAll(queue));
        auto client = QVCRM::create();
        for (std::size_t i = 0; i < events; ++i)
            client->trackEvent(i + 1, std::nullopt, base::Dictionary{});
        loop().runPending();  // the write of this turn's changes
    };
    // Uses lstat, so a link is judged itself and not by its target. A missing entry gives 0, which
    // matches none of the expected modes.
    auto modeOf = [](const std::string& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0u;
    };
    // Each make() puts its own entry at the queue's path and removes what the previous case left
    // there, so the cases depend on this clearing and not on their order.
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"a link to a queue elsewhere",
         [&] {
             savedWith(3);
             ASSERT_TRUE(base::files::removeAll(elsewhere));
             // The moved file is a readable queue of three events, so a client that followed the
             // link would load them and fail the check for an empty queue.
             fs::rename(queue, elsewhere);
             // Differs from the 0600 expected of the client's own file, so a mode copied from the
             // target, or a changed target, would show.
             ASSERT_EQ(::chmod(elsewhere.c_str(), 0644), 0);
             fs::create_symlink(elsewhere, queue);
         }},
        {"a folder in its place",
         [&] {
             ASSERT_TRUE(base::files::removeAll(queue));
             ASSERT_TRUE(base::files::createDirectories(queue));
             // The file inside shows whether the folder was emptied or replaced.
             std::ofstream(queue + "/kept") << "kept";
         }},
        {"a queue larger than a queue holds",
         [&] {
             savedWith(3);
             auto record = base::readArchive(queue);
             ASSERT_TRUE(record.ok());
             (*record)["padding"] = base::Data(base::kMaxArchiveBytes);
             // The archive is well formed and still holds its three events. Its size alone, the
             // padding plus the rest, has to make the client refuse it.
             ASSERT_TRUE(base::writeArchive(queue, *record, "QVCRM.events"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        auto again = QVCRM::create();
        EXPECT_TRUE(again->events().empty()) << "nothing read from it";
        // The client that found it writes its queue in its place.
        again->trackEvent(99, std::nullopt, base::Dictionary{});
        loop().runPending();
        if (std::string(c.name) == "a folder in its place") {
            EXPECT_TRUE(fs::is_directory(queue));
            EXPECT_TRUE(fs::exists(queue + "/kept"));
        } else {
            // symlink_status does not follow links, so a link still standing here would fail.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(queue)));
            EXPECT_EQ(modeOf(queue), 0600u);
            EXPECT_LT(*base::files::fileSize(queue), 100000u);
        }
    }
    // Also fails if the target was removed, since modeOf then gives 0.
    EXPECT_EQ(modeOf(elsewhere), 0644u) << "what the link named is left as it was";
}

// As root: a queue or a saved-state folder of another user is neither read, rewritten nor changed
// in mode; the client goes on without saving.
TEST_F(QVCRMTest, SavedStateOfAnotherUserIsLeftAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give an entry to another user";
    const std::string root = *QVCRM::rootDirectory();
    const std::string queue = *QVCRM::filePathForData("events");
    // The nanoseconds of the modification time are included so that a rewrite with the same size,
    // owner and mode is noticed too.
    auto stateOf = [](const std::string& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return std::tuple{unsigned(info.st_uid), unsigned(info.st_mode & 07777),
                          std::int64_t(info.st_size), std::int64_t(info.st_mtim.tv_nsec)};
    };
    for (const char* whose : {"queue", "folder"}) {
        SCOPED_TRACE(whose);
        // The gateway leaves another user's entry: the test clears its own case.
        std::filesystem::remove_all(root);
        {
            auto client = QVCRM::create();
            client->trackEvent(1, std::nullopt, base::Dictionary{});
            loop().runPending();
        }
        const std::string watched = whose == std::string("queue") ? queue : root;
        // These modes are wider than the client's own 0600 for a file, so a client that tightened
        // the mode would be caught by the comparison.
        ASSERT_EQ(::chmod(watched.c_str(), whose == std::string("queue") ? 0644 : 0755), 0);
        ASSERT_EQ(::chown(watched.c_str(), 65534, 65534), 0);
        // Taken after the changes of mode and owner, so that any difference later comes from the
        // client.
        const auto before = stateOf(watched);
        // The listing catches new files, such as a temporary one left by an attempted save, which
        // the state of the queue alone would not show.
        const auto listing = base::files::list(root);

        auto again = QVCRM::create();
        EXPECT_TRUE(again->events().empty()) << "not read as the client's own";
        again->trackEvent(2, std::nullopt, base::Dictionary{});
        loop().runPending();
        EXPECT_EQ(stateOf(watched), before);
        EXPECT_EQ(base::files::list(root), listing);
    }
}

TEST_F(QVCRMTest, QueuesKeepTheNewestWithinTheirLimitsWhileNoServerAnswers) {
    auto sink = std::make_shared<CrmClientLines>();
    base::log::addSink(sink);
    const std::size_t over = 3;
    // Never authorized: nothing leaves, as with the server out of reach.
    for (std::size_t i = 1; i <= QVCRM::kMaxQueuedEvents + over; ++i) track(i);
    std::vector<QVCUserAttributeOperation> operations;
    for (std::size_t i = 1; i <= QVCRM::kMaxQueuedOperations + over; ++i)
        operations.push_back(
            *QVCUserAttributeOperation::setOperationWithName("a" + std::to_string(i), 1));
    crm->performUserAttributeOperations(std::move(operations), {});
    server.settle();
    // Removed before the ASSERTs, which could end the test early and leave the sink attached for
    // later tests.
    base::log::removeSink(sink);

    ASSERT_EQ(crm->events().size(), QVCRM::kMaxQueuedEvents);
    // With three dropped, ids 1 to 3 are gone: the front is 1 + 3 = 4 and the back is the last one
    // tracked.
    EXPECT_EQ(crm->events().front()->eventId(), 1 + over);
    EXPECT_EQ(crm->events().back()->eventId(), QVCRM::kMaxQueuedEvents + over);
    ASSERT_EQ(crm->operations().size(), QVCRM::kMaxQueuedOperations);
    EXPECT_EQ(crm->operations().front().attribute->name, "a" + std::to_string(1 + over));
    auto said = [&](const std::string& text) {
        return std::count_if(sink->lines.begin(), sink->lines.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        });
    };
    // Three separate calls each dropped one event, which makes three lines. The operations came in
    // a single call, so their three drops are reported in one line.
    EXPECT_EQ(said("event queue full: dropped the oldest 1 events"), long(over));
    EXPECT_EQ(said("operation queue full: dropped the oldest 3 operations"), 1);

    // What a later launch reads stays within the limits as well.
    loop().runPending();
    auto again = QVCRM::create();
    EXPECT_EQ(again->events().size(), QVCRM::kMaxQueuedEvents);
    EXPECT_EQ(again->operations().size(), QVCRM::kMaxQueuedOperations);
}

}  // namespace
