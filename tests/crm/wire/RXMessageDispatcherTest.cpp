/*
 * Tests the dispatcher without a socket: the fake transport records each frame and feeds reply
 * bytes back, and the run loop supplies the turns and a clock that tests can move. A queued
 * request leaves when the loop turns and then waits under its correlation id until it ends once,
 * by a reply, by a 408 at its deadline, or by a 400 when the connection or the encoding fails.
 * Later groups cover replies decoded off the main loop and the client that turns statuses into
 * task results. The id counter is shared by the whole process, so a test that expects 100 must
 * reset it first.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "CrmTestSupport.h"
#include "crm/client/QVCRM.h"
#include "crm/client/QVCRequest.h"
#include "crm/wire/CRMConfiguration.h"
#include "crm/wire/CRMError.h"
#include "crm/wire/RXDeflate.h"
#include "crm/wire/RXResponseEncodingFailed.h"
#include "crm/wire/RXResponseTimeout.h"
#include "crm/wire/RXResponseTransportFailed.h"
#include "platform/base/RunLoop.h"

using namespace crmtest;

namespace {

base::RunLoop& loop() {
    return base::RunLoop::main();
}

// Cuts a sent buffer back into its envelopes.
std::vector<api::Message> envelopesIn(const std::string& buffer) {
    std::vector<api::Message> out;
    std::size_t at = 0;
    while (at < buffer.size()) {
        std::uint32_t length = 0;
        std::size_t header = 0;
        std::string padded = buffer.substr(at) + '\0';  // the reader wants a byte after the header
        // A header that cannot be read ends the cut, so a test sees too few envelopes instead of
        // looping on the same position.
        if (!RXMessageDispatcher::readVarint32From(
                reinterpret_cast<const std::uint8_t*>(padded.data()), padded.size(), &length,
                &header)) {
            break;
        }
        api::Message m;
        m.ParseFromString(buffer.substr(at + header, length));
        out.push_back(m);
        // Moves past header and body together: a 300-byte envelope has a 2-byte header, so the
        // next one starts 302 bytes on.
        at += header + length;
    }
    return out;
}

class RXMessageDispatcherTest : public ::testing::Test {
  protected:
    // The counter is static, so without this the ids would depend on which tests ran before.
    void SetUp() override { RXMessageDispatcher::resetCIDForTesting(); }

    std::shared_ptr<TrackRequest> queueTrack(std::uint32_t eventId = 1) {
        auto request = RXRequest::request<TrackRequest>();
        // The event id is a required field; without it the request fails to encode and never
        // reaches the transport.
        request->payload().set_event_id(eventId);
        request->setCallback(responses.callback());
        wire.dispatcher->queueMessage(request);
        return request;
    }

    FakeWire wire;
    Responses responses;
};

// Each frame goes to the transport on its own, so that a reconnect can tell them apart, with
// a question the transport asks before writing it (again): is its request still waiting?
TEST_F(RXMessageDispatcherTest, RequestsOfOnePassLeaveFrameByFrameWithIdsFrom100) {
    auto first = queueTrack(1);
    auto second = queueTrack(2);
    auto preset = RXRequest::request<TrackRequest>();
    preset->payload().set_event_id(3);
    // This request has its own id and no callback, so it takes nothing from the counter and the
    // responses counted below are those of the first two alone.
    preset->setCorrelationId(7);
    wire.dispatcher->queueMessage(preset);
    EXPECT_TRUE(wire.transport->sent.empty());  // nothing leaves before the loop turns
    loop().runPending();
    EXPECT_EQ(wire.transport->opens, 1);  // the first send opened the connection
    ASSERT_EQ(wire.transport->sent.size(), 3u);
    const std::uint32_t ids[] = {100, 101, 7};  // an id already set is kept
    for (std::size_t i = 0; i < 3; ++i) {
        auto envelopes = envelopesIn(wire.transport->sent[i]);
        ASSERT_EQ(envelopes.size(), 1u) << i;
        EXPECT_EQ(envelopes[0].correlation_id(), ids[i]);
        ASSERT_TRUE(wire.transport->wanted[i]) << i;
        EXPECT_TRUE(wire.transport->wanted[i]()) << i;
    }
    EXPECT_EQ(wire.dispatcher->waitingCount(), 3u);

    // Answered, or failed by its deadline: the frame is no longer wanted, even before the
    // failure has reached its request.
    wire.transport->deliver(frame(reply(first->correlationId())));
    EXPECT_FALSE(wire.transport->wanted[0]());
    loop().runPending();
    EXPECT_FALSE(wire.transport->wanted[0]());
    wire.dispatcher->cancelMessage(second, &RXResponseError::responseForRequest<RXResponseTimeout>);
    EXPECT_FALSE(wire.transport->wanted[1]());
    loop().runPending();
    EXPECT_FALSE(wire.transport->wanted[1]());
    EXPECT_TRUE(wire.transport->wanted[2]());
    ASSERT_EQ(responses.all.size(), 2u);
    EXPECT_EQ(responses.all[1]->status(), 408u);
    // Nothing has answered or cancelled the third request, so its 30 s deadline is what makes its
    // frame unwanted.
    loop().advance(30);
    EXPECT_FALSE(wire.transport->wanted[2]());
}

TEST(RXMessageDispatcherStatic, VarintHeaders) {
    // Low seven bits go first, and the top bit of a byte says another follows. 300 is 2 * 128 +
    // 44: 44 is 2C, which with the top bit set becomes AC, then 02. The largest value takes five
    // bytes, the last holding its top four bits as 0F.
    struct Case {
        std::uint32_t value;
        std::string bytes;
    } cases[] = {
        {0, "00"}, {127, "7F"}, {128, "80 01"}, {300, "AC 02"}, {0xFFFFFFFF, "FF FF FF FF 0F"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::uint8_t out[5];
        std::size_t n = RXMessageDispatcher::writeVarint32(c.value, out);
        EXPECT_EQ(hex(std::string(reinterpret_cast<char*>(out), n)), c.bytes);
        // One byte longer than the longest header, because the reader succeeds only when something
        // follows. The same buffer given one byte shorter is then the failing case.
        std::uint8_t withTail[6];
        std::copy(out, out + n, withTail);
        withTail[n] = 0;
        std::uint32_t value = 0;
        std::size_t size = 0;
        EXPECT_TRUE(RXMessageDispatcher::readVarint32From(withTail, n + 1, &value, &size));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(size, n);
        EXPECT_FALSE(
            RXMessageDispatcher::readVarint32From(withTail, n, &value, &size));  // nothing after it
    }
    std::uint8_t eleven[11];
    // In each of the eleven bytes the top bit says another follows, so the header has no end to
    // find.
    std::fill(eleven, eleven + 11, 0x80);
    std::uint32_t v;
    std::size_t s;
    EXPECT_FALSE(RXMessageDispatcher::readVarint32From(eleven, 11, &v, &s));
}

TEST(RXMessageDispatcherStatic, CorrelationIdsWrapBeforeTheAbsentValue) {
    // Starts one below 0xFFFFFFFF, so the second call has to skip that value; it goes back to 100,
    // the same start as after a plain reset.
    RXMessageDispatcher::resetCIDForTesting(0xFFFFFFFE);
    EXPECT_EQ(RXMessageDispatcher::generateCID(), 0xFFFFFFFEu);
    EXPECT_EQ(RXMessageDispatcher::generateCID(), 100u);
    EXPECT_EQ(RXMessageDispatcher::generateCID(), 101u);
}

TEST(RXMessageDispatcherStatic, DefaultEndpointFollowsTheEnvironment) {
    // Has to run before the setenv calls below, as it expects the built-in host and port.
    EXPECT_EQ(RXMessageDispatcher::defaultUrlWithSSL(true),
              std::string("socket://") + CRMConfiguration::kDefaultHost + ":7778");
    setenv("CORVANA_CRM_HOST", "crm.local.test", 1);
    // A port that is not a number falls back to 7777, while the host from the environment is still
    // used.
    setenv("CORVANA_CRM_PLAIN_PORT", "not-a-port", 1);
    EXPECT_EQ(RXMessageDispatcher::defaultUrlWithSSL(false), "socket://crm.local.test:7777");
    setenv("CORVANA_CRM_PORT", "17778", 1);
    EXPECT_EQ(RXMessageDispatcher::defaultUrlWithSSL(true), "socket://crm.local.test:17778");
}

TEST_F(RXMessageDispatcherTest, SplitAndJoinedRepliesReachTheirCallbacksOnce) {
    auto a = queueTrack();
    auto b = queueTrack();
    auto c = queueTrack();
    loop().runPending();
    std::string first = frame(reply(100, 200));
    // Cuts inside the frame: the one-byte header and the first two bytes of the envelope.
    wire.transport->deliver(first.substr(0, 3));
    EXPECT_TRUE(responses.all.empty());
    // Completes the first frame and brings two more in the same chunk, with 102 ahead of 101.
    // Callbacks run in the order the replies arrive, and each reply finds its request by id, not
    // by the order of sending.
    wire.transport->deliver(first.substr(3) + frame(reply(102, 201)) + frame(reply(101, 202)));
    ASSERT_EQ(responses.all.size(), 3u);
    EXPECT_EQ(responses.all[0]->request(), a);
    EXPECT_EQ(responses.all[1]->request(), c);
    EXPECT_EQ(responses.all[1]->status(), 201u);
    EXPECT_EQ(responses.all[2]->request(), b);
    // A second reply for an answered id, and one for an id nobody waits for, reach nobody.
    wire.transport->deliver(frame(reply(100, 200)) + frame(reply(555, 200)) +
                            frame(reply(kRXAbsentId, 500)));
    loop().runPending();
    EXPECT_EQ(responses.all.size(), 3u);
    EXPECT_EQ(wire.dispatcher->waitingCount(), 0u);
}

TEST_F(RXMessageDispatcherTest, ChunkEndingAfterAHeaderWaitsForTheRest) {
    queueTrack();
    loop().runPending();
    std::string f = frame(reply(100));
    // readVarint32From wants a byte behind the header, so this one stays in the buffer until the
    // next chunk comes.
    wire.transport->deliver(f.substr(0, 1));  // the header alone
    EXPECT_EQ(wire.dispatcher->receiveBufferSize(), 1u);
    wire.transport->deliver(f.substr(1));
    ASSERT_EQ(responses.all.size(), 1u);
    EXPECT_EQ(wire.dispatcher->receiveBufferSize(), 0u);
}

TEST_F(RXMessageDispatcherTest, UnparseableEnvelopeDropsTheBufferButNotTheConnection) {
    queueTrack();
    loop().runPending();
    // The header says 3 and three bytes follow, so the framing holds and only the message fails to
    // parse. That costs the buffer alone; the unreadable headers further down make the transport
    // reopen.
    wire.transport->deliver(std::string("\x03\xff\xff\xff", 4) + frame(reply(100)));
    EXPECT_TRUE(responses.all.empty());  // the good frame behind it went with the buffer
    EXPECT_EQ(wire.dispatcher->receiveBufferSize(), 0u);
    EXPECT_EQ(wire.transport->closes, 0);
}

// The CRM layers' log lines.
class CrmLines : public base::log::Sink {
  public:
    void write(const base::log::Record& record) override {
        // Lines of other layers are left out, so that they cannot upset the exact comparison of
        // lines in the tests.
        if (record.context == kCRMLogContext) lines.push_back(record.message);
    }
    std::vector<std::string> lines;
};

TEST_F(RXMessageDispatcherTest, AReplyForNobodyAndAHalfHeaderLogTheirLines) {
    auto sink = std::make_shared<CrmLines>();
    base::log::addSink(sink);
    wire.transport->deliver(frame(reply(555, 200)));
    // Without a request waiting, the reply reaches no callback; the log line is the only trace it
    // leaves to check.
    loop().runPending();
    wire.transport->deliver(std::string("\x80", 1));  // the first byte of a two-byte header
    EXPECT_EQ(wire.dispatcher->receiveBufferSize(), 1u);
    base::log::removeSink(sink);
    EXPECT_EQ(sink->lines,
              (std::vector<std::string>{
                  "Unexpected response [[1 (RXMessage)]. cid: 555. status: 200] (0 lines like this "
                  "left out)",
                  "Failed to parse header with message size. Buffer: 1, Offset: 0. Skip. (0 lines "
                  "like this left out)"}));
}

TEST_F(RXMessageDispatcherTest, AFloodOfStrayFramesLeavesAFewLogLinesThatCountTheRest) {
    auto sink = std::make_shared<CrmLines>();
    base::log::addSink(sink);
    // With no field set the envelope is empty, so the frame is the single byte 00 and the flood is
    // a thousand of them.
    std::string stray = frame(api::Message().SerializeAsString());  // no correlation id
    std::string flood;
    for (int i = 0; i < 1000; ++i) flood += stray;
    wire.transport->deliver(flood);
    // At most a burst of each of the two lines a stray frame gives (the flood's last header,
    // still waiting, logs its own line).
    const auto strayLines = std::count_if(sink->lines.begin(), sink->lines.end(), [](auto& line) {
        return line.rfind("Failed to parse header with message size.", 0) != 0;
    });
    EXPECT_LE(std::size_t(strayLines), std::size_t(2 * RXLogLimiter::kBurst));
    // Moves past the limiter's window, so that the next stray frame is logged again and its line
    // can report how many were held back.
    loop().advance(RXLogLimiter::kWindowSeconds);
    sink->lines.clear();
    wire.transport->deliver(stray);
    ASSERT_FALSE(sink->lines.empty());
    // The next line let through counts what was held back (the flood's last frame waits for a
    // byte after it, so it is read with this one).
    auto at = sink->lines[0].find(" lines like this left out)");
    ASSERT_NE(at, std::string::npos) << sink->lines[0];
    // The count stands between the last bracket before the phrase and the phrase itself, and stoi
    // stops at the space after it. Asking for 990 of the 1000 leaves room for the few lines that
    // were let through.
    auto open = sink->lines[0].rfind('(', at);
    EXPECT_GE(std::stoi(sink->lines[0].substr(open + 1)), 990) << sink->lines[0];
    base::log::removeSink(sink);
}

struct BadHeaderCase {
    const char* name;
    std::string bytes;
};

class RXMessageDispatcherBadHeader : public RXMessageDispatcherTest,
                                     public ::testing::WithParamInterface<BadHeaderCase> {};

TEST_P(RXMessageDispatcherBadHeader, FailsWaitingRequestsAndReopens) {
    queueTrack();
    loop().runPending();
    wire.transport->deliver(frame(reply(999)));  // some traffic first: the transport counts as open
    wire.transport->onOpened();
    // Taken after the connection is up, so the check at the end sees only the reopening that the
    // bad header causes. That one comes at once, without the clock moving.
    int opensBefore = wire.transport->opens;
    wire.transport->deliver(GetParam().bytes);
    loop().runPending();
    ASSERT_EQ(responses.all.size(), 1u);
    EXPECT_EQ(responses.all[0]->status(), 400u);
    EXPECT_EQ(wire.dispatcher->receiveBufferSize(), 0u);
    EXPECT_EQ(wire.transport->opens, opensBefore + 1);
}

// A 32-bit length needs at most five header bytes, so ten continuation bytes or a sixth byte
// cannot be a length. The bytes 81 80 80 08 can: they give 1 + 8 * 2097152 = 16777217, one more
// than 16 MiB. The closing 00 of the last two cases is the byte the reader wants behind a header.
INSTANTIATE_TEST_SUITE_P(
    Cases, RXMessageDispatcherBadHeader,
    ::testing::Values(BadHeaderCase{"tenContinuationBytes", std::string(10, '\x80')},
                      BadHeaderCase{"sixByteHeader",
                                    std::string("\x80\x80\x80\x80\x80\x01\x00", 7)},
                      BadHeaderCase{"beyondSixteenMiB", std::string("\x81\x80\x80\x08\x00", 5)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RXMessageDispatcherTest, UnansweredRequestGetsOne408OfItsResponseClass) {
    auto request = RXRequest::request<OffersRequest>();
    request->setCallback(responses.callback());
    wire.dispatcher->queueMessage(request);
    loop().runPending();
    // Stops 0.1 s before the 30 s deadline; the step of 0.2 s then ends at 30.1 s, just past it.
    loop().advance(29.9);
    EXPECT_TRUE(responses.all.empty());
    loop().advance(0.2);
    ASSERT_EQ(responses.all.size(), 1u);
    // A local failure is built as the request's own response class, with its id and an empty
    // payload, so a callback can cast it just as it casts a real reply.
    auto response = std::dynamic_pointer_cast<OffersResponse>(responses.all[0]);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status(), 408u);
    EXPECT_TRUE(response->isFailed());
    EXPECT_EQ(response->errorString(), kRXTimeoutTextKey);
    EXPECT_EQ(response->correlationId(), request->correlationId());
    EXPECT_EQ(response->payload().settings_size(), 0);
    // The late reply is unexpected now.
    wire.transport->deliver(frame(reply(request->correlationId())));
    loop().advance(60);
    EXPECT_EQ(responses.all.size(), 1u);
}

TEST_F(RXMessageDispatcherTest, ReplyAlreadyQueuedAtTheDeadlineWins) {
    auto request = queueTrack();
    loop().runPending();
    // An empty message has status 0, which tells this reply apart from the 408 that the cancel
    // would give.
    auto plain = RXMessage::messageFromData(nullptr, 0);
    plain->setCorrelationId(request->correlationId());
    // The reply is handed in first and the cancel follows before the loop turns, so both endings
    // meet in one pass. The request must keep the reply and get nothing more.
    wire.dispatcher->onReceivedMessage(wire.dispatcher->specificMessageFromMessage(plain));
    wire.dispatcher->cancelMessage(request,
                                   &RXResponseError::responseForRequest<RXResponseTimeout>);
    loop().runPending();
    ASSERT_EQ(responses.all.size(), 1u);
    EXPECT_EQ(responses.all[0]->status(), 0u);
}

TEST_F(RXMessageDispatcherTest, ReconnectsOnlyAfterThirtySecondsOfSilence) {
    wire.transport->open();
    wire.transport->onOpened();  // activity now
    queueTrack();
    loop().runPending();
    loop().advance(15);
    auto second = queueTrack();
    loop().runPending();
    wire.transport->deliver(frame(reply(second->correlationId())));  // activity at 15 s
    loop().advance(15.1);  // the first request times out; silence is 15 s
    ASSERT_EQ(responses.all.size(), 2u);
    EXPECT_EQ(responses.all[1]->status(), 408u);
    EXPECT_FALSE(wire.transport->isReconnecting());

    queueTrack();
    loop().runPending();
    // The third request was queued at 30.1 s, so this step takes the clock to its deadline at 60.1
    // s. The last traffic was at 15 s, which makes 45.1 s of silence, and this time the timeout
    // does bring a reconnect.
    loop().advance(30);  // silent since 15 s: reconnect
    EXPECT_TRUE(wire.transport->isReconnecting());
    EXPECT_EQ(responses.all.size(), 3u);
}

TEST_F(RXMessageDispatcherTest, ClosingFailsQueuedAndWaitingRequestsOnce) {
    queueTrack();
    // This turn sends the first request, which then waits for its reply. The second is queued
    // afterwards and never leaves, so the close finds one request in each state and has to fail
    // both.
    loop().runPending();
    wire.transport->onOpened();
    queueTrack();  // still in the send queue
    wire.transport->close();
    wire.transport->close();  // a closed transport tells nobody
    loop().runPending();
    ASSERT_EQ(responses.all.size(), 2u);
    for (const auto& r : responses.all) {
        EXPECT_EQ(r->status(), 400u);
        EXPECT_EQ(r->errorString(), kRXTransportFailedTextKey);
    }
    // Goes past both 30 s deadlines: a request already failed by the close must not get a 408 as
    // well.
    loop().advance(60);
    EXPECT_EQ(responses.all.size(), 2u);
}

// Held (an application's launch until its first screen), requests wait with the connection
// closed; released, they leave in the order queued.
TEST_F(RXMessageDispatcherTest, HeldSendingOpensNothingUntilReleased) {
    wire.dispatcher->setSendingHeld(true);
    queueTrack(1);
    queueTrack(2);
    loop().runPending();
    EXPECT_EQ(wire.transport->opens, 0);
    EXPECT_TRUE(wire.transport->sent.empty());
    EXPECT_EQ(wire.dispatcher->sendQueueCount(), 2u);
    wire.dispatcher->sendAllMessages();  // as a transport's event would ask
    EXPECT_EQ(wire.transport->opens, 0);

    // Releasing is enough to set the queue moving: no further message is queued, and one turn of
    // the loop opens the connection and sends both.
    wire.dispatcher->setSendingHeld(false);
    loop().runPending();
    EXPECT_EQ(wire.transport->opens, 1);
    ASSERT_EQ(wire.transport->sent.size(), 2u);
    EXPECT_EQ(envelopesIn(wire.transport->sent[0])[0].correlation_id(), 100u);
    EXPECT_EQ(envelopesIn(wire.transport->sent[1])[0].correlation_id(), 101u);
    EXPECT_TRUE(responses.all.empty());
}

TEST_F(RXMessageDispatcherTest, TransportThatCannotOpenFailsTheSendAtOnce) {
    // The open itself returns false, so the request fails in the same turn; there is no reconnect
    // pause or deadline to wait out.
    wire.transport->openSucceeds = false;
    queueTrack();
    loop().runPending();
    ASSERT_EQ(responses.all.size(), 1u);
    EXPECT_EQ(responses.all[0]->status(), 400u);
    EXPECT_TRUE(wire.transport->sent.empty());
}

TEST_F(RXMessageDispatcherTest, RequestThatCannotBeEncodedFailsAtOnceAndTheOthersLeave) {
    auto broken = RXRequest::request<TrackRequest>();  // the required event id is missing
    broken->setCallback(responses.callback());
    wire.dispatcher->queueMessage(broken);
    // Queued behind the broken request in the same pass, to show that one failed encoding does not
    // stop the rest of the queue.
    auto good = queueTrack(5);
    loop().runPending();
    ASSERT_EQ(responses.all.size(), 1u);
    EXPECT_EQ(responses.all[0]->request(), broken);
    EXPECT_EQ(responses.all[0]->status(), 400u);
    EXPECT_EQ(responses.all[0]->errorString(), kRXEncodingFailedTextKey);
    ASSERT_EQ(wire.transport->sent.size(), 1u);
    auto sent = envelopesIn(wire.transport->sent[0]);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].correlation_id(), good->correlationId());
    EXPECT_EQ(wire.dispatcher->waitingCount(), 1u);  // only the good one waits for its reply
    wire.transport->deliver(frame(reply(good->correlationId())));
    // Goes past the 30 s deadline: the request that failed to encode must not be answered a second
    // time by a timeout.
    loop().advance(60);
    EXPECT_EQ(responses.all.size(), 2u);
}

// ---- replies decoded off the main loop

// An offers payload of `count` settings, serialized.
std::string offersPayload(int count) {
    api::GetUserOffersResponse offers;
    // The entries differ only in their number, so the text repeats and deflates well. That is how
    // the same 1000 settings can serve both as a large frame and as a small compressed one.
    for (int i = 0; i < count; ++i) {
        auto* s = offers.add_settings();
        s->set_setting_id(std::to_string(i));
        s->set_name("setting " + std::to_string(i));
        s->set_settings(R"({"type":"app","title":"An application"})");
        s->set_param(i);
        s->set_type("default");
    }
    return offers.SerializeAsString();
}

std::string deflated(const std::string& bytes) {
    auto packed = RXDeflate::dataWithDeflatedBytes(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return std::string(packed.begin(), packed.end());
}

// Whatever comes after a reply that is decoded on the worker (a large frame, or a small
// compressed one) waits for it: later replies and the end of the connection keep their order.
TEST(RXMessageDispatcherOffLoop, LaterFramesWaitForAReplyBeingDecoded) {
    const std::string large = offersPayload(1000);
    // Guards the table below: a payload within the in-place limit would be decoded on the main
    // loop, and the large cases would no longer test the worker.
    ASSERT_GT(large.size(), RXMessageDispatcher::kRXDecodeInPlaceBytes);
    struct Case {
        const char* name;
        std::string payload;
        bool compressed;
        bool thenClose;
        std::uint32_t trackStatus;  // what the request behind the offers gets
    } cases[] = {
        {"large frame, then a reply", large, false, false, 201},
        {"small compressed frame, then a reply", deflated(large), true, false, 201},
        {"large frame, then the end of the connection", large, false, true, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a fresh wire and fresh ids, so the offers request gets 100 and the
        // tracked event 101, as the replies below assume.
        RXMessageDispatcher::resetCIDForTesting();
        FakeWire wire;
        Responses responses;
        auto offers = RXRequest::request<OffersRequest>();
        offers->setCallback(responses.callback());
        wire.dispatcher->queueMessage(offers);
        auto track = RXRequest::request<TrackRequest>();
        track->payload().set_event_id(1);
        track->setCallback(responses.callback());
        wire.dispatcher->queueMessage(track);
        loop().runPending();
        // Reports the connection as up, because a transport that is not open tells nobody when it
        // closes, and the last case needs the close to be heard.
        wire.transport->onOpened();
        std::string bytes = frame(reply(100, 200, c.payload, c.compressed));
        if (!c.thenClose) bytes += frame(reply(101, 201));
        wire.transport->deliver(bytes);
        // The offers reply had arrived whole before the close, so it must still be delivered with
        // 200. The tracked event has no reply and gets 400, but only after the offers.
        if (c.thenClose) wire.transport->close();
        // Nothing may be delivered yet, not even the tracked event's reply, which is complete but
        // stands behind the one being decoded.
        EXPECT_TRUE(responses.all.empty());
        ASSERT_TRUE(loop().runUntil([&] { return responses.all.size() == 2; }, 10));
        auto typed = std::dynamic_pointer_cast<OffersResponse>(responses.all[0]);
        ASSERT_TRUE(typed);
        EXPECT_EQ(typed->request(), offers);
        EXPECT_EQ(typed->status(), 200u);
        EXPECT_EQ(typed->payload().settings_size(), 1000);
        EXPECT_EQ(responses.all[1]->request(), track);
        EXPECT_EQ(responses.all[1]->status(), c.trackStatus);
        EXPECT_EQ(wire.dispatcher->heldBackCount(), 0u);
        EXPECT_EQ(wire.dispatcher->waitingCount(), 0u);
    }
}

// A large frame that does not parse logs where it lay; the reply read whole after it stays.
TEST(RXMessageDispatcherOffLoop, ALargeFrameThatDoesNotParseIsLoggedAndDropped) {
    RXMessageDispatcher::resetCIDForTesting();
    FakeWire wire;
    Responses responses;
    auto track = RXRequest::request<TrackRequest>();
    track->payload().set_event_id(1);
    track->setCallback(responses.callback());
    wire.dispatcher->queueMessage(track);
    loop().runPending();
    wire.transport->onOpened();
    auto sink = std::make_shared<CrmLines>();
    base::log::addSink(sink);
    // Two header bytes reach only 16383, so a length of 20000 takes three and the frame is 20003
    // bytes long, the figures the log line gives.
    const std::string garbage = frame(std::string(20000, '\xff'));  // a 3-byte header
    // The reply behind the bad frame survives here, unlike the one behind the three-byte garbage
    // in the test of an unparseable envelope, which went with its buffer.
    const std::string bytes = garbage + frame(reply(100, 201));
    wire.transport->deliver(bytes);
    ASSERT_TRUE(loop().runUntil([&] { return responses.all.size() == 1; }, 10));
    base::log::removeSink(sink);
    EXPECT_EQ(responses.all[0]->status(), 201u);
    const std::string expected = "Failed to parse protocol message (20003=3+20000 byte. Buffer: " +
                                 std::to_string(bytes.size()) + ", offset: 0)";
    // Looks for the one line instead of comparing the whole list, as other lines may be logged
    // beside it.
    EXPECT_NE(std::find(sink->lines.begin(), sink->lines.end(), expected), sink->lines.end());
}

TEST(RXMessageDispatcherOffLoop, AReplyStillDecodingWhenTheDispatcherGoesReachesNobody) {
    FakeWire wire;
    Responses responses;
    auto offers = RXRequest::request<OffersRequest>();
    offers->setCallback(responses.callback());
    wire.dispatcher->queueMessage(offers);
    loop().runPending();
    // Uses the request's own id, since this test does not reset the counter. The payload is large
    // enough to go to the worker.
    wire.transport->deliver(frame(reply(offers->correlationId(), 200, offersPayload(1000))));
    // Lets go of the dispatcher before the loop has turned, so the decoded reply has not been
    // delivered yet. The 0.3 s that follow give the worker time to finish, so that a late delivery
    // would show.
    wire.dispatcher.reset();
    loop().runUntil([] { return false; }, 0.3);
    EXPECT_TRUE(responses.all.empty());
}

// ---- the client's side of the contract

TEST_F(RXMessageDispatcherTest, ClientTurnsStatusesIntoTaskResults) {
    auto crm = QVCRM::create();
    crm->setDispatcher(wire.dispatcher);
    crm->setSessionId("secret-session");
    auto ok = RXRequest::request<QVCRequest>();
    ok->setAction(0);
    auto denied = RXRequest::request<QVCRequest>();
    denied->setAction(0);
    auto okTask = crm->requestTask(ok);
    auto deniedTask = crm->requestTask(denied);
    loop().runPending();
    ASSERT_EQ(wire.transport->sent.size(), 2u);
    auto sent = envelopesIn(wire.transport->sent[0]);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].session_id(), "secret-session");
    EXPECT_TRUE(sent[0].requires_response());
    wire.transport->deliver(frame(reply(ok->correlationId(), 200)) +
                            frame(reply(denied->correlationId(), 401)));
    EXPECT_FALSE(crm->sessionId());  // state first; the tasks complete on the next turn
    EXPECT_FALSE(okTask.isCompleted());
    loop().runPending();
    ASSERT_TRUE(okTask.isCompleted());
    EXPECT_FALSE(okTask.isFaulted());
    EXPECT_EQ(okTask.result()->request(), ok);
    ASSERT_TRUE(deniedTask.isFaulted());
    // The status becomes the code of an error in kCRMErrorDomain, so a caller reads the 401 from
    // the faulted task and not from a response.
    EXPECT_EQ(deniedTask.error().domain(), kCRMErrorDomain);
    EXPECT_EQ(deniedTask.error().code(), 401);
    EXPECT_FALSE(crm->sessionId());  // 401 forgets the session

    auto anonymous = RXRequest::request<QVCRequest>();
    // The 401 has cleared the session by now, so this request must carry none.
    crm->requestTask(anonymous);
    EXPECT_FALSE(anonymous->sessionId());
    // Answered, so that the waiting request lets go of the client, which holds the dispatcher.
    loop().runPending();
    wire.transport->deliver(frame(reply(anonymous->correlationId(), 200)));
    EXPECT_EQ(wire.dispatcher->waitingCount(), 0u);
}

}  // namespace
