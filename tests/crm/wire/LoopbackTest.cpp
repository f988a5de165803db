#include <gtest/gtest.h>
#include <sys/socket.h>

#include <set>

#include "CrmTestSupport.h"
#include "crm/CrmPeer.h"
#include "crm/wire/RXTransportDirectSSL.h"
#include "platform/base/RunLoop.h"
#include "platform/net/NetworkSettings.h"

using namespace crmtest;
using peers::CrmPeer;
using peers::CrmReply;

namespace {

constexpr const char* kHost = "crm.corvana.test";

bool waitFor(const std::function<bool()>& predicate, double seconds = 10) {
    return base::RunLoop::main().runUntil(predicate, seconds);
}
void settle(double seconds = 0.3) {
    base::RunLoop::main().runUntil([] { return false; }, seconds);
}

// One authority per process; the network settings start afresh with every test, so each call
// trusts it again.
std::shared_ptr<peers::TestCertificateAuthority> trustedAuthority() {
    static auto ca = peers::TestCertificateAuthority::create("Corvana CRM Test CA");
    net::NetworkSettings::setCAFile(ca->caFile());
    return ca;
}

class LoopbackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RXMessageDispatcher::resetCIDForTesting();
        start(trustedAuthority()->issue({kHost}));
    }

    void start(const peers::Certificate& certificate) {
        peer = CrmPeer::startTls(certificate);
        ASSERT_TRUE(peer);
        connectTo(peer->port());
    }

    void connectTo(int port) {
        net::NetworkSettings::addResolveOverride({kHost, port, "127.0.0.1"});
        transport = std::make_shared<RXTransportDirectSSL>(std::string("socket://") + kHost + ":" +
                                                           std::to_string(port));
        dispatcher = RXMessageDispatcher::create();
        transport->subscribe(dispatcher);
        dispatcher->setTransport(transport);
    }

    std::shared_ptr<RXRequest> queue(std::uint32_t action) {
        std::shared_ptr<RXRequest> request;
        if (action == peers::crm_action::kGetUserOffers) {
            request = RXRequest::request<OffersRequest>();
        } else {
            request = RXRequest::request();
            request->setAction(action);
            request->setRequiresResponse(true);
        }
        request->setCallback(responses.callback());
        dispatcher->queueMessage(request);
        return request;
    }

    std::unique_ptr<CrmPeer> peer;
    std::shared_ptr<RXTransportDirectSSL> transport;
    std::shared_ptr<RXMessageDispatcher> dispatcher;
    Responses responses;
};

TEST_F(LoopbackTest, TwoRequestsLeaveInOneWriteAndRepliesFindTheirCallbacks) {
    auto ping = queue(peers::crm_action::kPing);
    auto track = queue(peers::crm_action::kTrackEvent);
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 2; }));
    auto frames = peer->frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].correlationId, 100u);
    EXPECT_EQ(frames[1].correlationId, 101u);
    EXPECT_EQ(peer->received(), frame(frames[0].raw) + frame(frames[1].raw));
    EXPECT_EQ(responses.all[0]->request(), ping);
    EXPECT_EQ(responses.all[1]->request(), track);
    EXPECT_EQ(responses.all[0]->status(), 200u);
    EXPECT_TRUE(transport->isOpened());
}

// A pipelined burst: the requests leave together, the replies come back many to a read.
TEST_F(LoopbackTest, PipelinedBurstGetsEveryReplyInOrder) {
    constexpr std::size_t kCount = 600;
    std::vector<std::shared_ptr<RXRequest>> sent;
    for (std::size_t i = 0; i < kCount; ++i) sent.push_back(queue(peers::crm_action::kPing));
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == kCount; })) << responses.all.size();
    EXPECT_EQ(peer->frameCount(), kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(responses.all[i]->request(), sent[i]) << i;
        EXPECT_EQ(responses.all[i]->status(), 200u);
    }
}

struct FaultCase {
    const char* name;
    CrmReply::Fault fault;
    bool paired;
};

class LoopbackDelivery : public LoopbackTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LoopbackDelivery, EachRequestGetsItsOwnReplyOnce) {
    CrmReply script;
    script.fault = GetParam().fault;
    peer->setReply(peers::crm_action::kPing, script);
    peer->setPairReplies(GetParam().paired);
    auto a = queue(peers::crm_action::kPing);
    auto b = queue(peers::crm_action::kPing);
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 2; }));
    settle(0.2);
    ASSERT_EQ(responses.all.size(), 2u);
    EXPECT_EQ(responses.all[0]->request(), a);
    EXPECT_EQ(responses.all[1]->request(), b);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopbackDelivery,
    ::testing::Values(FaultCase{"splitAcrossWrites", CrmReply::Fault::Split, false},
                      FaultCase{"twoInOneWrite", CrmReply::Fault::None, true},
                      FaultCase{"answeredTwice", CrmReply::Fault::Twice, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoopbackTest, ReplyWithoutCorrelationIdReachesNoCallback) {
    CrmReply script;
    script.fault = CrmReply::Fault::NoCorrelationId;
    peer->setReply(peers::crm_action::kPing, script);
    queue(peers::crm_action::kPing);
    ASSERT_TRUE(waitFor([&] { return peer->frameCount() == 1; }));
    settle();
    EXPECT_TRUE(responses.all.empty());
    base::RunLoop::main().advance(30);
    ASSERT_EQ(responses.all.size(), 1u);
    EXPECT_EQ(responses.all[0]->status(), 408u);
}

TEST_F(LoopbackTest, CompressedOffersFillThePayloadAndCorruptOnesFail) {
    queue(peers::crm_action::kGetUserOffers);
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 1; }));
    auto offers = std::dynamic_pointer_cast<OffersResponse>(responses.all[0]);
    ASSERT_TRUE(offers);
    EXPECT_TRUE(offers->compressed());
    ASSERT_EQ(offers->payload().settings_size(), 2);
    EXPECT_EQ(offers->payload().settings(1).name(), "rate_us");

    CrmReply corrupt;
    corrupt.status = 203;
    corrupt.fault = CrmReply::Fault::CorruptDeflate;
    peer->setReply(peers::crm_action::kGetUserOffers, corrupt);
    queue(peers::crm_action::kGetUserOffers);
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 2; }));
    auto broken = std::dynamic_pointer_cast<OffersResponse>(responses.all[1]);
    ASSERT_TRUE(broken);
    // A reply that cannot be read is a local failure, whatever status the server sent.
    EXPECT_TRUE(broken->isFailed());
    EXPECT_EQ(broken->status(), kRXUnreadablePayloadStatus);
    EXPECT_EQ(broken->payload().settings_size(), 0);
}

TEST_F(LoopbackTest, UnansweredRequestTimesOutAndASilentConnectionReconnects) {
    CrmReply silent;
    silent.fault = CrmReply::Fault::NeverAnswer;
    peer->setReply(peers::crm_action::kPing, silent);
    queue(peers::crm_action::kPing);
    ASSERT_TRUE(waitFor([&] { return peer->frameCount() == 1; }));
    base::RunLoop::main().advance(29.9);
    EXPECT_TRUE(responses.all.empty());
    base::RunLoop::main().advance(0.1);
    ASSERT_EQ(responses.all.size(), 1u);
    EXPECT_EQ(responses.all[0]->status(), 408u);
    EXPECT_TRUE(waitFor([&] {
        return peer->connectionCount() == 2 && transport->isOpened() && !transport->isConnecting();
    }));
}

TEST_F(LoopbackTest, LateReplyBeforeTheDeadlineWins) {
    CrmReply late;
    late.delaySeconds = 0.2;
    peer->setReply(peers::crm_action::kPing, late);
    queue(peers::crm_action::kPing);
    ASSERT_TRUE(waitFor([&] { return peer->frameCount() == 1; }));
    base::RunLoop::main().advance(29.9);
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 1; }));
    base::RunLoop::main().advance(10);
    ASSERT_EQ(responses.all.size(), 1u);
    EXPECT_EQ(responses.all[0]->status(), 200u);
}

// A script's clock (moved only once nothing is in flight) waits for the connection and the
// late reply; a reply that never comes holds it for the hold time, then the deadline passes.
TEST_F(LoopbackTest, AClockThatWaitsForQuietGetsTheLateReplyAndStillTimesOutASilentServer) {
    CrmReply late;
    late.delaySeconds = 0.3;
    peer->setReply(peers::crm_action::kPing, late);
    queue(peers::crm_action::kPing);
    base::RunLoop::main().advanceWhenQuiet(31, 5);
    ASSERT_EQ(responses.all.size(), 1u);
    EXPECT_EQ(responses.all[0]->status(), 200u);

    CrmReply silent;
    silent.fault = CrmReply::Fault::NeverAnswer;
    peer->setReply(peers::crm_action::kPing, silent);
    queue(peers::crm_action::kPing);
    base::RunLoop::main().advanceWhenQuiet(31, 0.3);
    ASSERT_EQ(responses.all.size(), 2u);
    EXPECT_EQ(responses.all[1]->status(), 408u);
}

TEST_F(LoopbackTest, HalfCloseFailsQueuedAndWaitingRequestsOnce) {
    CrmReply silent;
    silent.fault = CrmReply::Fault::NeverAnswer;
    peer->setReply(peers::crm_action::kPing, silent);
    CrmReply hangUp;
    hangUp.fault = CrmReply::Fault::HalfClose;
    peer->setReply(peers::crm_action::kTrackEvent, hangUp);
    queue(peers::crm_action::kPing);
    queue(peers::crm_action::kTrackEvent);
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 2; }));
    for (const auto& r : responses.all) EXPECT_EQ(r->status(), 400u);
    EXPECT_FALSE(transport->isOpened());
    base::RunLoop::main().advance(60);
    settle(0.1);
    EXPECT_EQ(responses.all.size(), 2u);
}

TEST_F(LoopbackTest, ResetReconnectsAndTheNextRequestGoesThrough) {
    CrmReply reset;
    reset.fault = CrmReply::Fault::Reset;
    peer->setReply(peers::crm_action::kTrackEvent, reset);
    queue(peers::crm_action::kTrackEvent);
    ASSERT_TRUE(waitFor([&] {
        return peer->connectionCount() == 2 && transport->isOpened() && !transport->isConnecting();
    }));
    queue(peers::crm_action::kPing);
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 1; }));
    EXPECT_EQ(responses.all[0]->status(), 200u);
    base::RunLoop::main().advance(30);
    ASSERT_EQ(responses.all.size(), 2u);
    EXPECT_EQ(responses.all[1]->status(), 408u);  // the request lost with the reset
}

// A server that ends the connection after reading part of a burst: what the socket had not
// taken goes out whole on the next connection, and is answered without waiting for a deadline;
// what it had taken before the burst is not sent again.
TEST_F(LoopbackTest, ABurstTheServerStoppedReadingGoesOutWholeOnTheNextConnection) {
    peer->resetAfterReading(64 * 1024);
    auto first = queue(peers::crm_action::kPing);
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 1; }));
    EXPECT_EQ(responses.all[0]->status(), 200u);
    // A small send buffer: most of the burst stays with the streams when the peer resets.
    int small = 4096;
    ASSERT_EQ(setsockopt(transport->socketWrite(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);

    constexpr int kBurst = 64;
    std::set<std::uint32_t> burst;
    for (int i = 0; i < kBurst; ++i) {
        auto request = RXRequest::request<TrackRequest>();
        request->payload().set_event_id(std::uint32_t(i));
        request->payload().set_token(std::string(16 * 1024, char('a' + i % 26)));
        request->setCallback(responses.callback());
        dispatcher->queueMessage(request);
        burst.insert(request->correlationId());
    }
    // Every request of the burst is answered: no clock moves, so no deadline passes.
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 1 + kBurst; }, 20))
        << responses.all.size() - 1 << " of " << kBurst << " answered";
    for (const auto& r : responses.all) EXPECT_EQ(r->status(), 200u);

    ASSERT_EQ(peer->connectionCount(), 2u);
    EXPECT_LT(peer->received(0).size(), std::size_t(kBurst) * 16 * 1024) << "cut short";
    std::set<std::uint32_t> again;
    for (const auto& frame : peer->frames()) {
        EXPECT_TRUE(frame.parsed) << "frames arrive whole";
        if (frame.connection == 1) again.insert(frame.correlationId);
    }
    EXPECT_EQ(again, burst);
    EXPECT_FALSE(again.count(first->correlationId()));
}

TEST_F(LoopbackTest, GarbageReplyIsDroppedAndTheConnectionStays) {
    CrmReply garbage;
    garbage.fault = CrmReply::Fault::Garbage;
    peer->setReply(peers::crm_action::kTrackEvent, garbage);
    queue(peers::crm_action::kTrackEvent);
    ASSERT_TRUE(waitFor([&] { return peer->frameCount() == 1; }));
    settle(0.2);
    queue(peers::crm_action::kPing);
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 1; }));
    EXPECT_EQ(responses.all[0]->status(), 200u);
    EXPECT_EQ(peer->connectionCount(), 1u);
}

struct RefusalCase {
    const char* name;
    int kind;  // 0 refused port, 1 certificate for another host, 2 untrusted authority
};

class LoopbackRefusal : public LoopbackTest, public ::testing::WithParamInterface<RefusalCase> {
  protected:
    void SetUp() override { RXMessageDispatcher::resetCIDForTesting(); }
};

TEST_P(LoopbackRefusal, RequestFailsWith400AfterTheReconnectAttempts) {
    switch (GetParam().kind) {
        case 0:
            connectTo(CrmPeer::unusedPort());
            break;
        case 1:
            start(trustedAuthority()->issue({"other.corvana.test"}));
            break;
        default: {
            trustedAuthority();
            static auto stranger = peers::TestCertificateAuthority::create("Stranger CA");
            start(stranger->issue({kHost}));
            break;
        }
    }
    queue(peers::crm_action::kPing);
    // Attempts: the open, one at once, then two after 3 s each; the next failure closes.
    for (int i = 0; i < 4 && responses.all.empty(); ++i) {
        waitFor(
            [&] { return !responses.all.empty() || !base::RunLoop::main().pendingDelayedCount(); },
            2);
        settle(0.2);
        base::RunLoop::main().advance(3);
    }
    settle(0.2);
    ASSERT_EQ(responses.all.size(), 1u);
    EXPECT_EQ(responses.all[0]->status(), 400u);
    EXPECT_FALSE(transport->isOpened());
    if (peer) {
        EXPECT_GE(peer->connectionCount(), 1u);
        EXPECT_EQ(peer->frameCount(), 0u);  // not a byte of the request reached the peer
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopbackRefusal,
                         ::testing::Values(RefusalCase{"refused", 0},
                                           RefusalCase{"wrongHostName", 1},
                                           RefusalCase{"untrustedAuthority", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoopbackPlain, PlainTransportSpeaksTheSameFraming) {
    RXMessageDispatcher::resetCIDForTesting();
    auto peer = CrmPeer::startTcp();
    ASSERT_TRUE(peer);
    auto transport =
        std::make_shared<RXTransportDirect>("socket://127.0.0.1:" + std::to_string(peer->port()));
    auto dispatcher = RXMessageDispatcher::create();
    transport->subscribe(dispatcher);
    dispatcher->setTransport(transport);
    Responses responses;
    auto request = RXRequest::request();
    request->setAction(peers::crm_action::kSignUp);
    request->setCallback(responses.callback());
    dispatcher->queueMessage(request);
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 1; }));
    api::SignUpResponse payload;
    ASSERT_TRUE(payload.ParseFromString(responses.all[0]->msg().payload()));
    EXPECT_EQ(payload.session_id(), "session-1");
}

}  // namespace
