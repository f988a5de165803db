#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/wire/RXDeferredCall.h"
#include "crm/wire/RXLog.h"
#include "crm/wire/RXMessagesListener.h"
#include "crm/wire/RXMessagesQueue.h"
#include "crm/wire/RXResponseError.h"
#include "crm/wire/RXTransport.h"
#include "crm/wire/RXTransportListener.h"
#include "platform/base/Value.h"
#include "platform/base/WorkInFlight.h"

class RXRequest;

// One waiting request: the request, its deadline (uptime seconds) and its transport's URL.
struct RXListenerInfo {
    std::shared_ptr<RXMessagesListener> listener;
    std::optional<double> timeout;
    std::string url;
    std::shared_ptr<base::WorkInFlight> inFlight;  // until the reply (or its failure) is in

    static RXListenerInfo infoWithListener(std::shared_ptr<RXMessagesListener> listener);
    std::string description() const;
};

// Stands between the CRM client and the socket transport: frames outgoing envelopes with a
// varint32 length, gives each request a correlation id, keeps waiting requests by that id with a
// 30-second deadline, cuts received bytes back into envelopes and delivers each reply to its
// request. Requests that time out get a 408 response, those whose connection closed a 400.
// A large or compressed reply is decoded on a worker thread; what arrives after it (messages and
// the end of the connection) waits for it, so everything is delivered in the order received.
// Main thread only. Create with create(): deferred work holds the dispatcher weakly.
class RXMessageDispatcher : public RXMessagesListener,
                            public RXTransportListener,
                            public std::enable_shared_from_this<RXMessageDispatcher> {
  public:
    static constexpr double kRXMessageTimeout = 30.0;
    static constexpr std::size_t kRXMessageMaxHeaderSize = 5;
    // A frame announcing more than this is corrupt: the connection is dropped and reopened.
    static constexpr std::uint32_t kRXMaxFrameSize = 16u << 20;
    static constexpr std::uint32_t kRXFirstCorrelationId = 100;
    // Frames up to this size with an uncompressed payload are decoded on the main loop.
    static constexpr std::size_t kRXDecodeInPlaceBytes = 16u << 10;

    static std::shared_ptr<RXMessageDispatcher> create();
    RXMessageDispatcher();
    ~RXMessageDispatcher() override;

    void queueMessage(const std::shared_ptr<RXMessage>& message);
    void sendAllMessages();
    void cancelMessage(const std::shared_ptr<RXMessage>& message,
                       RXResponseErrorClass responseClass);
    void transportActivity();

    bool onTransportReceivedData(RXTransport& transport, const std::uint8_t* bytes,
                                 std::size_t size) override;
    void onTransportOpened(RXTransport& transport) override;
    void onTransportClosed(RXTransport& transport) override;

    // Writes the varint32 form of `value` (at most 5 bytes) and returns its length.
    static std::size_t writeVarint32(std::uint32_t value, std::uint8_t* to);
    // Reads one length header: true only when it is complete and at least one byte follows it.
    static bool readVarint32From(const std::uint8_t* bytes, std::size_t size,
                                 std::uint32_t* outValue, std::size_t* outSize);

    std::shared_ptr<RXMessage> specificMessageFromMessage(
        const std::shared_ptr<RXMessage>& message) override;
    void processInputMessage(const std::shared_ptr<RXMessage>& message);
    void processInputMessages();
    void onReceivedMessage(const std::shared_ptr<RXMessage>& message) override;
    void scheduleTimeoutCheck();
    void checkMessagesForTimeout();

    const std::shared_ptr<RXTransport>& transport() const { return transport_; }
    void setTransport(std::shared_ptr<RXTransport> transport);

    // While held, messages wait in the queue and no connection is opened (an application's
    // first screen waits for no server); released, what waits is sent.
    void setSendingHeld(bool held);
    bool isSendingHeld() const { return sendingHeld_; }

    // The next correlation id: 100, 101, ... wrapping to 100; never 0xFFFFFFFF.
    static std::uint32_t generateCID();
    static void resetCIDForTesting(std::uint32_t next = kRXFirstCorrelationId);

    // "socket://<CRM host>:7778" with TLS, ":7777" without.
    static std::string defaultUrlWithSSL(bool ssl);
    // The shared dispatcher on a TLS transport to the default endpoint, made on first use.
    static std::shared_ptr<RXMessageDispatcher> defaultDispatcher();

    std::size_t waitingCount() const { return listenersCID_.size(); }
    std::size_t sendQueueCount() const { return queueMessagesSend_.size(); }
    std::size_t receiveBufferSize() const { return bufferRecv_.size(); }
    // Received frames not delivered yet because a reply before them is still being decoded.
    std::size_t heldBackCount() const { return inbound_.size(); }

  private:
    // What was received, in order: a message (ready, or still being decoded) or the end of a
    // connection with the correlation ids that were waiting on it.
    // Where a frame lay in the receive buffer, for the log line of one that does not parse.
    struct FrameAt {
        std::size_t headerSize = 0;
        std::size_t frameSize = 0;
        std::size_t bufferSize = 0;
        std::size_t offset = 0;
    };
    struct Inbound {
        std::shared_ptr<RXMessage> message;
        FrameAt at;
        bool ready = false;
        std::optional<std::vector<std::uint32_t>> closedWaiting;
    };

    void scheduleSend();
    void scheduleProcessInput();
    // For the transport: whether the request of a frame still waits for its reply.
    RXTransport::StillWanted stillWaiting(const std::shared_ptr<RXRequest>& request);
    // One received envelope; false when it does not parse.
    bool receiveFrame(const std::uint8_t* bytes, const FrameAt& at);
    void decodeOffLoop(std::shared_ptr<RXMessage> plain, base::Data frame, const FrameAt& at);
    void finishDecoding(const std::shared_ptr<Inbound>& entry, std::shared_ptr<RXMessage> message);
    void logUnparsedFrame(const FrameAt& at);
    void deliverInbound();
    void deliverReceived(std::shared_ptr<RXMessage> message);
    void failWaiting(const std::vector<std::uint32_t>& correlationIds);
    // A corrupt or oversized length header: the stream cannot be resynchronised.
    bool dropConnection(const char* why, std::size_t offset);

    base::Data bufferSend_;
    base::Data bufferRecv_;
    RXLogLimiter strayLog_;
    RXLogLimiter unexpectedLog_;
    RXLogLimiter partialHeaderLog_;
    RXMessagesQueue queueMessagesSend_;
    RXMessagesQueue queueMessagesRecv_;
    std::map<std::uint32_t, RXListenerInfo> listenersCID_;
    std::deque<std::shared_ptr<Inbound>> inbound_;
    std::shared_ptr<RXTransport> transport_;
    std::optional<double> transportActivity_;
    RXDeferredCall sendCall_;
    bool sendingHeld_ = false;
    RXDeferredCall processCall_;
    RXDeferredCall timeoutCall_;
};
