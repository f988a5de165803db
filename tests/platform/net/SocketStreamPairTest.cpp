/*
 * Runs SocketStreamPair against scripted loopback peers, over plain TCP and over TLS. A typical
 * test starts a RawPeer, creates a pair for its port, attaches a Recorder and calls open(), which
 * only begins the connection. The outcome arrives later as events on the main loop, and waitFor()
 * turns that loop until the recorded events or the bytes the peer received meet a condition. The
 * base fixture issues a certificate from the trusted authority; one derived fixture repeats its
 * tests for both transports, the other presents certificates that must be refused.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include "NetTestSupport.h"
#include "platform/base/WeakCallback.h"
#include "platform/net/SocketStreamPair.h"
#include "platform/net/URLError.h"
#include "toolkit/HttpPeer.h"
#include "toolkit/RawPeer.h"

using namespace net;
using nettest::settle;
using nettest::waitFor;

namespace {

constexpr const char* kCrmHost = "crm.corvana.test";

// Records the events of a pair and reads whatever arrives.
struct Recorder {
    // Kept in order of arrival across both sides, so tests can check the sequence as well as the
    // counts.
    std::vector<std::pair<StreamSide, StreamEvent>> events;
    std::string received;
    // When false, incoming bytes are left unread in the pair and only the events are recorded.
    bool readWhenAvailable = true;

    void attach(const std::shared_ptr<SocketStreamPair>& pair) {
        // The lambda is handed the pair as a reference; capturing the shared pointer would let the
        // pair keep itself alive through its own handler. The recorder is captured by plain
        // pointer, so it must stay in place and alive while the loop can still deliver events.
        pair->setEventHandler(
            base::bindWeak(pair, [this](SocketStreamPair& p, StreamSide side, StreamEvent event) {
                events.emplace_back(side, event);
                if (readWhenAvailable && side == StreamSide::Read &&
                    event == StreamEvent::HasBytesAvailable) {
                    std::uint8_t buf[4096];
                    // One event may stand for more than a buffer's worth of data, so this reads
                    // until nothing is left. A result of zero or less means end or failure and
                    // stops the loop, as there is nothing to append.
                    while (p.hasBytesAvailable()) {
                        long n = p.read(buf, sizeof buf);
                        if (n <= 0) break;
                        received.append(reinterpret_cast<char*>(buf), std::size_t(n));
                    }
                }
            }));
    }
    int count(StreamSide side, StreamEvent event) const {
        return int(std::count(events.begin(), events.end(), std::make_pair(side, event)));
    }
    bool has(StreamSide side, StreamEvent event) const { return count(side, event) > 0; }
};

class SocketStreamPairTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base::RunLoop::main();
        // Needed for each test, not just once: without the authority in the settings, the TLS
        // peers would be refused like the stranger's certificate further down.
        ca_ = nettest::trustedAuthority();
        cert_ = ca_->issue({"localhost", kCrmHost});
    }

    std::shared_ptr<peers::TestCertificateAuthority> ca_;
    peers::Certificate cert_;
};

TEST_F(SocketStreamPairTest, TlsOpensBothSidesAndOffersSpace) {
    auto peer = peers::RawPeer::startTls(cert_);
    // The override sends the name to loopback without DNS, while the certificate is still checked
    // against the name and not the address.
    NetworkSettings::addResolveOverride({kCrmHost, peer->port(), "127.0.0.1"});
    auto pair = SocketStreamPair::create(kCrmHost, peer->port(), true);
    Recorder rec;
    rec.attach(pair);
    ASSERT_TRUE(pair->open());
    EXPECT_FALSE(pair->open());  // already opening
    ASSERT_TRUE(
        waitFor([&] { return rec.has(StreamSide::Write, StreamEvent::HasSpaceAvailable); }));
    // Guards the indexing below: both sides report that they are open, the read side first, before
    // space is offered.
    ASSERT_GE(rec.events.size(), 3u);
    EXPECT_EQ(rec.events[0], std::make_pair(StreamSide::Read, StreamEvent::OpenCompleted));
    EXPECT_EQ(rec.events[1], std::make_pair(StreamSide::Write, StreamEvent::OpenCompleted));
    EXPECT_EQ(pair->readStatus(), StreamStatus::Open);
    EXPECT_EQ(pair->writeStatus(), StreamStatus::Open);
    EXPECT_GE(pair->socket(), 0);
    // Nothing has been written, so the offer of space must not be repeated however long the loop
    // runs.
    settle(0.1);
    EXPECT_EQ(rec.count(StreamSide::Write, StreamEvent::HasSpaceAvailable),
              1);  // once until we write
}

struct TransportCase {
    const char* name;
    bool tls;
};

// GoogleTest finds this overload by argument type and prints the case's name in failures instead
// of its raw bytes.
void PrintTo(const TransportCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds on the plain fixture, so ca_ and cert_ are ready by the time startPeer() picks a
// transport from the parameter.
class SocketStreamPairTransportTest : public SocketStreamPairTest,
                                      public ::testing::WithParamInterface<TransportCase> {
  protected:
    // With an empty script the peer still accepts and records what it receives, which the writing
    // tests rely on.
    std::unique_ptr<peers::RawPeer> startPeer(std::vector<peers::RawAction> script = {}) {
        return GetParam().tls ? peers::RawPeer::startTls(cert_, std::move(script))
                              : peers::RawPeer::startTcp(std::move(script));
    }
};

TEST_P(SocketStreamPairTransportTest, MegabyteArrivesWholeAcrossPartialWrites) {
    constexpr std::size_t kSize = 1 << 20;
    std::string chunk = peers::patternBytes(0, kSize);
    auto peer = startPeer();
    auto pair = SocketStreamPair::create("localhost", peer->port(), GetParam().tls);
    std::size_t offset = 0;
    int writes = 0;
    // Each offer of space leads to one write of all that remains. The pair may take less, so the
    // offset moves on by the returned count and the next offer continues there. Once the offset
    // reaches the full size, further offers are ignored.
    pair->setEventHandler([&](StreamSide side, StreamEvent event) {
        if (side != StreamSide::Write || event != StreamEvent::HasSpaceAvailable || offset == kSize)
            return;
        long n = pair->write(reinterpret_cast<const std::uint8_t*>(chunk.data()) + offset,
                             kSize - offset);
        // This leaves the lambda only, not the test, and does so before a -1 could be added to the
        // unsigned offset.
        ASSERT_GE(n, 0);
        offset += std::size_t(n);
        ++writes;
    });
    ASSERT_TRUE(pair->open());
    ASSERT_TRUE(waitFor([&] { return peer->received().size() >= kSize; }, 20))
        << peer->received().size();
    EXPECT_GT(writes, 1);  // the buffer took it in parts
    // Compared inside EXPECT_TRUE so that a mismatch does not print a megabyte from each side.
    EXPECT_TRUE(peer->received() == chunk);
}

TEST_P(SocketStreamPairTransportTest, QueuedChunksGoOutInOrder) {
    auto peer = startPeer();
    auto pair = SocketStreamPair::create("127.0.0.1", peer->port(), GetParam().tls);
    // Far smaller than the 300000 bytes sent below, so the large chunk has to go out in parts and
    // the last one has to wait behind it. The peer should end up with 6 + 300000 + 5 = 300011
    // bytes.
    pair->setWriteBufferSize(1000);
    pair->send("first|");  // queued before the connection is up
    ASSERT_TRUE(pair->open());
    std::string big = peers::patternBytes(0, 300000);
    pair->send(big);
    pair->send("|last");
    std::string expected = "first|" + big + "|last";
    ASSERT_TRUE(waitFor([&] { return peer->received().size() >= expected.size(); }, 20));
    EXPECT_TRUE(peer->received() == expected);
    // Bytes the connection has taken no longer count as pending, so a fully sent queue is back at
    // zero.
    EXPECT_EQ(pair->pendingBytes(), 0u);
}

TEST_P(SocketStreamPairTransportTest, BytesSentInPiecesAreReadInOrder) {
    std::string message = peers::patternBytes(7, 200000);
    auto peer = startPeer({peers::RawAction::send(message, 7, 0.01)});
    auto pair = SocketStreamPair::create("localhost", peer->port(), GetParam().tls);
    Recorder rec;
    rec.attach(pair);
    ASSERT_TRUE(pair->open());
    ASSERT_TRUE(waitFor([&] { return rec.received.size() >= message.size(); }));
    EXPECT_TRUE(rec.received == message);
    // The peer keeps the connection open after its last byte, and a pause in the data must not be
    // taken for the end.
    EXPECT_FALSE(rec.has(StreamSide::Read, StreamEvent::EndEncountered));
}

// Over TLS the stream reads ahead: a burst larger than one read leaves records in OpenSSL's
// buffer that poll cannot see, and nothing else arrives to wake the loop for them.
TEST_P(SocketStreamPairTransportTest, BurstLargerThanOneReadArrivesWhole) {
    // At 4096 bytes a time the recorder needs at least 220 reads for this.
    std::string message = peers::patternBytes(3, 900000);
    auto peer = startPeer({peers::RawAction::send(message)});
    auto pair = SocketStreamPair::create("localhost", peer->port(), GetParam().tls);
    Recorder rec;
    rec.attach(pair);
    ASSERT_TRUE(pair->open());
    ASSERT_TRUE(waitFor([&] { return rec.received.size() >= message.size(); }))
        << rec.received.size();
    EXPECT_TRUE(rec.received == message);
}

TEST_P(SocketStreamPairTransportTest, HalfCloseEndsTheReadSideOnly) {
    auto peer = startPeer({peers::RawAction::send("bye"), peers::RawAction::halfClose()});
    auto pair = SocketStreamPair::create("localhost", peer->port(), GetParam().tls);
    Recorder rec;
    rec.attach(pair);
    ASSERT_TRUE(pair->open());
    ASSERT_TRUE(waitFor([&] { return rec.has(StreamSide::Read, StreamEvent::EndEncountered); }));
    // The wait was for the end event alone, so finding the text here shows that the data was
    // delivered before the end was reported.
    EXPECT_EQ(rec.received, "bye");
    EXPECT_EQ(pair->readStatus(), StreamStatus::AtEnd);
    EXPECT_EQ(rec.count(StreamSide::Read, StreamEvent::EndEncountered), 1);
    EXPECT_FALSE(rec.has(StreamSide::Write, StreamEvent::EndEncountered));
    EXPECT_FALSE(rec.has(StreamSide::Read, StreamEvent::ErrorOccurred));

    // Our side still writes, and the peer still reads.
    pair->send("after");
    ASSERT_TRUE(waitFor([&] { return peer->received() == "after"; }));
}

TEST_P(SocketStreamPairTransportTest, WritingToAClosedPeerEndsTheWriteSide) {
    auto peer = startPeer({peers::RawAction::close()});
    auto pair = SocketStreamPair::create("localhost", peer->port(), GetParam().tls);
    Recorder rec;
    rec.attach(pair);
    ASSERT_TRUE(pair->open());
    ASSERT_TRUE(waitFor([&] { return rec.has(StreamSide::Read, StreamEvent::EndEncountered); }));
    // The first bytes may still be taken; the peer's reset ends the side for later ones.
    ASSERT_TRUE(waitFor([&] {
        // The loop evaluates this again and again, so it keeps sending until the side ends; the
        // status check stops it from sending to a side that is already finished.
        if (pair->writeStatus() == StreamStatus::Open) pair->send("more");
        return rec.has(StreamSide::Write, StreamEvent::EndEncountered);
    }));
    EXPECT_EQ(rec.count(StreamSide::Write, StreamEvent::EndEncountered), 1);
    // With the read side already at its end, a peer that has gone away counts as the end of
    // writing. PeerResetIsAnError covers a reset that strikes while both sides are open, which is
    // an error.
    EXPECT_FALSE(rec.has(StreamSide::Write, StreamEvent::ErrorOccurred));
    EXPECT_EQ(pair->writeStatus(), StreamStatus::AtEnd);
    // An ended side refuses new bytes with -1, and whatever was still queued when it ended is no
    // longer counted as pending.
    EXPECT_EQ(pair->write(reinterpret_cast<const std::uint8_t*>("x"), 1), -1);
    EXPECT_EQ(pair->pendingBytes(), 0u);
}

TEST_P(SocketStreamPairTransportTest, CloseStopsEventsAndReopenConnectsAgain) {
    auto peer = startPeer();
    auto pair = SocketStreamPair::create("localhost", peer->port(), GetParam().tls);
    Recorder rec;
    rec.attach(pair);
    ASSERT_TRUE(pair->open());
    ASSERT_TRUE(waitFor([&] { return rec.has(StreamSide::Write, StreamEvent::OpenCompleted); }));
    pair->close();
    EXPECT_EQ(pair->readStatus(), StreamStatus::Closed);
    EXPECT_EQ(pair->socket(), -1);
    // Taken after close(), so an event that was already on its way and slipped out during the wait
    // would raise the count.
    std::size_t before = rec.events.size();
    settle(0.2);
    EXPECT_EQ(rec.events.size(), before);

    ASSERT_TRUE(pair->open());
    // The recorder still holds the first connection's events, so has() would be true at once; only
    // a second OpenCompleted proves the new connection.
    ASSERT_TRUE(
        waitFor([&] { return rec.count(StreamSide::Write, StreamEvent::OpenCompleted) == 2; }));
    pair->send("again");
    // Connections are numbered from zero, so this reads what arrived on the second one.
    ASSERT_TRUE(waitFor([&] { return peer->received(1) == "again"; }));
    EXPECT_EQ(peer->connectionCount(), 2u);
}

TEST_P(SocketStreamPairTransportTest, PeerResetIsAnError) {
    // The script waits for exactly the four bytes of "ping", so the reset comes only after the
    // connection is up and has carried data.
    auto peer = startPeer({peers::RawAction::readBytes(4), peers::RawAction::reset()});
    auto pair = SocketStreamPair::create("localhost", peer->port(), GetParam().tls);
    Recorder rec;
    rec.attach(pair);
    pair->send("ping");
    ASSERT_TRUE(pair->open());
    ASSERT_TRUE(waitFor([&] { return rec.has(StreamSide::Read, StreamEvent::ErrorOccurred); }));
    // A reset takes down the whole connection, so both sides report it and share one
    // streamError().
    EXPECT_TRUE(rec.has(StreamSide::Write, StreamEvent::ErrorOccurred));
    ASSERT_TRUE(pair->streamError());
    EXPECT_EQ(pair->streamError()->code(), ECONNRESET) << pair->streamError()->description();
}

INSTANTIATE_TEST_SUITE_P(Transports, SocketStreamPairTransportTest,
                         ::testing::Values(TransportCase{"Tcp", false}, TransportCase{"Tls", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketStreamPairTest, RefusedConnectionIsAnErrorOnBothSides) {
    int port;
    {
        // The peer is destroyed at the end of this block, which leaves a port number that was
        // valid a moment ago and now has no listener.
        auto peer = peers::RawPeer::startTcp();
        port = peer->port();
    }
    auto pair = SocketStreamPair::create("127.0.0.1", port, false);
    Recorder rec;
    rec.attach(pair);
    // Starting succeeds even though the connection will be refused; the failure arrives as events,
    // with neither side having opened.
    ASSERT_TRUE(pair->open());
    ASSERT_TRUE(waitFor([&] { return rec.has(StreamSide::Write, StreamEvent::ErrorOccurred); }));
    EXPECT_EQ(rec.count(StreamSide::Read, StreamEvent::ErrorOccurred), 1);
    EXPECT_FALSE(rec.has(StreamSide::Read, StreamEvent::OpenCompleted));
    ASSERT_TRUE(pair->streamError());
    EXPECT_EQ(pair->streamError()->domain(), kPOSIXErrorDomain);
    EXPECT_EQ(pair->streamError()->code(), ECONNREFUSED);
    EXPECT_EQ(pair->write(reinterpret_cast<const std::uint8_t*>("x"), 1), -1);
}

// One way for a certificate to be unacceptable: signed by an authority the settings do not trust,
// or trusted but issued for another host.
struct RefusedCertificateCase {
    const char* name;
    bool strangerAuthority;
    std::vector<std::string> certificateHosts;
};

void PrintTo(const RefusedCertificateCase& c, std::ostream* os) {
    *os << c.name;
}

class SocketStreamPairCertificateTest
    : public SocketStreamPairTest,
      public ::testing::WithParamInterface<RefusedCertificateCase> {};

TEST_P(SocketStreamPairCertificateTest, IsRefused) {
    // Created directly and not through trustedAuthority(), so its file never reaches the network
    // settings.
    auto stranger = peers::TestCertificateAuthority::create("Stranger CA");
    auto issuer = GetParam().strangerAuthority ? stranger : ca_;
    auto peer = peers::RawPeer::startTls(issuer->issue(GetParam().certificateHosts));
    NetworkSettings::addResolveOverride({kCrmHost, peer->port(), "127.0.0.1"});
    auto pair = SocketStreamPair::create(kCrmHost, peer->port(), true);
    Recorder rec;
    rec.attach(pair);
    // Queued before the connection starts, so it would be the first thing to leak if data went out
    // ahead of the certificate check. The empty received() at the end shows that it stayed here.
    pair->send("secret");
    ASSERT_TRUE(pair->open());
    ASSERT_TRUE(waitFor([&] { return rec.has(StreamSide::Write, StreamEvent::ErrorOccurred); }));
    EXPECT_FALSE(rec.has(StreamSide::Read, StreamEvent::OpenCompleted));
    ASSERT_TRUE(pair->streamError());
    EXPECT_EQ(pair->streamError()->domain(), kStreamSSLErrorDomain);
    // Both kinds of refusal give the same code, distinct from the general handshake failure in the
    // next test.
    EXPECT_EQ(pair->streamError()->code(), kStreamSSLCertificateRefused)
        << pair->streamError()->description();
    settle(0.1);
    EXPECT_EQ(peer->received(), "");
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Certificates, SocketStreamPairCertificateTest,
    ::testing::Values(RefusedCertificateCase{"UntrustedAuthority", true, {kCrmHost}},
                      RefusedCertificateCase{"OtherHostName", false, {"other.corvana.test"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketStreamPairTest, PlainTextPeerFailsTheHandshake) {
    // The peer takes the first five bytes of the client's TLS greeting and answers in plain text,
    // which is not a TLS record. The close that follows must not add a second error.
    auto peer = peers::RawPeer::startTcp({peers::RawAction::readBytes(5),
                                          peers::RawAction::send("HTTP/1.0 400\r\n\r\n"),
                                          peers::RawAction::close()});
    auto pair = SocketStreamPair::create("localhost", peer->port(), true);
    Recorder rec;
    rec.attach(pair);
    ASSERT_TRUE(pair->open());
    ASSERT_TRUE(waitFor([&] { return rec.has(StreamSide::Write, StreamEvent::ErrorOccurred); }));
    EXPECT_EQ(rec.count(StreamSide::Write, StreamEvent::ErrorOccurred), 1);
    EXPECT_EQ(pair->streamError()->code(), kStreamSSLHandshakeFailed);
}

TEST_F(SocketStreamPairTest, KeepAliveIsSetOnTheSocket) {
    auto peer = peers::RawPeer::startTcp();
    auto pair = SocketStreamPair::create("localhost", peer->port(), false);
    Recorder rec;
    rec.attach(pair);
    EXPECT_FALSE(pair->setKeepAlive(true, 15));  // no socket yet
    ASSERT_TRUE(pair->open());
    // The option belongs to the socket, so it can be set only once a connection exists.
    ASSERT_TRUE(waitFor([&] { return rec.has(StreamSide::Read, StreamEvent::OpenCompleted); }));
    ASSERT_TRUE(pair->setKeepAlive(true, 15));
    // Starts at the opposite of the expected value, as it does again before the second query, so a
    // getsockopt() that fails and writes nothing cannot pass.
    int on = 0;
    socklen_t len = sizeof on;
    getsockopt(pair->socket(), SOL_SOCKET, SO_KEEPALIVE, &on, &len);
    EXPECT_EQ(on, 1);
    ASSERT_TRUE(pair->setKeepAlive(false, 15));
    getsockopt(pair->socket(), SOL_SOCKET, SO_KEEPALIVE, &on, &len);
    EXPECT_EQ(on, 0);
}

TEST_F(SocketStreamPairTest, UnknownHostIsAnError) {
    // The .invalid top-level domain is reserved and never resolves, so this fails in the name
    // lookup, before any connection is tried. The wait is twice the default because a resolver may
    // take its time to give up.
    auto pair = SocketStreamPair::create("no-such-host.invalid", 7778, true);
    Recorder rec;
    rec.attach(pair);
    ASSERT_TRUE(pair->open());
    ASSERT_TRUE(
        waitFor([&] { return rec.has(StreamSide::Write, StreamEvent::ErrorOccurred); }, 20));
    EXPECT_EQ(pair->streamError()->domain(), kStreamNetDBErrorDomain);
}

}  // namespace
