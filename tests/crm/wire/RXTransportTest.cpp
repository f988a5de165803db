#include <gtest/gtest.h>

#include "CrmTestSupport.h"
#include "platform/base/RunLoop.h"

using namespace crmtest;

namespace {

// Records the listener calls in order.
struct Recorder : RXTransportListener {
    std::vector<std::string> calls;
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

    auto failing = std::make_shared<FakeTransport>();
    auto rec = std::make_shared<Recorder>();
    failing->subscribe(rec);
    failing->openSucceeds = false;
    failing->open();
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"connecting", "closed"}));
    EXPECT_FALSE(failing->isConnecting());
    failing->close();
    EXPECT_EQ(rec->calls.size(), 2u);
}

TEST_F(RXTransportTest, ErrorsReconnectAtOnceThenAfterThreeSecondsThenClose) {
    transport->open();
    transport->onOpened();
    first->calls.clear();
    transport->onError(base::Error("test", 1));
    EXPECT_EQ(transport->opens, 2);  // at once
    EXPECT_EQ(transport->reconnectAttemptsLeft(), 2);
    EXPECT_TRUE(transport->isOpened());  // opened stays set during a reconnect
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
    transport->onError(std::nullopt);
    EXPECT_FALSE(transport->isOpened());
    EXPECT_EQ(transport->reconnectAttemptsLeft(), 3);
    EXPECT_EQ(first->calls,
              (std::vector<std::string>{"connecting", "connecting", "connecting", "closed"}));
}

TEST_F(RXTransportTest, BytesRestoreTheAttemptsAndTheFirstConsumerStopsDelivery) {
    transport->open();
    transport->onOpened();
    transport->onError(std::nullopt);
    transport->onError(std::nullopt);
    base::RunLoop::main().advance(3);
    EXPECT_EQ(transport->reconnectAttemptsLeft(), 1);
    first->consume = true;
    transport->deliver("abc");
    EXPECT_EQ(transport->reconnectAttemptsLeft(), 3);
    EXPECT_EQ(first->calls.back(), "data 3");
    EXPECT_NE(second->calls.back(), "data 3");
}

TEST_F(RXTransportTest, ReconnectAttemptsFollowTheSetting) {
    transport->setReconnectOnError(5);
    EXPECT_EQ(transport->reconnectAttemptsLeft(), 5);
    transport->setReconnectOnError(0);
    transport->open();
    transport->onOpened();
    transport->onError(std::nullopt);
    EXPECT_FALSE(transport->isOpened());  // no attempts: straight to closed
    EXPECT_EQ(first->calls.back(), "closed");
}

}  // namespace
