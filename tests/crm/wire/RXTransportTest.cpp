/*
 * Exercises two layers of a transport. The first tests drive a FakeTransport by hand, calling its
 * event methods and advancing the main run loop's clock, to pin down the open, error, reconnect
 * and close sequence. The later ones run RXTransportDirect over a real TCP connection to a
 * listener in the same process. Both layers judge the outcome by the ordered strings a Recorder
 * collects. The socket tests must keep running the main loop while they wait, and each starts from
 * an opened connection with an empty record.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "CrmTestSupport.h"
#include "crm/wire/RXTransportDirect.h"
#include "platform/base/RunLoop.h"
#include "platform/net/SocketStreamPair.h"

using namespace crmtest;

namespace {

// Records the listener calls in order.
struct Recorder : RXTransportListener {
    std::vector<std::string> calls;
    // Returned for each chunk of data; true claims the chunk and keeps it from the listeners
    // subscribed later.
    bool consume = false;
    void onTransportConnecting(RXTransport&) override { calls.push_back("connecting"); }
    void onTransportOpened(RXTransport&) override { calls.push_back("opened"); }
    void onTransportClosed(RXTransport&) override { calls.push_back("closed"); }
    bool onTransportReceivedData(RXTransport&, const std::uint8_t*, std::size_t size) override {
        calls.push_back("data " + std::to_string(size));
        return consume;
    }
};

class RXTransportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The order matters: first is offered data before second. A kept duplicate would show up
        // as doubled entries in first->calls.
        transport->subscribe(first);
        transport->subscribe(second);
        transport->subscribe(first);  // no duplicates
    }
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<Recorder> first = std::make_shared<Recorder>();
    std::shared_ptr<Recorder> second = std::make_shared<Recorder>();
};

TEST_F(RXTransportTest, OpenIsIgnoredWhileActiveAndFailureCloses) {
    transport->open();
    transport->open();
    EXPECT_EQ(transport->opens, 1);
    EXPECT_EQ(transport->description(), "socket://crm.test:7778 (connecting)");
    transport->onOpened();
    transport->open();
    EXPECT_EQ(transport->opens, 1);
    EXPECT_EQ(first->calls, (std::vector<std::string>{"connecting", "opened"}));

    // A fresh transport is needed, because the fixture's one is already open and would ignore
    // open().
    auto failing = std::make_shared<FakeTransport>();
    auto rec = std::make_shared<Recorder>();
    failing->subscribe(rec);
    failing->openSucceeds = false;
    failing->open();
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"connecting", "closed"}));
    EXPECT_FALSE(failing->isConnecting());
    // Closing a transport that is already closed tells the listeners nothing, so the count stays
    // at two.
    failing->close();
    EXPECT_EQ(rec->calls.size(), 2u);
}

TEST_F(RXTransportTest, ErrorsReconnectAtOnceThenAfterThreeSecondsThenClose) {
    transport->open();
    transport->onOpened();
    // Drops the initial "connecting" and "opened", so the final comparison covers the errors
    // alone.
    first->calls.clear();
    transport->onError(base::Error("test", 1));
    EXPECT_EQ(transport->opens, 2);  // at once
    EXPECT_EQ(transport->reconnectAttemptsLeft(), 2);
    EXPECT_TRUE(transport->isOpened());  // opened stays set during a reconnect
    // The second error in a row waits three seconds: there is still no new open at 2.9, and the
    // third open comes at 3.0.
    transport->onError(std::nullopt);
    EXPECT_EQ(transport->opens, 2);
    base::RunLoop::main().advance(2.9);
    EXPECT_EQ(transport->opens, 2);
    base::RunLoop::main().advance(0.1);
    EXPECT_EQ(transport->opens, 3);
    transport->onError(std::nullopt);
    base::RunLoop::main().advance(3);
    EXPECT_EQ(transport->opens, 4);
    EXPECT_EQ(transport->reconnectAttemptsLeft(), 0);
    EXPECT_EQ(transport->description(), "socket://crm.test:7778 (opened)");
    // The three attempts are used up (3, 2, 1, 0), so this fourth error closes the transport,
    // which also restores the count to 3.
    transport->onError(std::nullopt);
    EXPECT_FALSE(transport->isOpened());
    EXPECT_EQ(transport->reconnectAttemptsLeft(), 3);
    // Each reopen reports "connecting" but no "closed" before it. "opened" is missing because the
    // test never calls onOpened() after a reopen.
    EXPECT_EQ(first->calls,
              (std::vector<std::string>{"connecting", "connecting", "connecting", "closed"}));
}

TEST_F(RXTransportTest, BytesRestoreTheAttemptsAndTheFirstConsumerStopsDelivery) {
    transport->open();
    transport->onOpened();
    // Two errors use two of the three attempts; the bytes delivered below bring the count from 1
    // back to 3.
    transport->onError(std::nullopt);
    transport->onError(std::nullopt);
    base::RunLoop::main().advance(3);
    EXPECT_EQ(transport->reconnectAttemptsLeft(), 1);
    first->consume = true;
    transport->deliver("abc");
    EXPECT_EQ(transport->reconnectAttemptsLeft(), 3);
    EXPECT_EQ(first->calls.back(), "data 3");
    // The last entry of second is still the "connecting" of the reconnect, so back() has something
    // to read.
    EXPECT_NE(second->calls.back(), "data 3");
}

TEST_F(RXTransportTest, ReconnectAttemptsFollowTheSetting) {
    // A new setting shows in the attempts left at once, without an open or an error in between.
    transport->setReconnectOnError(5);
    EXPECT_EQ(transport->reconnectAttemptsLeft(), 5);
    transport->setReconnectOnError(0);
    transport->open();
    transport->onOpened();
    transport->onError(std::nullopt);
    EXPECT_FALSE(transport->isOpened());  // no attempts: straight to closed
    EXPECT_EQ(first->calls.back(), "closed");
}

// ---- the socket transport against a local listening socket

// Listens on 127.0.0.1 and keeps the connections it accepts.
class LocalListener {
  public:
    LocalListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is left at zero in bind, so the system picks a free one and parallel runs don't
        // collide; getsockname then reads back which one it was.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        port_ = ntohs(address.sin_port);
    }
    ~LocalListener() {
        for (int client : clients_) ::close(client);
        ::close(fd_);
    }
    std::string url() const { return "socket://127.0.0.1:" + std::to_string(port_); }
    // The newest connection, accepting what waits.
    int client() {
        // The listening socket is non-blocking, so accept returns -1 once nothing waits and the
        // loop ends. A blocking accept would stall the thread that also runs the main loop.
        for (int c = ::accept(fd_, nullptr, nullptr); c >= 0; c = ::accept(fd_, nullptr, nullptr))
            clients_.push_back(c);
        return clients_.empty() ? -1 : clients_.back();
    }
    bool sendAll(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
            // connection closed by the peer into a failed send instead of a SIGPIPE that would end
            // the test program.
            long n = ::send(client(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += std::size_t(n);
        }
        return true;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> clients_;
};

// Makes the two stream callbacks public, so a test can inject a stream event without having to
// provoke it on the socket.
class DirectUnderTest : public RXTransportDirect {
  public:
    using RXTransportDirect::readCallbackForStream;
    using RXTransportDirect::RXTransportDirect;
    using RXTransportDirect::writeCallbackForStream;
};

class RXTransportDirectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        transport->subscribe(recorder);
        transport->open();
        // Waits for both ends: the transport can be open before the listener has accepted the
        // connection. Calling client() in the predicate does the accepting.
        ASSERT_TRUE(waitFor([&] { return transport->isOpened() && listener.client() >= 0; }));
        recorder->calls.clear();
    }
    void TearDown() override { transport->close(); }
    static bool waitFor(const std::function<bool()>& predicate) {
        return base::RunLoop::main().runUntil(predicate, 10);
    }
    // Adds up the sizes in the "data N" entries, since TCP may deliver one send in several pieces:
    // "data 600" gives 600 from position 5 on.
    std::size_t received() const {
        std::size_t total = 0;
        for (const auto& call : recorder->calls)
            if (call.rfind("data ", 0) == 0) total += std::stoul(call.substr(5));
        return total;
    }

    // Must be declared before transport, whose initializer asks it for the URL.
    LocalListener listener;
    std::shared_ptr<DirectUnderTest> transport = std::make_shared<DirectUnderTest>(listener.url());
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(RXTransportDirectTest, OpenedSocketKeepsAliveWithFifteenSecondTimeouts) {
    const int socket = transport->socketRead();
    ASSERT_GT(socket, 0);
    int flag = 0;
    socklen_t length = sizeof flag;
    ASSERT_EQ(::getsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &flag, &length), 0);
    EXPECT_EQ(flag, 1);
    for (int option : {SO_RCVTIMEO, SO_SNDTIMEO}) {
        timeval tv{};
        // getsockopt overwrites length with the size it stored, so it is set again before each
        // call with another type.
        length = sizeof tv;
        ASSERT_EQ(::getsockopt(socket, SOL_SOCKET, option, &tv, &length), 0);
        EXPECT_EQ(tv.tv_sec, RXTransportDirect::kKeepAliveSeconds);
        EXPECT_EQ(tv.tv_usec, 0);
    }
    RXTransportDirect::keepAlive(false, socket, 5);
    length = sizeof flag;
    ASSERT_EQ(::getsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &flag, &length), 0);
    EXPECT_EQ(flag, 0);
}

TEST_F(RXTransportDirectTest, StreamEndsCloseOnTheReadSideAndReconnectOnTheWriteSide) {
    // The write side comes first because it leaves the transport open for the next case; the read
    // side leaves it closed.
    const struct {
        const char* name;
        bool writeSide;
        std::vector<std::string> calls;
        bool opened;
    } cases[] = {
        {"write end", true, {"connecting", "opened"}, true},
        {"read end", false, {"closed"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->calls.clear();
        if (c.writeSide) {
            transport->writeCallbackForStream(net::StreamEvent::EndEncountered);
        } else {
            transport->readCallbackForStream(net::StreamEvent::EndEncountered);
        }
        // The result is not checked here: after a timeout the comparisons below fail and show
        // which calls were made.
        waitFor(
            [&] { return recorder->calls.size() >= c.calls.size() && !transport->isConnecting(); });
        EXPECT_EQ(recorder->calls, c.calls);
        EXPECT_EQ(transport->isOpened(), c.opened);
    }
}

TEST_F(RXTransportDirectTest, ReadBufferGrowsForWhatIsWaitingAndIsCutBackAfterALargeRead) {
    ASSERT_TRUE(listener.sendAll(std::string(600, 'a')));
    ASSERT_TRUE(waitFor([&] { return received() == 600; }));
    // A single entry shows that the 600 bytes came in one read, for which the buffer stands at
    // 1024.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"data 600"}));
    EXPECT_EQ(transport->readBufferSize(), 1024u);

    ASSERT_TRUE(listener.sendAll(std::string(20000, 'b')));
    // The record is not cleared in between, so the total is 600 + 20000. Only the sum is checked,
    // as the large block may arrive in several reads.
    ASSERT_TRUE(waitFor([&] { return received() == 20600; }));
    EXPECT_EQ(transport->readBufferSize(), RXTransportDirect::kReadBufferSize);
}

}  // namespace
