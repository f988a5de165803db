/*
 * Runs the CRM client against an in-process peer over real TLS on loopback and checks what reaches
 * the wire and what stays in the client. The fixture starts the peer, points the host name at it,
 * and joins transport, dispatcher and client. Tests then queue work, authorize, and turn the main
 * run loop until the peer's decoded log or the client's state shows the result. Replies scripted
 * on the peer must be queued before the request they answer.
 */
#include <gtest/gtest.h>

#include "crm/CrmPeer.h"
#include "crm/client/QVCRM.h"
#include "crm/client/QVCTrackEventRequest.h"
#include "crm/wire/RXMessageDispatcher.h"
#include "crm/wire/RXTransportDirectSSL.h"
#include "platform/base/RunLoop.h"
#include "platform/net/NetworkSettings.h"

using peers::CrmPeer;
using peers::CrmReply;

namespace {

constexpr const char* kHost = "crm.corvana.test";

// False means the time ran out, which a test can also use to show that something did not happen.
bool waitFor(const std::function<bool()>& predicate, double seconds = 10) {
    return base::RunLoop::main().runUntil(predicate, seconds);
}

std::shared_ptr<peers::TestCertificateAuthority> trustedAuthority() {
    // One authority serves the whole process, while the CA file is set again on every call, before
    // the client connects.
    static auto ca = peers::TestCertificateAuthority::create("Corvana CRM Client Test CA");
    net::NetworkSettings::setCAFile(ca->caFile());
    return ca;
}

// The client against the CRM peer over loopback TLS.
class QVCRMLoopbackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        peer = CrmPeer::startTls(trustedAuthority()->issue({kHost}));
        ASSERT_TRUE(peer);
        // The certificate is issued for the host name, so the client must connect by name; the
        // override sends that name and port to loopback. The port is known only once the peer has
        // started.
        net::NetworkSettings::addResolveOverride({kHost, peer->port(), "127.0.0.1"});
        auto transport = std::make_shared<RXTransportDirectSSL>(std::string("socket://") + kHost +
                                                                ":" + std::to_string(peer->port()));
        dispatcher = RXMessageDispatcher::create();
        // The link goes both ways: the dispatcher hears the transport through the subscription and
        // sends through setTransport.
        transport->subscribe(dispatcher);
        dispatcher->setTransport(transport);
        crm = QVCRM::create();
        crm->setDispatcher(dispatcher);
        crm->setAppId("0123456789abcdef01234567");
        crm->setInstallTime(1700000000.0);
    }

    // A request in flight holds the client until its answer: a test ends once every answer is in,
    // so nothing it made outlives it.
    void TearDown() override {
        // The dispatcher is null when SetUp stopped at its assertion, since TearDown runs even
        // then.
        if (dispatcher) EXPECT_TRUE(waitFor([&] { return dispatcher->waitingCount() == 0; }));
    }

    std::vector<std::string> log() const { return peer->decodedLog(); }
    static bool starts(const std::string& line, const std::string& prefix) {
        // Searching from position 0 backwards tests only the start of the line, not the rest of
        // it.
        return line.rfind(prefix, 0) == 0;
    }

    // Members are destroyed in reverse order, so the fixture lets go of the client and dispatcher
    // before the peer.
    std::unique_ptr<CrmPeer> peer;
    std::shared_ptr<RXMessageDispatcher> dispatcher;
    std::shared_ptr<QVCRM> crm;
};

TEST_F(QVCRMLoopbackTest, FirstLaunchTrafficInOrderThenAPing) {
    crm->trackEvent(100, std::nullopt, base::Dictionary{{"screen", base::Value("home")}});
    crm->performUserAttributeOperations(
        {*QVCUserAttributeOperation::addOperationWithName("runs_1-0", std::int64_t(1))}, {});
    bool settingsDone = false;
    crm->getUserSettingsWithParams(
        {{"lang", base::Value("en")}, {"count", base::Value(2)}},
        [&](const std::optional<base::Error>& error) { settingsDone = !error; });
    // This wait is meant to time out: without authorization the three calls above send no frame.
    EXPECT_FALSE(waitFor([&] { return peer->frameCount() > 0; }, 0.3));  // nothing before

    crm->authorizeWithDeviceId("dev-1", nullptr);
    ASSERT_TRUE(waitFor([&] { return settingsDone; }));
    auto lines = log();
    // An assertion, because the indexing below needs four lines. Their order is not the call
    // order: the sign-up leads, and the attribute update goes ahead of the event tracked before
    // it.
    ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(starts(lines[0], "SignUp(1000010)")) << lines[0];
    EXPECT_NE(lines[0].find("sid=- "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("login_mode=device login=dev-1"), std::string::npos) << lines[0];
    // The install time is set in seconds and sent in milliseconds: 1700000000.0 becomes
    // 1700000000000.
    EXPECT_NE(lines[0].find("install_time=1700000000000"), std::string::npos) << lines[0];
    EXPECT_TRUE(starts(lines[1], "UpdateProfile(1000012)")) << lines[1];
    EXPECT_NE(lines[1].find("sid=session-1"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("ops=[add runs_1-0=1]"), std::string::npos) << lines[1];
    EXPECT_TRUE(starts(lines[2], "TrackEvent(2000001)")) << lines[2];
    EXPECT_NE(lines[2].find("event=100"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("screen='home'"), std::string::npos) << lines[2];
    EXPECT_TRUE(starts(lines[3], "GetUserOffers(1000013)")) << lines[3];
    EXPECT_NE(lines[3].find("compressed"), std::string::npos) << lines[3];
    // The closing brace right after lang shows that the integer count was left out of the sent
    // parameters.
    EXPECT_NE(lines[3].find("params={lang: 'en'}"), std::string::npos) << lines[3];
    ASSERT_TRUE(crm->settings());
    EXPECT_FALSE(crm->settings()->empty());
    EXPECT_TRUE(crm->events().empty());
    EXPECT_TRUE(crm->operations().empty());

    base::RunLoop::main().advance(QVCRM::kPingInterval + 0.1);
    ASSERT_TRUE(waitFor([&] { return peer->frameCount() == 5; }));
    EXPECT_TRUE(starts(log()[4], "Ping(0)")) << log()[4];
}

TEST_F(QVCRMLoopbackTest, FailedSecondBulkKeepsItsEventsQueued) {
    for (int i = 1; i <= 9; ++i) crm->trackEvent(std::uint64_t(i), std::nullopt, {});
    peer->queueReply(peers::crm_action::kTrackEventsBulk, CrmReply{});
    CrmReply failure;
    failure.status = 500;
    peer->queueReply(peers::crm_action::kTrackEventsBulk, failure);
    crm->authorizeWithDeviceId("dev-2", nullptr);
    // The failure reaches the chain, which goes idle.
    ASSERT_TRUE(waitFor([&] { return peer->frameCount() == 3 && !crm->isSendingEvents(); }));
    // The sign-up and two bulks make the three frames. The accepted bulk took events 1 to 4, so 9
    // - 4 = 5 remain, with 5 at the front.
    ASSERT_EQ(crm->events().size(), 5u);
    EXPECT_EQ(crm->events().front()->eventId(), 5u);
    // The per-call script is spent: the next pass goes through.
    crm->trackEvent(10, std::nullopt, {});
    ASSERT_TRUE(waitFor([&] { return crm->events().empty(); }))
        << ::testing::PrintToString(log()) << crm->events().size();
    EXPECT_TRUE(starts(log().back(), "TrackEventsBulk(2000002)")) << log().back();
}

// A settings reply far beyond the caps (the peer's large-settings answer) is refused: the
// request fails, the settings held before stay, and the connection serves the next request.
TEST_F(QVCRMLoopbackTest, ASettingsReplyBeyondTheCapsIsRefusedAndTheOldSettingsStay) {
    crm->authorizeWithDeviceId("dev-3", nullptr);
    // The outer optional tells whether an answer came, the inner one whether it was an error. The
    // reset in ask keeps an earlier answer from ending the next wait.
    std::optional<std::optional<base::Error>> outcome;
    auto ask = [&] {
        outcome.reset();
        crm->getUserSettingsWithParams(
            {}, [&](const std::optional<base::Error>& error) { outcome = error; });
        return waitFor([&] { return outcome.has_value(); }, 30);
    };
    ASSERT_TRUE(ask());
    EXPECT_FALSE(*outcome);
    ASSERT_TRUE(crm->settings());
    const auto before = crm->settings()->size();
    // With empty settings here, the equal size checked after the refusal would prove nothing.
    ASSERT_GT(before, 0u);

    CrmReply large;
    large.payload = CrmPeer::largeSettingsPayload(200000);
    peer->queueReply(peers::crm_action::kGetUserOffers, large);
    ASSERT_TRUE(ask());
    ASSERT_TRUE(*outcome);
    // The reply sets no failure status, so this code comes from the client's own reading of the
    // payload.
    EXPECT_EQ((*outcome)->code(), std::int64_t(kRXUnreadablePayloadStatus));
    ASSERT_TRUE(crm->settings());
    EXPECT_EQ(crm->settings()->size(), before);

    ASSERT_TRUE(ask());
    EXPECT_FALSE(*outcome);
}

}  // namespace
