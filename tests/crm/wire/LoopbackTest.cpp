#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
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

// False means the time ran out first. Callers that index into the responses afterwards assert the
// result, since the entries may not be there.
bool waitFor(const std::function<bool()>& predicate, double seconds = 10) {
    return base::RunLoop::main().runUntil(predicate, seconds);
}
void settle(double seconds = 0.3) {
    // A predicate that is never true keeps the loop turning for the full time, so that an unwanted
    // extra reply or connection has the chance to show before a test counts.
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
        // Starts the ids at 100 again, which the first test below checks for.
        RXMessageDispatcher::resetCIDForTesting();
        start(trustedAuthority()->issue({kHost}));
    }

    void start(const peers::Certificate& certificate) {
        peer = CrmPeer::startTls(certificate);
        // ASSERT_TRUE returns from this function alone; when SetUp is the caller, the recorded
        // fatal failure also keeps the test body from running.
        ASSERT_TRUE(peer);
        connectTo(peer->port());
    }

    void connectTo(int port) {
        // Only the address is overridden. The transport's URL still holds the host name, so the
        // certificate is checked against kHost and not against 127.0.0.1.
        net::NetworkSettings::addResolveOverride({kHost, port, "127.0.0.1"});
        transport = std::make_shared<RXTransportDirectSSL>(std::string("socket://") + kHost + ":" +
                                                           std::to_string(port));
        dispatcher = RXMessageDispatcher::create();
        transport->subscribe(dispatcher);
        dispatcher->setTransport(transport);
    }

    // Offers go out as the typed request, because the offers test needs its compressed flag and
    // response class; other actions use a plain request, which has to ask for a reply itself. The
    // request is only queued here and leaves when the loop turns, so two calls in a row go out in
    // the same pass.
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
    // The whole byte stream must equal the two envelopes framed again, so no repeat or stray byte
    // lies between or behind them.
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
        // Stops at the first reply out of place, as a single shift would otherwise report a
        // failure for each later index.
        ASSERT_EQ(responses.all[i]->request(), sent[i]) << i;
        EXPECT_EQ(responses.all[i]->status(), 200u);
    }
}

struct FaultCase {
    const char* name;
    CrmReply::Fault fault;
    // Passed to setPairReplies, for the case where two replies share a write. The test queues two
    // requests, so a pair can form.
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
    // Both answers are in, but a peer that answers twice may have more on the way. The extra time
    // lets a duplicate arrive before the count is checked again.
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
    // The peer's reply matched nothing, so the request is still waiting; the 30 s deadline ends
    // it, and the one response is the local 408.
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
    // The two settings can be read only if the payload was inflated and parsed, so this checks
    // both steps behind the compressed flag.
    ASSERT_EQ(offers->payload().settings_size(), 2);
    EXPECT_EQ(offers->payload().settings(1).name(), "rate_us");

    // The script applies to the action from here on, which is why the good reply was awaited
    // before it is replaced.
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
    // The deadline is 30 s: 29.9 s must leave the request waiting and 0.1 s more must fail it,
    // which pins the limit from both sides.
    base::RunLoop::main().advance(29.9);
    EXPECT_TRUE(responses.all.empty());
    base::RunLoop::main().advance(0.1);
    ASSERT_EQ(responses.all.size(), 1u);
    EXPECT_EQ(responses.all[0]->status(), 408u);
    // The same 30 s passed without traffic, so the timeout also brings a reconnect. The clock need
    // not move again, as the first attempt is made at once.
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
    // Leaves 0.1 s before the 30 s deadline, so the reply has to arrive by real time alone. The
    // later step of 10 s crosses the deadline and must not add a 408 to a request already
    // answered.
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
    // The step of 31 s is long enough to cross the 30 s deadline. The hold of up to 5 s is far
    // more than the reply's 0.3 s delay, so the reply gets in before the clock passes the
    // deadline.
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
    // The ping goes first, so that it has a frame out and no answer when the tracked event makes
    // the peer hang up; one ending must then fail both.
    queue(peers::crm_action::kPing);
    queue(peers::crm_action::kTrackEvent);
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 2; }));
    for (const auto& r : responses.all) EXPECT_EQ(r->status(), 400u);
    // Unlike a reset, the peer's orderly end leaves the transport closed and not reconnecting.
    // Moving the clock by 60 s then passes both deadlines, and neither may add a 408 to a request
    // that already got its 400.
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
    // Queued only once the second connection is up, so the ping cannot be lost with the first one.
    queue(peers::crm_action::kPing);
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 1; }));
    EXPECT_EQ(responses.all[0]->status(), 200u);
    // The socket had already taken the tracked event, so it was not sent again on the new
    // connection and is still waiting; its deadline has to end it.
    base::RunLoop::main().advance(30);
    ASSERT_EQ(responses.all.size(), 2u);
    EXPECT_EQ(responses.all[1]->status(), 408u);  // the request lost with the reset
}

// The most a socket's send buffer grows to (tcp_wmem's last figure).
std::size_t largestSendBuffer() {
    std::ifstream in("/proc/sys/net/ipv4/tcp_wmem");
    std::size_t least = 0, initial = 0, most = 0;
    // The file holds three figures in bytes: least, initial and most. If they cannot be read, 4
    // MiB is used (4 << 20 = 4194304).
    return in >> least >> initial >> most ? most : std::size_t(4) << 20;
}

// Queues `count` tracked events of `bytes` each.
std::vector<std::shared_ptr<RXRequest>> queueBurst(RXMessageDispatcher& dispatcher,
                                                   Responses& responses, std::size_t count,
                                                   std::size_t bytes) {
    std::vector<std::shared_ptr<RXRequest>> burst;
    for (std::size_t i = 0; i < count; ++i) {
        auto request = RXRequest::request<TrackRequest>();
        request->payload().set_event_id(std::uint32_t(i));
        // The token carries the bulk, so a frame is slightly larger than `bytes`. The letter
        // changes with the index and starts again at 'a' after 26, so neighbouring frames differ.
        request->payload().set_token(std::string(bytes, char('a' + i % 26)));
        request->setCallback(responses.callback());
        // Nothing is written during this loop; the burst leaves when the run loop next turns,
        // after the function has returned.
        dispatcher.queueMessage(request);
        burst.push_back(request);
    }
    return burst;
}

// The correlation ids of the frames the peer read whole on each connection, and whether every
// frame arrived whole.
struct FramesRead {
    std::vector<std::set<std::uint32_t>> byConnection;
    bool whole = true;
    // Connections are numbered from 0, and one that carried no whole frame keeps an empty set. The
    // sets hide repeats: an id read twice on the same connection appears once.
    explicit FramesRead(const CrmPeer& peer) : byConnection(peer.connectionCount()) {
        for (const auto& frame : peer.frames()) {
            whole = whole && frame.parsed;
            // The number of connections was taken before the frames, so a frame from a connection
            // made in between is passed over instead of indexing past the end.
            if (frame.connection < byConnection.size())
                byConnection[frame.connection].insert(frame.correlationId);
        }
    }
};

// Keeps a list for each request so that a second answer stays visible: a size of 1 means answered
// exactly once, and a request that is not in the map has had no answer.
std::map<std::shared_ptr<RXRequest>, std::vector<std::uint32_t>> statusesByRequest(
    const Responses& responses) {
    std::map<std::shared_ptr<RXRequest>, std::vector<std::uint32_t>> out;
    for (const auto& r : responses.all) out[r->request()].push_back(r->status());
    return out;
}

struct BurstCase {
    const char* name;
    bool smallSendBuffer;  // 4 KiB, else the socket's own buffers
};

class LoopbackBurst : public LoopbackTest, public ::testing::WithParamInterface<BurstCase> {};

// A server that resets the connection after reading part of a burst. The frames the socket had
// not taken go out again on the next connection, each whole, and are answered there; a frame it
// had taken is never sent again, as the server may have read it: one it did not read times out.
// With a 4 KiB send buffer most of the burst stays with the streams; with the socket's own, the
// burst is twice what its buffer may grow to.
TEST_P(LoopbackBurst, OnlyFramesTheSocketHadNotTakenGoOutAgainEachWhole) {
    // 64 KiB is the size of four of the burst's 16 KiB tokens, so the reset falls early in a burst
    // of at least 64 frames.
    peer->resetAfterReading(64 * 1024);
    // Brings the connection up before the burst: socketWrite below needs a live socket to set the
    // buffer on. Its id must also be missing from the second connection, since it was answered on
    // the first.
    auto first = queue(peers::crm_action::kPing);
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 1; }));
    EXPECT_EQ(responses.all[0]->status(), 200u);
    constexpr std::size_t kFrameBytes = 16 * 1024;
    std::size_t count = 64;
    if (GetParam().smallSendBuffer) {
        int small = 4096;
        ASSERT_EQ(setsockopt(transport->socketWrite(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small),
                  0);
    } else {
        // Counts the frames that fill twice the largest buffer. With a 4 MiB limit that is 2 *
        // 4194304 / 16384 = 512 frames; a small limit still leaves 64.
        count = std::max(count, 2 * largestSendBuffer() / kFrameBytes);
    }
    auto burst = queueBurst(*dispatcher, responses, count, kFrameBytes);
    ASSERT_TRUE(waitFor([&] { return peer->connectionCount() == 2; }, 30));
    // Queued behind what goes out again: its reply comes after theirs.
    auto last = queue(peers::crm_action::kPing);
    ASSERT_TRUE(waitFor([&] { return statusesByRequest(responses).count(last) > 0; }, 60))
        << responses.all.size() << " answered";
    // The frames lost with the reset time out; the silence reconnects, and nothing of theirs
    // goes out again.
    base::RunLoop::main().advance(30);
    settle(0.3);

    FramesRead read(*peer);
    EXPECT_TRUE(read.whole) << "frames arrive whole";
    // At least two, not exactly two: the silence at the deadline can add a third connection, and
    // that one must carry no frame.
    ASSERT_GE(read.byConnection.size(), 2u);
    for (std::size_t later = 2; later < read.byConnection.size(); ++later)
        EXPECT_TRUE(read.byConnection[later].empty()) << later;
    const auto& before = read.byConnection[0];
    const auto& again = read.byConnection[1];
    EXPECT_LT(peer->received(0).size(), count * kFrameBytes) << "cut short";
    auto statuses = statusesByRequest(responses);
    std::size_t resent = 0, lost = 0;
    for (const auto& request : burst) {
        const std::uint32_t cid = request->correlationId();
        // Indexing the map gives an empty list for a request that was never answered, so this one
        // check catches both no answer and two.
        ASSERT_EQ(statuses[request].size(), 1u) << cid << " answered once";
        const std::uint32_t status = statuses[request][0];
        // A request of the burst may end in three ways. Its frame was read on the second
        // connection, not on the first, and answered 200; or the first socket had taken it and it
        // timed out with 408; or it was answered 200 on the first connection, which must then have
        // read it.
        if (again.count(cid)) {
            ++resent;
            EXPECT_FALSE(before.count(cid)) << cid << " read on both connections";
            EXPECT_EQ(status, 200u) << cid;
        } else if (status == 408u) {
            ++lost;
        } else {
            EXPECT_EQ(status, 200u) << cid;
            EXPECT_TRUE(before.count(cid)) << cid << " answered, never read";
        }
    }
    EXPECT_GT(resent, 0u) << "the reset left part of the burst with the streams";
    EXPECT_FALSE(again.count(first->correlationId()));
    // The set for the first connection also holds the opening ping, hence the 1 taken off the
    // count of burst frames read.
    std::printf("[ %s ] %zu frames: %zu read before the reset, %zu sent again, %zu timed out\n",
                GetParam().name, count, before.size() - 1, resent, lost);
}

INSTANTIATE_TEST_SUITE_P(Buffers, LoopbackBurst,
                         ::testing::Values(BurstCase{"small", true}, BurstCase{"default", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that stops reading part-way through a burst: the requests it left unread time out,
// the silence reconnects, and the new connection carries only the frames of requests still
// waiting, not those that have failed.
TEST_F(LoopbackTest, FramesOfRequestsThatTimedOutStayBehindOnAReconnect) {
    peer->stallAfterReading(64 * 1024);
    queue(peers::crm_action::kPing);
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 1; }));
    // The burst is 64 frames of 16 KiB, or 1 MiB. A 4 KiB buffer leaves most of it unsent, so
    // there are frames left over whose requests fail before the reconnect.
    int small = 4096;
    ASSERT_EQ(setsockopt(transport->socketWrite(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    auto stalled = queueBurst(*dispatcher, responses, 64, 16 * 1024);
    ASSERT_TRUE(waitFor([&] { return peer->received(0).size() >= 64 * 1024; }));
    settle(0.3);  // the replies to what it read
    // On the test's clock the burst is queued at 0 s, the three pings at 20 s, and the last step
    // ends at 30.1 s. The burst is then past its 30 s deadline while the pings are 10.1 s old, so
    // they are still waiting when the connection is replaced.
    base::RunLoop::main().advance(20);
    std::vector<std::shared_ptr<RXRequest>> waiting;
    for (int i = 0; i < 3; ++i) waiting.push_back(queue(peers::crm_action::kPing));
    settle(0.1);
    base::RunLoop::main().advance(10.1);  // the burst's deadline, after 30 s of silence
    ASSERT_TRUE(waitFor([&] {
        auto statuses = statusesByRequest(responses);
        return std::all_of(waiting.begin(), waiting.end(),
                           [&](const auto& request) { return statuses.count(request) > 0; });
    })) << peer->connectionCount()
        << " connections";

    FramesRead read(*peer);
    ASSERT_EQ(read.byConnection.size(), 2u);
    std::set<std::uint32_t> waitingIds;
    for (const auto& request : waiting) waitingIds.insert(request->correlationId());
    // Equality checks both directions: no frame of a failed request was sent again, and no waiting
    // ping was left behind.
    EXPECT_EQ(read.byConnection[1], waitingIds);
    auto statuses = statusesByRequest(responses);
    std::size_t timedOut = 0;
    for (const auto& request : stalled) {
        ASSERT_EQ(statuses[request].size(), 1u);
        // The comparison adds 1 for each 408. Requests the peer read before it stalled may have
        // been answered, so the test asks only that some timed out.
        timedOut += statuses[request][0] == 408u;
    }
    EXPECT_GT(timedOut, 0u);
    for (const auto& request : waiting)
        EXPECT_EQ(statuses[request], std::vector<std::uint32_t>{200});
}

// A server that resets every connection part-way through one large frame: each new connection
// sends it again from its first byte, but bytes sent again restore no reconnect attempt, so the
// attempts run out (at once, then after 3 s each) and the request fails.
TEST_F(LoopbackTest, AServerThatResetsOnTheSameFrameRunsTheReconnectAttemptsOut) {
    // The second argument makes the reset repeat on each connection; without it, as in the burst
    // test, the second connection reads on.
    peer->resetAfterReading(64 * 1024, true);
    // With a 4 MiB buffer limit this is min(15, 2 * 4 + 1) = 9 MiB. The socket cannot hold that
    // much at once, so part of the frame is still with the streams when the reset comes.
    const std::size_t bytes = std::min(std::size_t(15) << 20, 2 * largestSendBuffer() + (1 << 20));
    queueBurst(*dispatcher, responses, 1, bytes);
    // Each pause before a reconnect lasts until the clock moves.
    auto pausing = [&] { return transport->isReconnecting() && !transport->isConnecting(); };
    // Six rounds are a ceiling: a transport that went on reconnecting would fail the count below
    // instead of looping for ever.
    for (int i = 0; i < 6 && responses.all.empty(); ++i) {
        if (!waitFor([&] { return !responses.all.empty() || pausing(); }, 20)) break;
        base::RunLoop::main().advance(RXTransport::kReconnectDelay);
    }
    ASSERT_EQ(responses.all.size(), 1u) << peer->connectionCount() << " connections";
    EXPECT_EQ(responses.all[0]->status(), 400u);
    const std::size_t connections = peer->connectionCount();
    // The first connection plus one for each allowed attempt. The settle that follows shows that
    // no further connection is made once the request has failed.
    EXPECT_LE(connections, std::size_t(1 + RXTransport::kDefaultReconnectOnError));
    settle(0.5);
    EXPECT_EQ(peer->connectionCount(), connections);
    // The peer counts whole frames, and none of its connections lived long enough to read one.
    EXPECT_EQ(peer->frameCount(), 0u);
}

TEST_F(LoopbackTest, GarbageReplyIsDroppedAndTheConnectionStays) {
    CrmReply garbage;
    garbage.fault = CrmReply::Fault::Garbage;
    peer->setReply(peers::crm_action::kTrackEvent, garbage);
    queue(peers::crm_action::kTrackEvent);
    ASSERT_TRUE(waitFor([&] { return peer->frameCount() == 1; }));
    // A dropped reply leaves no callback to wait for, so this gives the garbage time to arrive
    // before the ping is queued.
    settle(0.2);
    queue(peers::crm_action::kPing);
    ASSERT_TRUE(waitFor([&] { return responses.all.size() == 1; }));
    EXPECT_EQ(responses.all[0]->status(), 200u);
    // Still the first connection, so the transport did not reconnect to get past the garbage. The
    // tracked event stays unanswered, as the clock never reaches its deadline.
    EXPECT_EQ(peer->connectionCount(), 1u);
}

struct RefusalCase {
    const char* name;
    int kind;  // 0 refused port, 1 certificate for another host, 2 untrusted authority
};

class LoopbackRefusal : public LoopbackTest, public ::testing::WithParamInterface<RefusalCase> {
  protected:
    // Replaces the base SetUp so that no peer is started yet: each case needs its own certificate,
    // or no peer at all.
    void SetUp() override { RXMessageDispatcher::resetCIDForTesting(); }
};

TEST_P(LoopbackRefusal, RequestFailsWith400AfterTheReconnectAttempts) {
    switch (GetParam().kind) {
        case 0:
            connectTo(CrmPeer::unusedPort());
            break;
        case 1:
            // The trusted authority signs for another name, so only the host name check can refuse
            // this certificate.
            start(trustedAuthority()->issue({"other.corvana.test"}));
            break;
        default: {
            // Sets the trusted CA file as in the other cases. The stranger's certificate names the
            // right host, so the refusal can come only from its authority.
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
        // Four rounds move the clock by 12 s at most, well short of the 30 s deadline. The 400
        // therefore comes from the transport giving up; a timeout would be 408.
        base::RunLoop::main().advance(3);
    }
    settle(0.2);
    ASSERT_EQ(responses.all.size(), 1u);
    EXPECT_EQ(responses.all[0]->status(), 400u);
    EXPECT_FALSE(transport->isOpened());
    // Null for the refused port, where no peer was started.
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
    // The URL holds the address itself, so this test needs neither the host override nor a CA
    // file.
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
    // A plain request has no typed response class here, so the test parses the payload bytes
    // itself.
    ASSERT_TRUE(payload.ParseFromString(responses.all[0]->msg().payload()));
    EXPECT_EQ(payload.session_id(), "session-1");
}

}  // namespace
