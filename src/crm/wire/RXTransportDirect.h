#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "crm/wire/RXTransport.h"
#include "platform/base/Value.h"

namespace net {
class SocketStreamPair;
enum class StreamEvent;
enum class StreamSide;
}  // namespace net

// One outgoing frame: a copy of the bytes given to sendData.
struct RXDirectMessage {
    base::Data data;
    RXTransport::StillWanted wanted;
    bool sentBefore = false;  // an earlier connection was given it

    static RXDirectMessage directMessageWithData(const std::uint8_t* bytes, std::size_t size) {
        return RXDirectMessage{base::Data(bytes, bytes + size), {}};
    }
    bool isWanted() const { return !wanted || wanted(); }
};

// The transport over one TCP connection (a read and a write stream) on the main run loop.
// Plain here; RXTransportDirectSSL adds TLS.
class RXTransportDirect : public RXTransport {
  public:
    static constexpr std::size_t kReadBufferSize = 512;
    static constexpr std::size_t kReadBufferShrinkAbove = 10240;
    static constexpr double kWritePollInterval = 0.05;
    static constexpr int kKeepAliveSeconds = 15;

    explicit RXTransportDirect(std::string url);
    ~RXTransportDirect() override;

    int socketRead() const;
    int socketWrite() const;
    static void keepAlive(bool on, int socket, int timeoutSeconds);

    void close() override;
    void sendData(const std::uint8_t* bytes, std::size_t size, StillWanted wanted = {}) override;

    std::size_t readBufferSize() const { return bufferRead_.size(); }
    // Frames not yet handed to the streams, and those handed over that the socket has not
    // taken whole yet: a new connection writes both again, each whole, unless no longer wanted.
    std::size_t queuedChunkCount() const { return queueSend_.size() + queueUnconfirmed_.size(); }

  protected:
    bool doOpen() override;
    void doClose() override;
    virtual bool usesTLS() const { return false; }
    virtual void setupStreamProperties() {}

    void readDataFromStream();
    void sendDataToStream();
    void notifyOpened();
    void readCallbackForStream(net::StreamEvent event);
    void writeCallbackForStream(net::StreamEvent event);
    void onReadError();
    void onWriteError();

  private:
    void scheduleSend(double seconds);
    // Lets go of the handed-over frames that the socket has taken whole.
    void forgetWrittenChunks();
    // Lets go of the queued frames whose requests have ended.
    void dropUnwantedChunks();

    mutable std::recursive_mutex lock_;
    std::shared_ptr<net::SocketStreamPair> streams_;
    std::deque<RXDirectMessage> queueSend_;
    std::deque<RXDirectMessage> queueUnconfirmed_;
    std::uint64_t unconfirmedOffset_ = 0;  // where the first of them starts in the stream
    base::Data bufferRead_;
    bool openNotified_ = false;
    RXDeferredCall sendCall_;
};
